# First run: the welcome screen, then the options from the start screen;
# the sound volume goes down one step and the language becomes German, and
# both apply at once (the options show them). Window 1024 x 768: the
# screens' layout units are pixels.
wait 40
expect-substate 8
# "Let's play" closes the welcome screen.
mouse move 512 500
mouse down left
wait 2
mouse up left
wait 40
key down Cursor Right
wait 1
key up Cursor Right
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
