# Up focuses Achievements, the first button of the bottom row.
key down Cursor Up
wait 2
key up Cursor Up
wait 3
key down Return
wait 2
key up Return
wait-substate 4 120
wait 60
screenshot achievements.png
