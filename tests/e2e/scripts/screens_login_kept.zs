# Second run: the highscores still show the name.
wait 40
expect-substate 8
mouse move 512 500
mouse down left
wait 2
mouse up left
wait 40
key down Cursor Down
wait 1
key up Cursor Down
wait 40
expect-substate 3
wait-var name0 30 1.  Gravel
quit
