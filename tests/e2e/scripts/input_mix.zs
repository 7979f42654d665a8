# Pointer, wheel and text input go through the window's event handling
# without disturbing the state.
wait 2
mouse move 512 384
mouse down left
wait 1
mouse up left
wheel up
wait 1
type hello
wait 1
expect-state 1
quit
