// KX::GLTimingScope — how long the program spends inside OpenGL.
//
// While a scope lives, every call through the table `KX::gl` passes through
// a shim that adds the processor time the call took on the calling thread to
// a running total, so that "--stats" can tell the processor time the engine
// and the game take to prepare and submit a frame from the time the OpenGL
// implementation takes (with a software renderer such as llvmpipe, vertices
// are shaded inside those calls; pixels are filled in threads of its own).
//
// The shims reach the wrapped table and the total through state private to
// gl_timing.cpp (a function pointer carries no state of its own); one scope
// at a time. Reading the clock costs well under a microsecond per call.
// Main thread only, like the table.
#pragma once

#include "engine/render/gl_calls.h"

namespace KX {

class GLTimingScope {
public:
    // Wraps the table in use; the total starts at 0.
    GLTimingScope();
    // Puts the wrapped table back.
    ~GLTimingScope();
    GLTimingScope(const GLTimingScope&) = delete;
    GLTimingScope& operator=(const GLTimingScope&) = delete;

    // Processor seconds the calling thread spent inside OpenGL calls since
    // the scope began.
    double Seconds() const;

private:
    GLCalls saved;
};

}  // namespace KX
