# Run with --play 1: each ball is launched and let fall past the paddle
# held in the left corner; after the last one the game-over panel shows.
wait-state 7 10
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
wait-substate 5 1500
wait 90
screenshot game_over.png
