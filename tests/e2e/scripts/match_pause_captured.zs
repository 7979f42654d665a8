# With the pointer captured (mouse capture in a window), the pointer moved
# onto the head-up display's pause button is shown there, and a click on the
# button pauses the match without launching the ball. The window is
# 640 x 480: the button spans pixels 11..81 x 448..468.
wait-var ball_waiting1 400 1
wait 5
mouse move 320 240
wait 3
mouse move 46 458
wait 3
mouse down left
wait 3
mouse up left
wait 3
expect-substate 2
key down Esc
wait 1
key up Esc
wait 3
expect-substate 7
# The ball still rests on the paddle.
wait-var ball_waiting1 5 1
# Off the button the pointer steers again: a click launches.
mouse move 320 240
wait 3
mouse down left
wait 3
mouse up left
wait-var ball_waiting1 30 0
quit
