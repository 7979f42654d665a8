# The intro and the title in the window's size, with the lettering shot at
# while it passes; no OpenGL error.
wait 40
expect-state 0
screenshot intro.png
game gl-check
mouse move 10 10
mouse down left
wait 2
mouse up left
wait-state 1 120
# The first visit of the title welcomes the player: okay closes it.
wait-substate 8 120
wait 40
key down Return
wait 2
key up Return
wait-substate 1 120
wait 200
screenshot title.png
game gl-check
quit
