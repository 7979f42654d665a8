/*
 * Times OpenGL by replacing every function pointer in the global table gl with a shim while a
 * GLTimingScope lives. The constructor copies the table twice: once into the scope, to be put back
 * later, and once into the file-level copy wrapped, which the shims forward to. It then points
 * each member at Timed<...>::Call. Each shim builds a CallTimer and forwards to the matching
 * member of wrapped. The timer's destructor adds the elapsed thread processor time to
 * inside_seconds, which Seconds() reads. The destructor puts the saved table back.
 */
#include "engine/render/gl_timing.h"

#include "engine/foundation/clock.h"

namespace KX {

namespace {

// The table the shims forward to and the processor seconds spent inside it.
GLCalls wrapped;
// Shared by every shim and reset by each scope's constructor, so only one scope can be counting at
// a time.
double inside_seconds = 0.0;

// Adds the thread's processor time from construction to destruction to the
// total.
struct CallTimer {
    double start = GetThreadProcessorSeconds();
    // Runs after the forwarded call has returned, so the call's whole duration is added.
    ~CallTimer() { inside_seconds += GetThreadProcessorSeconds() - start; }
};

// The shim of the table member `Member` (of type `F`).
template <typename F, F GLCalls::*Member>
struct Timed;

// Matches only members whose type is a plain function pointer. decltype(GLCalls::X) yields that
// pointer type, and R and Args are deduced from it, so Call has exactly the member's signature and
// can be stored back into the member.
template <typename R, typename... Args, R (*GLCalls::*Member)(Args...)>
struct Timed<R (*)(Args...), Member> {
    static R Call(Args... args) {
        CallTimer timer;
        // Forwards through wrapped, not gl, because gl now holds this very shim. The return value
        // is computed before timer is destroyed, so the whole call is timed; when R is void,
        // returning a void expression is allowed.
        return (wrapped.*Member)(args...);
    }
};

}  // namespace

GLTimingScope::GLTimingScope() : saved(gl) {
    // Must come before the replacements below; a copy taken after them would hold the shims
    // themselves, and every call would recurse.
    wrapped = gl;
    inside_seconds = 0.0;
    // Stops compilation when GLCalls gains or loses a member, because its size then differs from
    // 42 function pointers. This keeps the assignment list below in step with the table.
    static_assert(sizeof(GLCalls) == 42 * sizeof(void (*)()), "every member of GLCalls has its shim below");
    gl.Color4f = &Timed<decltype(GLCalls::Color4f), &GLCalls::Color4f>::Call;
    gl.Enable = &Timed<decltype(GLCalls::Enable), &GLCalls::Enable>::Call;
    gl.Disable = &Timed<decltype(GLCalls::Disable), &GLCalls::Disable>::Call;
    gl.BlendFunc = &Timed<decltype(GLCalls::BlendFunc), &GLCalls::BlendFunc>::Call;
    gl.EnableClientState = &Timed<decltype(GLCalls::EnableClientState), &GLCalls::EnableClientState>::Call;
    gl.DisableClientState = &Timed<decltype(GLCalls::DisableClientState), &GLCalls::DisableClientState>::Call;
    gl.VertexPointer = &Timed<decltype(GLCalls::VertexPointer), &GLCalls::VertexPointer>::Call;
    gl.TexCoordPointer = &Timed<decltype(GLCalls::TexCoordPointer), &GLCalls::TexCoordPointer>::Call;
    gl.ColorPointer = &Timed<decltype(GLCalls::ColorPointer), &GLCalls::ColorPointer>::Call;
    gl.NormalPointer = &Timed<decltype(GLCalls::NormalPointer), &GLCalls::NormalPointer>::Call;
    gl.DepthMask = &Timed<decltype(GLCalls::DepthMask), &GLCalls::DepthMask>::Call;
    gl.ShadeModel = &Timed<decltype(GLCalls::ShadeModel), &GLCalls::ShadeModel>::Call;
    gl.MatrixMode = &Timed<decltype(GLCalls::MatrixMode), &GLCalls::MatrixMode>::Call;
    gl.LoadIdentity = &Timed<decltype(GLCalls::LoadIdentity), &GLCalls::LoadIdentity>::Call;
    gl.LoadMatrixf = &Timed<decltype(GLCalls::LoadMatrixf), &GLCalls::LoadMatrixf>::Call;
    gl.DrawArrays = &Timed<decltype(GLCalls::DrawArrays), &GLCalls::DrawArrays>::Call;
    gl.DrawElements = &Timed<decltype(GLCalls::DrawElements), &GLCalls::DrawElements>::Call;
    gl.Clear = &Timed<decltype(GLCalls::Clear), &GLCalls::Clear>::Call;
    gl.ClearColor = &Timed<decltype(GLCalls::ClearColor), &GLCalls::ClearColor>::Call;
    gl.Viewport = &Timed<decltype(GLCalls::Viewport), &GLCalls::Viewport>::Call;
    gl.Scissor = &Timed<decltype(GLCalls::Scissor), &GLCalls::Scissor>::Call;
    gl.ColorMask = &Timed<decltype(GLCalls::ColorMask), &GLCalls::ColorMask>::Call;
    gl.Lightfv = &Timed<decltype(GLCalls::Lightfv), &GLCalls::Lightfv>::Call;
    gl.Materialf = &Timed<decltype(GLCalls::Materialf), &GLCalls::Materialf>::Call;
    gl.Materialfv = &Timed<decltype(GLCalls::Materialfv), &GLCalls::Materialfv>::Call;
    gl.TexEnvi = &Timed<decltype(GLCalls::TexEnvi), &GLCalls::TexEnvi>::Call;
    gl.Hint = &Timed<decltype(GLCalls::Hint), &GLCalls::Hint>::Call;
    gl.Fogi = &Timed<decltype(GLCalls::Fogi), &GLCalls::Fogi>::Call;
    gl.Fogf = &Timed<decltype(GLCalls::Fogf), &GLCalls::Fogf>::Call;
    gl.PixelStorei = &Timed<decltype(GLCalls::PixelStorei), &GLCalls::PixelStorei>::Call;
    gl.GetError = &Timed<decltype(GLCalls::GetError), &GLCalls::GetError>::Call;
    gl.GetString = &Timed<decltype(GLCalls::GetString), &GLCalls::GetString>::Call;
    gl.GenTextures = &Timed<decltype(GLCalls::GenTextures), &GLCalls::GenTextures>::Call;
    gl.DeleteTextures = &Timed<decltype(GLCalls::DeleteTextures), &GLCalls::DeleteTextures>::Call;
    gl.BindTexture = &Timed<decltype(GLCalls::BindTexture), &GLCalls::BindTexture>::Call;
    gl.TexParameteri = &Timed<decltype(GLCalls::TexParameteri), &GLCalls::TexParameteri>::Call;
    gl.TexImage2D = &Timed<decltype(GLCalls::TexImage2D), &GLCalls::TexImage2D>::Call;
    gl.TexSubImage2D = &Timed<decltype(GLCalls::TexSubImage2D), &GLCalls::TexSubImage2D>::Call;
    gl.GetIntegerv = &Timed<decltype(GLCalls::GetIntegerv), &GLCalls::GetIntegerv>::Call;
    gl.ReadBuffer = &Timed<decltype(GLCalls::ReadBuffer), &GLCalls::ReadBuffer>::Call;
    gl.ReadPixels = &Timed<decltype(GLCalls::ReadPixels), &GLCalls::ReadPixels>::Call;
    gl.Finish = &Timed<decltype(GLCalls::Finish), &GLCalls::Finish>::Call;
}

// Restores the original pointers. inside_seconds keeps its last value until another scope resets
// it.
GLTimingScope::~GLTimingScope() { gl = saved; }

double GLTimingScope::Seconds() const { return inside_seconds; }

}  // namespace KX
