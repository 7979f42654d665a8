#include "engine/render/gl_calls.h"

#include <GL/gl.h>

namespace KX {

namespace {

// Aggregate-initialised from address constants, so both tables are ready
// before any dynamic initialiser of the program runs. Order = member order.
// A function pointer converts to no other function type: a member whose
// signature differs from libGL's entry point does not compile.
#define KX_REAL_GL_TABLE                                                          \
    {                                                                             \
        &::glColor4f, &::glEnable, &::glDisable, &::glBlendFunc,                  \
        &::glEnableClientState, &::glDisableClientState, &::glVertexPointer,      \
        &::glTexCoordPointer, &::glColorPointer, &::glNormalPointer, &::glDepthMask, \
        &::glShadeModel, &::glMatrixMode, &::glLoadIdentity, &::glLoadMatrixf,    \
        &::glDrawArrays, &::glDrawElements, &::glClear, &::glClearColor,          \
        &::glViewport, &::glScissor, &::glColorMask, &::glLightfv, &::glMaterialf, \
        &::glMaterialfv, &::glTexEnvi, &::glHint, &::glFogi, &::glFogf,           \
        &::glPixelStorei, &::glGetError, &::glGetString, &::glGenTextures,        \
        &::glDeleteTextures, &::glBindTexture, &::glTexParameteri, &::glTexImage2D, \
        &::glTexSubImage2D, &::glGetIntegerv, &::glReadBuffer, &::glReadPixels,   \
        &::glFinish                                                               \
    }

const GLCalls kRealGLCalls = KX_REAL_GL_TABLE;

}  // namespace

GLCalls gl = KX_REAL_GL_TABLE;

#undef KX_REAL_GL_TABLE

GLCalls RealGLCalls() { return kRealGLCalls; }

}  // namespace KX
