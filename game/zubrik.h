// Every public header of the Zubrik game layer.
#pragma once

#include "game/game_info.h"
