# Level select and the achievements with a game pad alone: button 1 opens
# level select, the start button leaves it, right opens the achievements,
# the pad moves the focus over the medals (their texts follow) and the
# start button leaves; button 1 in level select starts level 1.
wait 10
expect-state 0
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
wait-substate 0 60
pad 1 down Right
wait 2
pad 1 up Right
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
wait-substate 0 60
pad 1 down Btn. 1
wait 2
pad 1 up Btn. 1
wait-substate 13 60
wait 20
pad 1 down Btn. 1
wait 2
pad 1 up Btn. 1
wait-state 7 120
wait-var level 120 1
quit
