# The bot plays both seats; the run ends once a round was decided.
wait 20
expect-state 7
expect-substate 10
