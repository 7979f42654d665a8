# Level select and the achievements with a game pad alone: button 1 leaves
# the intro and, on the title, opens level select (the play button takes
# the okay); the start button leaves it; up focuses the achievements button
# (the first of the bottom row) and button 1 opens it; the pad moves the
# focus over the medals (their texts follow) and the start button leaves.
wait 10
expect-state 0
pad 1 down Btn. 1
wait 2
pad 1 up Btn. 1
wait-state 1 120
# The first visit of the title welcomes the player: okay closes it.
wait-substate 8 120
wait 40
pad 1 down Btn. 1
wait 2
pad 1 up Btn. 1
wait-substate 1 120
wait 90
pad 1 down Btn. 1
wait 2
pad 1 up Btn. 1
wait-substate 13 60
pad 1 down Right
wait 2
pad 1 up Right
wait 10
wait-var sel_caption 10 Level 1
pad 1 down Play
wait 2
pad 1 up Play
wait-substate 1 60
wait 30
pad 1 down Up
wait 2
pad 1 up Up
wait 2
pad 1 down Btn. 1
wait 2
pad 1 up Btn. 1
wait-substate 4 60
wait 60
pad 1 down Down
wait 2
pad 1 up Down
wait 5
pad 1 down Right
wait 2
pad 1 up Right
wait 5
wait-var focus_title 10 Level 2 cleared
screenshot achievements_pad.png
pad 1 down Play
wait 2
pad 1 up Play
wait-substate 1 60
quit
