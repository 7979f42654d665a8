# From the start screen (after the welcome) Space starts a one-player match on level 1 (not a
# --play run, so its scores go into the tables); the bot plays until the
# level is cleared, which enters the score, and a moment longer.
wait 10
expect-state 0
# The first visit welcomes the player; once it has faded in, Return
# starts playing.
expect-substate 8
wait 30
key down Return
wait 2
key up Return
wait 40
key down Space
wait 2
key up Space
wait-state 7 60
wait-substate 12 40000
wait 30
quit
