# Any key leaves the intro; the title's first visit welcomes the player,
# and once the welcome has faded in Return closes it; on the title the okay
# key (Return, no button focused) is the play button, which opens level
# select, where Return again starts a one-player match on level 1 (not a
# --play run, so its scores go into the tables); the bot plays until the
# level is cleared, which enters the score, and a moment longer.
wait 10
expect-state 0
key down Space
wait 2
key up Space
wait-state 1 120
wait-substate 8 120
wait 40
key down Return
wait 2
key up Return
wait-substate 1 120
wait 60
key down Return
wait 2
key up Return
wait-substate 13 120
wait 30
key down Return
wait 2
key up Return
wait-state 7 240
wait-substate 12 40000
wait 30
quit
