# The level's shutter at the start of a match, in a window wider than 16:9:
# the shutter covers the whole window, with the level's name under its
# number.
wait 3
screenshot shutter.png
game gl-check
quit
