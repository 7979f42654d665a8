# Options -> Controls -> rebind the keyboard: player 1's "left" becomes J,
# a click ends the pass (the other keys stay); then a match, where J moves
# the paddle left.
wait 10
expect-state 0
key down Space
wait 2
key up Space
wait-state 1 120
wait-substate 8 120
wait 40
mouse move 512 500
mouse down left
wait 2
mouse up left
wait 40
# The title's Options button.
mouse move 370 334
mouse down left
wait 2
mouse up left
wait 40
expect-substate 2
# Controls
mouse move 412 654
mouse down left
wait 2
mouse up left
wait 40
expect-substate 15
screenshot controls.png
# Rebind keys
mouse move 292 640
mouse down left
wait 2
mouse up left
wait 60
screenshot dialog.png
key down J
wait 2
key up J
wait 20
mouse move 900 100
mouse down left
wait 2
mouse up left
wait 60
screenshot rebound.png
wait-var bind0 10 J
wait-var bind1 10 D
key down Esc
wait 1
key up Esc
wait 40
expect-substate 2
key down Esc
wait 1
key up Esc
wait 40
# Play (clicked: the Options button still has the focus) opens level
# select, whose okay starts level 1.
mouse move 370 272
mouse down left
wait 2
mouse up left
wait-substate 13 120
wait 30
key down Return
wait 1
key up Return
wait-state 7 300
wait 300
game paddle mark
key down J
wait 40
key up J
game paddle moved left
expect-no-gl-error
quit
