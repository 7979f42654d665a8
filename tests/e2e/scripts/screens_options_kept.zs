# Second run: the options show what the first run chose.
wait 10
expect-state 0
key down Space
wait 2
key up Space
wait-state 1 120
wait-substate 8 120
wait 40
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
wait-var language 30 de
wait-var sound 30 0.250000
expect-no-gl-error
quit
