# Bursts in both fields of a duel; then a command the match does not know
# fails the run.
wait-state 7 600
wait 30
game burst 3
wait 30
game burst 3
wait 30
game fly away
