# The player launches each ball and holds the paddle in the left corner,
# so every ball is lost: after the third the game-over panel shows.
wait 10
expect-state 7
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
quit
