# The front screens with a game pad alone: the intro, the title (its focus
# moved over the menu), a match started from the title and quit from its
# pause screen, back to the title.
wait 40
expect-state 0
pad 1 down Btn. 1
wait 2
pad 1 up Btn. 1
wait-state 1 120
# The first visit of the title welcomes the player: okay closes it.
wait-substate 8 120
wait 40
pad 1 down Btn. 1
wait 2
pad 1 up Btn. 1
wait-substate 1 120
wait 90
# Focus: Play, then Two players, then Highscores.
pad 1 down Down
wait 2
pad 1 up Down
wait 2
pad 1 down Right
wait 2
pad 1 up Right
wait 2
pad 1 down Down
wait 2
pad 1 up Down
wait 2
# Up to Two players, left to Play, and play.
pad 1 down Up
wait 2
pad 1 up Up
wait 2
pad 1 down Left
wait 2
pad 1 up Left
wait 2
pad 1 down Btn. 1
wait 2
pad 1 up Btn. 1
# Level select: button 1 starts the selected level 1.
wait-substate 13 120
wait 30
pad 1 down Btn. 1
wait 2
pad 1 up Btn. 1
wait-state 7 240
wait 120
# The start button pauses; up enters the pause's bottom row at Resume,
# right twice reaches Quit, which ends the match.
pad 1 down Play
wait 2
pad 1 up Play
wait-substate 2 60
wait 30
pad 1 down Up
wait 2
pad 1 up Up
wait 2
pad 1 down Right
wait 2
pad 1 up Right
wait 2
pad 1 down Right
wait 2
pad 1 up Right
wait 2
pad 1 down Btn. 1
wait 2
pad 1 up Btn. 1
wait-state 1 240
game gl-check
quit
