// Fixture of the layer check: a render header that hands OpenGL's header to
// everyone who includes it, which the check must refuse.
#pragma once

#include <GL/gl.h>
