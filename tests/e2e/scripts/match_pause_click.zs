# A click on the head-up display's pause button opens the pause screen. The
# window is 480 x 160, wider than any common shape, so the screen is drawn
# in a centred viewport: the button sits at the pixels below only when the
# display is drawn in the viewport the pointer is mapped with.
wait 200
expect-substate 7
screenshot hud.png
mouse move 115 150
wait 3
mouse down left
wait 3
mouse up left
wait 3
expect-substate 2
quit
