// KX::GLTimingScope — how long the program spends inside OpenGL.
//
// While a scope lives, every call through the table `KX::gl` passes through
// a shim that adds the call's wall time to a running total, so that "--stats"
// can tell the time the engine and the game take to prepare and submit a
// frame from the time the OpenGL implementation takes to carry it out (with a
// software renderer such as llvmpipe, shading vertices and filling pixels
// happen inside those calls, or in threads the calls wait for).
//
// The shims reach the wrapped table and the total through state private to
// gl_timing.cpp (a function pointer carries no state of its own); one scope
// at a time. Reading the clock costs some tens of nanoseconds per call.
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

    // Seconds spent inside OpenGL calls since the scope began.
    double Seconds() const;

private:
    GLCalls saved;
};

}  // namespace KX
