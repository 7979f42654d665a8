# With the pointer captured, a click shorter than a frame (pressed and let
# go between two frames) launches the ball.
wait-var ball_waiting1 400 1
wait 5
mouse down left
mouse up left
wait-var ball_waiting1 30 0
quit
