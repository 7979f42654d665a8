// Fixture of the layer check: a source file may include a library's header;
// the check must not list it.
#include <GL/gl.h>

#include "engine/render/exposes_gl.h"
