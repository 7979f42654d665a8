# Okay with no button focused is Play: the level select, whose okay starts
# level 1 behind the match's shutter.
key down Return
wait 2
key up Return
wait-substate 13 120
wait 60
screenshot level_select.png
key down Return
wait 2
key up Return
wait-state 7 240
wait 20
screenshot shutter.png
