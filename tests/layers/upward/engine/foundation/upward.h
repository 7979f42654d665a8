// Fixture of the layer check: a foundation header that reaches up into the
// application framework, which the check must refuse.
#pragma once

#include "engine/app/input.h"
