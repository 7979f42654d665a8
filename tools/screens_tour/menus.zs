# The intro, the welcome, login, the title, the options, the controls and
# the key configuration, reached with the keyboard alone.
# The logo drops in, the tagline and the prompt follow.
wait 150
wait-state 0 10
screenshot intro.png
key down Space
wait 2
key up Space
wait-state 1 120
wait-substate 8 120
# The title's shutter rolls up behind the welcome first.
wait 150
screenshot welcome.png
# Down focuses the language chooser, then the online check box; okay turns
# online scores on and opens Login.
key down Cursor Down
wait 2
key up Cursor Down
wait 3
key down Cursor Down
wait 2
key up Cursor Down
wait 3
key down Return
wait 2
key up Return
wait-substate 9 120
wait 60
screenshot login.png
# Login: down to the Done button, okay; the welcome: down to "Let's play".
key down Cursor Down
wait 2
key up Cursor Down
wait 3
key down Cursor Down
wait 2
key up Cursor Down
wait 3
key down Cursor Down
wait 2
key up Cursor Down
wait 3
key down Return
wait 2
key up Return
wait-substate 8 120
wait 20
key down Cursor Down
wait 2
key up Cursor Down
wait 3
key down Return
wait 2
key up Return
wait-substate 1 120
wait 120
screenshot title.png
# Down focuses Play, down again Options.
key down Cursor Down
wait 2
key up Cursor Down
wait 3
key down Cursor Down
wait 2
key up Cursor Down
wait 3
key down Return
wait 2
key up Return
wait-substate 2 120
wait 60
screenshot options.png
# Nine rows, then Back (the nearest below the last row); left of it
# Controls.
key down Cursor Down
wait 2
key up Cursor Down
wait 3
key down Cursor Down
wait 2
key up Cursor Down
wait 3
key down Cursor Down
wait 2
key up Cursor Down
wait 3
key down Cursor Down
wait 2
key up Cursor Down
wait 3
key down Cursor Down
wait 2
key up Cursor Down
wait 3
key down Cursor Down
wait 2
key up Cursor Down
wait 3
key down Cursor Down
wait 2
key up Cursor Down
wait 3
key down Cursor Down
wait 2
key up Cursor Down
wait 3
key down Cursor Down
wait 2
key up Cursor Down
wait 3
key down Cursor Down
wait 2
key up Cursor Down
wait 3
key down Cursor Left
wait 2
key up Cursor Left
wait 3
key down Return
wait 2
key up Return
wait-substate 15 120
wait 60
screenshot controls.png
# Down focuses "Rebind keys", okay opens the key configuration; a click
# ends its pass with every key kept.
key down Cursor Down
wait 2
key up Cursor Down
wait 3
key down Return
wait 2
key up Return
wait 60
screenshot key_config.png
mouse down left
wait 2
mouse up left
wait 60
expect-substate 15
