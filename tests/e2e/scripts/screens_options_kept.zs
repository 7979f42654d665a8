# Second run: the options show what the first run chose.
wait 40
expect-substate 8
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
wait-var language 30 de
wait-var sound 30 0.250000
expect-no-gl-error
quit
