// Every public header of the Zubrik game layer.
#pragma once

#include "game/game_hooks.h"
#include "game/game_info.h"
#include "game/placeholder_state.h"
#include "game/register_states.h"
