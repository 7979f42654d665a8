# Every level of a pack is open from the start: the pack's last level is
# chosen at once (right twice from its first), the bot clears it, the
# level-won panel leads on to the finish screen, which congratulates on the
# pack (its layout variable "pack" is 1). Window 1024 x 768.
wait 10
key down Space
wait 2
key up Space
wait-state 1 120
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
wait 60
key down Cursor Up
wait 2
key up Cursor Up
wait 2
key down Cursor Right
wait 2
key up Cursor Right
wait-var set_title 30 Example pack
key down Cursor Down
wait 2
key up Cursor Down
wait 2
key down Cursor Right
wait 2
key up Cursor Right
wait 2
key down Cursor Right
wait 2
key up Cursor Right
wait-var sel_caption 30 Level 3
wait-var sel_name 30 Fort
key down Return
wait 2
key up Return
wait-state 7 120
game level Fort
wait-substate 12 40000
wait-var last_level 30 1
wait-state 14 3000
wait-var pack 30 1
wait 90
screenshot pack_finish.png
game gl-check
game scores pack:example:Normal 1
game scores Normal 0
quit
