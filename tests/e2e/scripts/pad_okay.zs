# Button 1 of a game pad is the okay command: red -> green.
wait 3
expect-state 1
pad 1 down Btn. 1
wait 2
pad 1 up Btn. 1
wait 2
expect-state 2
quit
