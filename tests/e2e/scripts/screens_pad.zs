# Every screen of the options reached and left with a pad alone: welcome,
# login, options, controls; the pad's buttons are all "okay", its d-pad
# moves the focus.
wait 10
expect-state 0
pad 1 down Btn. 1
wait 2
pad 1 up Btn. 1
wait-state 1 120
wait-substate 8 120
wait 40
# Down focuses the language chooser, then the online check box; okay
# turns online scores on and opens Login.
pad 1 down Down
wait 1
pad 1 up Down
wait 3
pad 1 down Down
wait 1
pad 1 up Down
wait 3
pad 1 down Btn. 1
wait 1
pad 1 up Btn. 1
wait 40
expect-substate 9
# Login: down to the Done button, okay.
pad 1 down Down
wait 1
pad 1 up Down
wait 3
pad 1 down Down
wait 1
pad 1 up Down
wait 3
pad 1 down Down
wait 1
pad 1 up Down
wait 3
pad 1 down Btn. 1
wait 1
pad 1 up Btn. 1
wait 40
expect-substate 8
# Welcome: down to "Let's play", okay.
pad 1 down Down
wait 1
pad 1 up Down
wait 3
pad 1 down Btn. 1
wait 1
pad 1 up Btn. 1
wait 40
# The title: down focuses Play (the top row's first), down again Options.
pad 1 down Down
wait 1
pad 1 up Down
wait 3
pad 1 down Down
wait 1
pad 1 up Down
wait 3
pad 1 down Btn. 1
wait 1
pad 1 up Btn. 1
wait 40
expect-substate 2
screenshot pad_options.png
# Nine rows, then the Back button (the nearest below the last row), left
# of it the Controls button.
pad 1 down Down
wait 1
pad 1 up Down
wait 3
pad 1 down Down
wait 1
pad 1 up Down
wait 3
pad 1 down Down
wait 1
pad 1 up Down
wait 3
pad 1 down Down
wait 1
pad 1 up Down
wait 3
pad 1 down Down
wait 1
pad 1 up Down
wait 3
pad 1 down Down
wait 1
pad 1 up Down
wait 3
pad 1 down Down
wait 1
pad 1 up Down
wait 3
pad 1 down Down
wait 1
pad 1 up Down
wait 3
pad 1 down Down
wait 1
pad 1 up Down
wait 3
pad 1 down Down
wait 1
pad 1 up Down
wait 3
pad 1 down Left
wait 1
pad 1 up Left
wait 3
pad 1 down Btn. 1
wait 1
pad 1 up Btn. 1
wait 40
expect-substate 15
screenshot pad_controls.png
# Controls: right twice to Back, okay.
pad 1 down Down
wait 1
pad 1 up Down
wait 3
pad 1 down Right
wait 1
pad 1 up Right
wait 3
pad 1 down Right
wait 1
pad 1 up Right
wait 3
pad 1 down Btn. 1
wait 1
pad 1 up Btn. 1
wait 40
expect-substate 2
expect-no-gl-error
quit
