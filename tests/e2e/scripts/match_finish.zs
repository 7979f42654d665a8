# The bot plays the last level; its level-won panel leads on to the finale
# (not to a next level), and clearing it leads to the finish screen, where
# the screen saver may run again.
expect-screen-saver on
wait 20
expect-state 7
expect-screen-saver off
wait-substate 12 59000
wait-var last_level 30 1
wait-state 14 3000
expect-screen-saver on
quit
