# The desktop takes the window's focus, then minimises it: each time the
# match pauses, and only the player resumes it. The screen saver may run
# before the match and while it is paused, not while it is played.
expect-screen-saver on
wait 30
expect-state 7
expect-substate 7
expect-screen-saver off
window focus-lost
wait 3
expect-substate 2
expect-screen-saver on
window focus-gained
wait 30
expect-substate 2
key down Esc
wait 1
key up Esc
wait 3
expect-substate 7
expect-screen-saver off
window minimized
wait 3
expect-substate 2
window restored
wait 10
expect-substate 2
key down Return
wait 1
key up Return
wait 3
expect-substate 7
quit
