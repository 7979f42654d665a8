# The third line cannot be read; nothing may run.
wait 1
jump 3
quit
