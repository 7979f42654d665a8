# The bot plays the last level; its level-won panel leads on to the finale
# (not to a next level), and clearing it leads to the finish screen, where
# the screen saver may run again. The okay button of a pad leads on to the
# title.
expect-screen-saver on
wait 20
expect-state 7
expect-screen-saver off
wait-substate 12 59000
wait-var last_level 30 1
wait-state 14 3000
expect-screen-saver on
wait 90
screenshot finish.png
game gl-check
pad 1 down Btn. 1
wait 2
pad 1 up Btn. 1
wait-state 1 120
game gl-check
quit
