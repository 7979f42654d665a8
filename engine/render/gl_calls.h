// The single door through which the render layer talks to OpenGL.
//
// Every OpenGL entry point the engine uses is reached through the function
// table `KX::gl`. At program start it holds the real entry points of the
// system's libGL; a test may install its own table (see GLCallsScope) to
// count or inspect calls without an OpenGL context. Only the render layer
// (engine/render/) calls through it; nothing above it uses OpenGL directly.
//
// Main thread only: OpenGL calls must come from the thread owning the context,
// and the table itself is unguarded.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

namespace KX {

// One member per OpenGL function, typed exactly as the libGL entry point.
struct GLCalls {
    decltype(&::glColor4f) Color4f;
    decltype(&::glEnable) Enable;
    decltype(&::glDisable) Disable;
    decltype(&::glBlendFunc) BlendFunc;
    decltype(&::glEnableClientState) EnableClientState;
    decltype(&::glDisableClientState) DisableClientState;
    decltype(&::glVertexPointer) VertexPointer;
    decltype(&::glTexCoordPointer) TexCoordPointer;
    decltype(&::glColorPointer) ColorPointer;
    decltype(&::glNormalPointer) NormalPointer;
    decltype(&::glDepthMask) DepthMask;
    decltype(&::glShadeModel) ShadeModel;
    decltype(&::glMatrixMode) MatrixMode;
    decltype(&::glLoadIdentity) LoadIdentity;
    decltype(&::glLoadMatrixf) LoadMatrixf;
    decltype(&::glDrawArrays) DrawArrays;
    decltype(&::glDrawElements) DrawElements;
    decltype(&::glClear) Clear;
    decltype(&::glClearColor) ClearColor;
    decltype(&::glViewport) Viewport;
    decltype(&::glScissor) Scissor;
    decltype(&::glColorMask) ColorMask;
    decltype(&::glLightfv) Lightfv;
    decltype(&::glMaterialf) Materialf;
    decltype(&::glMaterialfv) Materialfv;
    decltype(&::glTexEnvi) TexEnvi;
    decltype(&::glHint) Hint;
    decltype(&::glFogi) Fogi;
    decltype(&::glFogf) Fogf;
    decltype(&::glPixelStorei) PixelStorei;
    decltype(&::glGetError) GetError;
    decltype(&::glGetString) GetString;
    decltype(&::glGenTextures) GenTextures;
    decltype(&::glDeleteTextures) DeleteTextures;
    decltype(&::glBindTexture) BindTexture;
    decltype(&::glTexParameteri) TexParameteri;
    decltype(&::glTexImage2D) TexImage2D;
    decltype(&::glTexSubImage2D) TexSubImage2D;
    decltype(&::glReadPixels) ReadPixels;
    decltype(&::glFinish) Finish;
};

// The table in use. Holds the real entry points unless a test replaced it.
extern GLCalls gl;

// A table of the real libGL entry points (the value `gl` starts with).
GLCalls RealGLCalls();

// Installs `table` for the lifetime of the scope and restores the previous
// table on destruction. Meant for tests and benchmarks.
class GLCallsScope {
public:
    explicit GLCallsScope(const GLCalls& table) : saved_(gl) { gl = table; }
    ~GLCallsScope() { gl = saved_; }
    GLCallsScope(const GLCallsScope&) = delete;
    GLCallsScope& operator=(const GLCallsScope&) = delete;

private:
    GLCalls saved_;
};

}  // namespace KX
