# First run: the welcome screen, then the options from the title;
# the sound volume goes down one step and the language becomes German, and
# both apply at once (the options show them). Window 1024 x 768: the
# screens' layout units are pixels.
wait 10
expect-state 0
key down Space
wait 2
key up Space
wait-state 1 120
wait-substate 8 120
wait 40
# "Let's play" closes the welcome screen.
mouse move 512 500
mouse down left
wait 2
mouse up left
wait 40
# The title's Options button.
mouse move 370 334
mouse down left
wait 2
mouse up left
wait 40
expect-substate 2
screenshot options_en.png
# The sound slider: a click at its left quarter.
mouse move 624 247
mouse down left
wait 2
mouse up left
wait 5
# The language chooser: a click steps from English to German.
mouse move 688 526
mouse down left
wait 2
mouse up left
wait 30
wait-var language 60 de
screenshot options_de.png
expect-no-gl-error
quit
