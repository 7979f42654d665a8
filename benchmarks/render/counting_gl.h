// A stand-in OpenGL table for benchmarks: every call only increments a
// counter, so the render layer can run at full speed without a context.
#pragma once

#include <GL/gl.h>

#include "engine/render/gl_calls.h"

namespace KX {
namespace bench {

// OpenGL calls made through the counting table since the last reset.
inline unsigned long& CountedGLCalls() {
    // The counter lives as a static inside an inline function, so every file that includes this
    // header shares one counter. It is a plain unsigned long, not atomic, so counts are exact only
    // when one thread drives the table. Benchmarks set it to zero through the returned reference
    // before timing.
    static unsigned long calls = 0;
    return calls;
}

inline GLCalls CountingGLTable() {
    GLCalls t;
    // Each entry is a captureless lambda, which converts to a plain function pointer. Every call
    // adds exactly 1 whatever its arguments, so a DrawArrays of 4 vertices and a Clear each count
    // once.
    t.Color4f = [](GLfloat, GLfloat, GLfloat, GLfloat) { ++CountedGLCalls(); };
    t.Enable = [](GLenum) { ++CountedGLCalls(); };
    t.Disable = [](GLenum) { ++CountedGLCalls(); };
    t.BlendFunc = [](GLenum, GLenum) { ++CountedGLCalls(); };
    t.EnableClientState = [](GLenum) { ++CountedGLCalls(); };
    t.DisableClientState = [](GLenum) { ++CountedGLCalls(); };
    t.VertexPointer = [](GLint, GLenum, GLsizei, const void*) { ++CountedGLCalls(); };
    t.TexCoordPointer = [](GLint, GLenum, GLsizei, const void*) { ++CountedGLCalls(); };
    t.ColorPointer = [](GLint, GLenum, GLsizei, const void*) { ++CountedGLCalls(); };
    t.NormalPointer = [](GLenum, GLsizei, const void*) { ++CountedGLCalls(); };
    t.DepthMask = [](GLboolean) { ++CountedGLCalls(); };
    t.ShadeModel = [](GLenum) { ++CountedGLCalls(); };
    t.MatrixMode = [](GLenum) { ++CountedGLCalls(); };
    t.LoadIdentity = []() { ++CountedGLCalls(); };
    t.LoadMatrixf = [](const GLfloat*) { ++CountedGLCalls(); };
    t.DrawArrays = [](GLenum, GLint, GLsizei) { ++CountedGLCalls(); };
    t.DrawElements = [](GLenum, GLsizei, GLenum, const void*) { ++CountedGLCalls(); };
    t.Clear = [](GLbitfield) { ++CountedGLCalls(); };
    t.ClearColor = [](GLfloat, GLfloat, GLfloat, GLfloat) { ++CountedGLCalls(); };
    t.Viewport = [](GLint, GLint, GLsizei, GLsizei) { ++CountedGLCalls(); };
    t.Scissor = [](GLint, GLint, GLsizei, GLsizei) { ++CountedGLCalls(); };
    t.ColorMask = [](GLboolean, GLboolean, GLboolean, GLboolean) { ++CountedGLCalls(); };
    t.Lightfv = [](GLenum, GLenum, const GLfloat*) { ++CountedGLCalls(); };
    t.Materialf = [](GLenum, GLenum, GLfloat) { ++CountedGLCalls(); };
    t.Materialfv = [](GLenum, GLenum, const GLfloat*) { ++CountedGLCalls(); };
    t.TexEnvi = [](GLenum, GLenum, GLint) { ++CountedGLCalls(); };
    t.Hint = [](GLenum, GLenum) { ++CountedGLCalls(); };
    t.Fogi = [](GLenum, GLint) { ++CountedGLCalls(); };
    t.Fogf = [](GLenum, GLfloat) { ++CountedGLCalls(); };
    t.PixelStorei = [](GLenum, GLint) { ++CountedGLCalls(); };
    // GetError always reports GL_NO_ERROR, so code that checks for errors after its calls always
    // takes its success path.
    t.GetError = []() -> GLenum { ++CountedGLCalls(); return GL_NO_ERROR; };
    // The same extension string comes back for any name asked for, so code probing extensions
    // finds non-power-of-two texture support listed.
    t.GetString = [](GLenum) -> const GLubyte* {
        ++CountedGLCalls();
        return reinterpret_cast<const GLubyte*>("GL_ARB_texture_non_power_of_two ");
    };
    // next is static inside the lambda, so it is shared by every table built here and never reset.
    // Two calls with n = 2 give ids 1, 2 and then 3, 4. Each call counts once, not once per id.
    t.GenTextures = [](GLsizei n, GLuint* ids) {
        static GLuint next = 1;
        ++CountedGLCalls();
        for (GLsizei i = 0; i < n; ++i)
            ids[i] = next++;
    };
    t.DeleteTextures = [](GLsizei, const GLuint*) { ++CountedGLCalls(); };
    t.BindTexture = [](GLenum, GLuint) { ++CountedGLCalls(); };
    t.TexParameteri = [](GLenum, GLenum, GLint) { ++CountedGLCalls(); };
    t.TexImage2D = [](GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) {
        ++CountedGLCalls();
    };
    t.TexSubImage2D = [](GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*) {
        ++CountedGLCalls();
    };
    // Nothing is written to the output, so callers read whatever the buffer held before.
    t.GetIntegerv = [](GLenum, GLint*) { ++CountedGLCalls(); };
    t.ReadBuffer = [](GLenum) { ++CountedGLCalls(); };
    // The pixel buffer is likewise left untouched.
    t.ReadPixels = [](GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) { ++CountedGLCalls(); };
    t.Finish = []() { ++CountedGLCalls(); };
    return t;
}

}  // namespace bench
}  // namespace KX
