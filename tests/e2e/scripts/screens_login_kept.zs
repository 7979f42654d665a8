# Third run: the highscores still show the name.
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
# The title's Highscores button.
mouse move 654 334
mouse down left
wait 2
mouse up left
wait 40
expect-substate 3
# The bot's score on level 1 (seed 5) ranks second, after the first of the
# table's default lines.
wait-var rank1 30 2.
wait-var name1 30 Jasper
expect-no-gl-error
quit
