# Down focuses Play, down again Options, right Highscores.
key down Cursor Down
wait 2
key up Cursor Down
wait 3
key down Cursor Down
wait 2
key up Cursor Down
wait 3
key down Cursor Right
wait 2
key up Cursor Right
wait 3
key down Return
wait 2
key up Return
wait-substate 3 120
wait 60
screenshot highscores.png
