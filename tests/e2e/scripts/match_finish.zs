# The bot plays the last level; clearing it leads to the finish screen,
# where the screen saver may run again.
expect-screen-saver on
wait 20
expect-state 7
expect-screen-saver off
wait-state 14 59000
expect-screen-saver on
quit
