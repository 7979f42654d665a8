# A pad button held from before the level starts (the press that started
# it) does not launch the ball; let go and pressed again, it does.
pad 1 down btn.1
wait-var ball_waiting1 400 1
wait 90
wait-var ball_waiting1 1 1
pad 1 up btn.1
wait 2
pad 1 down btn.1
wait-var ball_waiting1 30 0
pad 1 up btn.1
quit
