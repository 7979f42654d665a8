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

#include "engine/foundation/types.h"

namespace KX {

// One member per OpenGL function, with the signature of the libGL entry
// point. OpenGL's scalar types are spelled with their fixed widths (on every
// platform we build for GLenum, GLbitfield and GLuint are u32, GLint and
// GLsizei s32, GLboolean and GLubyte u8, GLfloat and GLclampf float), so this
// header needs no OpenGL header; gl_calls.cpp fills the table from libGL and
// fails to compile should a signature ever differ. The constants (GL_BLEND,
// GL_RGBA...) come from <GL/gl.h>, included by the .cpp files that call.
struct GLCalls {
    using Enum = u32;
    using Bitfield = u32;
    using Uint = u32;
    using Int = s32;
    using Sizei = s32;
    using Boolean = u8;
    using Ubyte = u8;

    void (*Color4f)(float red, float green, float blue, float alpha);
    void (*Enable)(Enum capability);
    void (*Disable)(Enum capability);
    void (*BlendFunc)(Enum source, Enum destination);
    void (*EnableClientState)(Enum array);
    void (*DisableClientState)(Enum array);
    void (*VertexPointer)(Int components, Enum type, Sizei stride, const void* pointer);
    void (*TexCoordPointer)(Int components, Enum type, Sizei stride, const void* pointer);
    void (*ColorPointer)(Int components, Enum type, Sizei stride, const void* pointer);
    void (*NormalPointer)(Enum type, Sizei stride, const void* pointer);
    void (*DepthMask)(Boolean on);
    void (*ShadeModel)(Enum mode);
    void (*MatrixMode)(Enum mode);
    void (*LoadIdentity)();
    void (*LoadMatrixf)(const float* matrix);
    void (*DrawArrays)(Enum mode, Int first, Sizei count);
    void (*DrawElements)(Enum mode, Sizei count, Enum type, const void* indices);
    void (*Clear)(Bitfield mask);
    void (*ClearColor)(float red, float green, float blue, float alpha);
    void (*Viewport)(Int x, Int y, Sizei width, Sizei height);
    void (*Scissor)(Int x, Int y, Sizei width, Sizei height);
    void (*ColorMask)(Boolean red, Boolean green, Boolean blue, Boolean alpha);
    void (*Lightfv)(Enum light, Enum parameter, const float* values);
    void (*Materialf)(Enum face, Enum parameter, float value);
    void (*Materialfv)(Enum face, Enum parameter, const float* values);
    void (*TexEnvi)(Enum target, Enum parameter, Int value);
    void (*Hint)(Enum target, Enum mode);
    void (*Fogi)(Enum parameter, Int value);
    void (*Fogf)(Enum parameter, float value);
    void (*PixelStorei)(Enum parameter, Int value);
    Enum (*GetError)();
    const Ubyte* (*GetString)(Enum name);
    void (*GenTextures)(Sizei count, Uint* textures);
    void (*DeleteTextures)(Sizei count, const Uint* textures);
    void (*BindTexture)(Enum target, Uint texture);
    void (*TexParameteri)(Enum target, Enum parameter, Int value);
    void (*TexImage2D)(Enum target, Int level, Int internal_format, Sizei width, Sizei height,
                       Int border, Enum format, Enum type, const void* pixels);
    void (*TexSubImage2D)(Enum target, Int level, Int x, Int y, Sizei width, Sizei height,
                          Enum format, Enum type, const void* pixels);
    void (*GetIntegerv)(Enum parameter, Int* values);
    void (*ReadBuffer)(Enum buffer);
    void (*ReadPixels)(Int x, Int y, Sizei width, Sizei height, Enum format, Enum type,
                       void* pixels);
    void (*Finish)();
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
