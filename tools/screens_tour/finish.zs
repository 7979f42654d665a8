# Run with --play LAST --bot: most bricks of the last level burst at once,
# the bot clears the rest, its level-won panel leads on to the finish.
wait-state 7 10
wait 60
game burst 170
wait-state 14 30000
wait 120
screenshot finish.png
