// Fixture of the layer check: a game header that includes FreeType's header,
// which the check must refuse.
#pragma once

#include <ft2build.h>
