# Run with --play 1 --bot: the built-in player keeps the ball in play.
# The match with extras falling, the pause (the options' in-game variant),
# then most bricks burst at once so that the bot soon wins the level.
wait-state 7 10
wait-substate 7 10
wait 900
screenshot match.png
key down Esc
wait 2
key up Esc
wait-substate 2 60
wait 60
screenshot pause.png
key down Esc
wait 2
key up Esc
wait-substate 7 60
game burst 170
wait-substate 12 20000
wait 90
screenshot level_won.png
