# First run: online scores on in the welcome screen open Login; the name
# typed there names the line of the game that follows (the bot clears
# level 1). The pause opens over the level-won panel; its quit leads to
# the start screen, whose highscores show the name first.
wait 40
expect-substate 8
# The online scores check box.
mouse move 580 410
mouse down left
wait 2
mouse up left
wait 40
expect-substate 9
# The name field: a click starts typing, Return ends it.
mouse move 600 330
mouse down left
wait 2
mouse up left
wait 2
type Gravel
key down Return
wait 1
key up Return
wait 5
wait-var username 10 Gravel
screenshot login.png
# Done
mouse move 512 520
mouse down left
wait 2
mouse up left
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
wait 120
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
wait-var name0 30 1.  Gravel
screenshot highscores.png
quit
