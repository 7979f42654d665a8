# Space launches the one player's ball; the hint shows until then.
wait-var ball_waiting1 400 1
wait-var launch_hint 30 1
key down Space
wait 1
key up Space
wait-var ball_waiting1 30 0
wait-var launch_hint 5 0
quit
