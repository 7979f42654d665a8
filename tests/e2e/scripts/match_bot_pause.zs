# A person watching the bot pauses it like a game: the pause screen stays
# until Esc closes it.
wait 60
key down Esc
wait 1
key up Esc
wait-substate 2 10
wait 120
expect-substate 2
key down Esc
wait 1
key up Esc
wait-substate 7 10
quit
