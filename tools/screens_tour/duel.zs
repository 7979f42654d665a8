# Run with --players 2 --play 1 --bot: the start countdown, the duel in
# play, then most bricks burst at once so that a round is soon decided.
wait-state 7 10
wait-substate 10 60
# The shutter rolls up over the counting fields.
wait 100
expect-substate 10
screenshot duel_countdown.png
wait-substate 7 600
wait 600
screenshot duel.png
game burst 170
wait-substate 11 20000
wait 90
screenshot duel_round.png
