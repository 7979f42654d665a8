wait 2
expect-state 99
quit
