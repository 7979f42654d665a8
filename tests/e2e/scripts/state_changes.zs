# Walks the test screens with keys and checks each by its colour.
wait 3
expect-state 1
screenshot red.png
# Space is the okay command: red -> green
key down Space
wait 1
key up Space
wait 2
expect-state 2
screenshot green.png
key down Return
wait 1
key up Return
wait 2
expect-state 1
# Cursor Up opens the blue sub-state of red
key down Cursor Up
wait 1
key up Cursor Up
wait 2
expect-state 1
expect-substate 11
screenshot blue.png
# Esc closes the sub-state
key down Esc
wait 1
key up Esc
wait 2
expect-substate 1
quit
