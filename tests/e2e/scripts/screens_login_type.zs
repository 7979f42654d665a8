# First run: online scores on in the welcome screen open Login, where the
# player types a name. (Typing is a run of its own: the runs where the bot
# plays draw only every eighth frame, and text is typed as it is drawn.)
wait 10
expect-state 0
key down Space
wait 2
key up Space
wait-state 1 120
wait-substate 8 120
wait 40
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
type Jasper
wait 8
key down Return
wait 1
key up Return
wait 5
wait-var username 10 Jasper
screenshot login.png
# Done
mouse move 512 520
mouse down left
wait 2
mouse up left
wait 40
expect-substate 8
expect-no-gl-error
quit
