# The head-up display shows the score from the start; after every ball is
# lost (launched and left to fall past the paddle held in the left corner)
# the game-over panel shows with the final score.
wait 120
expect-state 7
expect-substate 7
screenshot hud.png
key down A
key down Left Alt
wait 2
key up Left Alt
wait 500
key down Left Alt
wait 2
key up Left Alt
wait 500
key down Left Alt
wait 2
key up Left Alt
wait 500
key down Left Alt
wait 2
key up Left Alt
wait 500
expect-substate 5
wait 60
screenshot over.png
quit
