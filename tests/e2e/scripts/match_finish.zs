# The bot plays the last level; clearing it leads to the finish screen.
wait 20
expect-state 7
