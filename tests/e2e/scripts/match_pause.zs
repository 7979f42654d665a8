# Esc pauses the match and resumes it; the field stands still meanwhile.
wait 30
expect-state 7
expect-substate 7
key down Esc
wait 1
key up Esc
wait 3
expect-substate 2
wait 60
expect-substate 2
key down Esc
wait 1
key up Esc
wait 3
expect-substate 7
quit
