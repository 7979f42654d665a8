# Any key leaves the intro; the title opens level select (the okay key); only level 1 is open in a
# fresh game, so the keys wrap onto it and a click on the locked level 2
# changes nothing; okay starts the match at level 1, whose pause menu's quit
# button leads back to the title. Window 1024 x 768.
wait 10
expect-state 0
key down Space
wait 2
key up Space
wait-state 1 120
# The first visit of the title welcomes the player: okay closes it.
wait-substate 8 120
wait 40
key down Return
wait 2
key up Return
wait-substate 1 120
wait 90
key down Return
wait 2
key up Return
wait-substate 13 60
wait-var sel_caption 60 Level 1
wait-var open_count 60 1 of 30 levels open
key down Cursor Right
wait 2
key up Cursor Right
key down Cursor Down
wait 2
key up Cursor Down
wait 5
expect-substate 13
wait-var sel_caption 10 Level 1
# The locked level 2 (its preview at layout 425, 197).
mouse move 335 290
mouse down left
wait 2
mouse up left
wait 5
wait-var sel_caption 10 Level 1
screenshot level_select.png
key down Return
wait 2
key up Return
wait-state 7 120
wait-var level 120 1
wait 60
key down Esc
wait 2
key up Esc
wait-substate 2 60
wait 30
# The pause's buttons sit in its bottom row: up enters it at Resume,
# right twice reaches Quit, Return presses it.
key down Cursor Up
wait 2
key up Cursor Up
wait 2
key down Cursor Right
wait 2
key up Cursor Right
wait 2
key down Cursor Right
wait 2
key up Cursor Right
wait 2
key down Return
wait 2
key up Return
wait-state 1 240
quit
