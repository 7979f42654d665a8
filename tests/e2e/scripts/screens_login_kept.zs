# Third run: the highscores still show the name.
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
# The bot's score on level 1 (seed 5) ranks fourth, after three of the
# table's default lines.
wait-var name3 30 4.  Jasper
expect-no-gl-error
quit
