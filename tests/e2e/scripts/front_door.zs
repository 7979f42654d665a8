# Start -> intro -> title -> level select (the play button, clicked) ->
# level 1 -> the
# match's quit -> back to the title. The window is 1024 x 768, so window
# pixels are the layouts' units. No OpenGL error on the way.
wait 40
expect-state 0
screenshot intro.png
game gl-check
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
# The shutter opens, the buttons slide in.
wait 90
screenshot title.png
game gl-check
# The play button opens level select, whose okay starts level 1.
mouse move 370 272
wait 3
mouse down left
wait 3
mouse up left
wait-substate 13 120
wait 30
key down Return
wait 2
key up Return
wait-state 7 240
wait 120
game gl-check
# Esc pauses; the pause's Quit button ends the match.
key down Esc
wait 1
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
wait 60
screenshot title_again.png
game gl-check
quit
