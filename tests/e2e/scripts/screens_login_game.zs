# Second run: the bot clears level 1 and the line of its score carries the
# name typed in the first run. The pause opens over the level-won panel;
# its quit leads to the start screen, whose highscores show the name.
wait 40
expect-substate 8
# Let's play
mouse move 512 500
mouse down left
wait 2
mouse up left
wait 40
key down Space
wait 1
key up Space
wait-state 7 300
wait-substate 12 20000
wait 5
# The pause over the level-won panel; quit to the title.
pad 1 down Play
wait 1
pad 1 up Play
wait 20
expect-substate 2
screenshot pause_over_win.png
mouse move 712 654
mouse down left
wait 2
mouse up left
wait-state 1 300
wait 30
key down Cursor Down
wait 1
key up Cursor Down
wait 40
expect-substate 3
# The bot's score on level 1 (seed 5) ranks fourth, after three of the
# table's default lines.
wait-var name3 30 4.  Jasper
screenshot highscores.png
expect-no-gl-error
quit
