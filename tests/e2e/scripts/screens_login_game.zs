# Second run: the bot clears level 1 and the line of its score carries the
# name typed in the first run, in the highscores of the title after
# the match. The pause opens over the level-won panel.
wait 10
expect-state 0
key down Space
wait 2
key up Space
wait-state 1 120
wait-substate 8 120
wait 40
# Let's play
mouse move 512 500
mouse down left
wait 2
mouse up left
wait 40
# Play opens level select, whose okay starts level 1.
key down Return
wait 1
key up Return
wait-substate 13 120
wait 30
key down Return
wait 1
key up Return
wait-state 7 300
wait-substate 12 20000
wait 5
# The pause opens over the level-won panel (the bot resumes a pause after
# a tenth of a second); then the match is left for the title.
pad 1 down Play
wait 1
pad 1 up Play
wait 2
expect-substate 2
wait 30
game leave
wait-state 1 300
wait 30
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
screenshot highscores.png
expect-no-gl-error
quit
