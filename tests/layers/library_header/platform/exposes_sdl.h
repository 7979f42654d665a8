// Fixture of the layer check: a platform header that includes SDL's header,
// which the check must refuse.
#pragma once

#include "engine/foundation/types.h"
#include <SDL2/SDL.h>
