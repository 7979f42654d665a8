# The example pack as a player finds it: the title's Play opens level select,
# up reaches the set row, right shows the pack (the pointer and a pad change
# the set too), down its first level, and Return starts it. The bot (--bot) clears it; the level won panel has
# entered the score into the pack's own table, the campaign's stay as they
# were. Every drawn frame is checked for OpenGL errors. Window 1024 x 768.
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
mouse move 370 272
mouse down left
wait 2
mouse up left
wait-substate 13 60
wait-var set_title 60 Campaign
# The screen takes touches once it has come in.
wait 60
key down Cursor Up
wait 2
key up Cursor Up
wait 2
key down Cursor Right
wait 2
key up Cursor Right
wait-var set_title 30 Example pack
wait-var open_count 30 by The Zubrik developers · 3 levels, all open
# The pointer on the row's left arrow goes back to the campaign, a pad's
# right on the row to the pack again.
mouse move 299 167
mouse down left
wait 2
mouse up left
wait-var set_title 30 Campaign
pad 1 down Right
wait 2
pad 1 up Right
wait-var set_title 30 Example pack
key down Cursor Down
wait 2
key up Cursor Down
wait-var sel_caption 30 Level 1
wait-var sel_name 30 Welcome
wait 30
screenshot pack_select.png
game gl-check
key down Return
wait 2
key up Return
wait-state 7 120
game level Welcome
wait-substate 12 20000
game gl-check
game level Welcome
game scores pack:example:Normal 1
game scores Normal 0
game scores Easy 0
game scores Hard 0
expect-no-gl-error
quit
