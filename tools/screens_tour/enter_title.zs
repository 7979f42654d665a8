# From the start to the title: the intro, left with Space; the first visit
# of the title welcomes the player, and okay closes the welcome.
wait 40
wait-state 0 10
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
# The shutter opens, the buttons slide in.
wait 90
