// A stand-in OpenGL table for tests of the render layer: every call is
// recorded with its name and numeric arguments, texture names are handed out
// from 1 upwards, glGetError answers from a queue, glGetString from fixed
// texts, and each glTexImage2D keeps a copy of its pixels.
//
// Use: RecordingGL gl_fake; (installs itself for the scope) ... gl_fake.Count("Color4f").
#pragma once

#include <GL/gl.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "engine/render/gl_calls.h"
#include "engine/render/ral.h"

namespace KX {
namespace test {

// One recorded call: its name as passed to Log and its numeric arguments converted to double. Most
// pointer arguments are left out; LoadMatrixf and DeleteTextures record the values they point to.
struct GLCall {
    std::string name;
    std::vector<double> args;
};

// What one glTexImage2D call uploaded. `pixels` holds width*height*BytesPerPixel(format) bytes
// copied from the caller.
struct TexImageUpload {
    GLenum format;
    GLsizei width, height;
    std::vector<unsigned char> pixels;  // empty when the call passed null
};

// The one state behind every table entry. Tests set its answer fields (errors, texts,
// integer_answer) before the code under test calls GL, and read calls and uploads afterwards.
struct RecordingState {
    std::vector<GLCall> calls;
    std::deque<GLenum> errors;          // answers of glGetError, then GL_NO_ERROR
    // The next name GenTextures hands out. It only grows, so a deleted name is never handed out
    // again.
    GLuint next_texture = 1;
    std::string extensions = "GL_EXT_something ";
    std::string renderer = "recording";
    std::string version = "1.4 recording";
    // When true, glGetString(GL_EXTENSIONS) answers null instead of `extensions`.
    bool extensions_null = false;
    std::vector<TexImageUpload> uploads;
    GLint integer_answer = 4;           // what glGetIntegerv answers
};

// A function-local static gives one state for the whole program. The table's lambdas capture
// nothing and reach it only through here, and every RecordingGL shares it.
inline RecordingState& Recorded() {
    static RecordingState state;
    return state;
}

namespace recording_detail {

// Appends one call to the shared log; `args` defaults to none for calls such as LoadIdentity.
inline void Log(const char* name, std::vector<double> args = {}) {
    Recorded().calls.push_back({name, std::move(args)});
}

// The byte size used to copy uploads: 4 for GL_RGBA, 3 for GL_RGB and 1 for any other format. The
// pixel type is ignored, so a 16x8 GL_RGB upload copies 384 bytes.
inline size_t BytesPerPixel(GLenum format) {
    return format == GL_RGBA ? 4 : format == GL_RGB ? 3 : 1;
}

inline GLCalls MakeTable() {
    GLCalls t;
    t.Color4f = [](GLfloat r, GLfloat g, GLfloat b, GLfloat a) { Log("Color4f", {r, g, b, a}); };
    t.Enable = [](GLenum cap) { Log("Enable", {double(cap)}); };
    t.Disable = [](GLenum cap) { Log("Disable", {double(cap)}); };
    t.BlendFunc = [](GLenum s, GLenum d) { Log("BlendFunc", {double(s), double(d)}); };
    t.EnableClientState = [](GLenum a) { Log("EnableClientState", {double(a)}); };
    t.DisableClientState = [](GLenum a) { Log("DisableClientState", {double(a)}); };
    t.VertexPointer = [](GLint n, GLenum type, GLsizei stride, const void*) {
        Log("VertexPointer", {double(n), double(type), double(stride)});
    };
    t.TexCoordPointer = [](GLint n, GLenum type, GLsizei stride, const void*) {
        Log("TexCoordPointer", {double(n), double(type), double(stride)});
    };
    t.ColorPointer = [](GLint n, GLenum type, GLsizei stride, const void*) {
        Log("ColorPointer", {double(n), double(type), double(stride)});
    };
    t.NormalPointer = [](GLenum type, GLsizei stride, const void*) {
        Log("NormalPointer", {double(type), double(stride)});
    };
    t.DepthMask = [](GLboolean on) { Log("DepthMask", {double(on)}); };
    t.ShadeModel = [](GLenum m) { Log("ShadeModel", {double(m)}); };
    t.MatrixMode = [](GLenum m) { Log("MatrixMode", {double(m)}); };
    t.LoadIdentity = []() { Log("LoadIdentity"); };
    // Copies all 16 matrix values, so a test can check the exact matrix that was loaded.
    t.LoadMatrixf = [](const GLfloat* m) { Log("LoadMatrixf", std::vector<double>(m, m + 16)); };
    t.DrawArrays = [](GLenum mode, GLint first, GLsizei n) {
        Log("DrawArrays", {double(mode), double(first), double(n)});
    };
    t.DrawElements = [](GLenum mode, GLsizei n, GLenum type, const void*) {
        Log("DrawElements", {double(mode), double(n), double(type)});
    };
    t.Clear = [](GLbitfield mask) { Log("Clear", {double(mask)}); };
    t.ClearColor = [](GLfloat r, GLfloat g, GLfloat b, GLfloat a) { Log("ClearColor", {r, g, b, a}); };
    t.Viewport = [](GLint x, GLint y, GLsizei w, GLsizei h) {
        Log("Viewport", {double(x), double(y), double(w), double(h)});
    };
    t.Scissor = [](GLint x, GLint y, GLsizei w, GLsizei h) {
        Log("Scissor", {double(x), double(y), double(w), double(h)});
    };
    t.ColorMask = [](GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
        Log("ColorMask", {double(r), double(g), double(b), double(a)});
    };
    t.Lightfv = [](GLenum l, GLenum p, const GLfloat*) { Log("Lightfv", {double(l), double(p)}); };
    t.Materialf = [](GLenum f, GLenum p, GLfloat v) { Log("Materialf", {double(f), double(p), v}); };
    t.Materialfv = [](GLenum f, GLenum p, const GLfloat*) { Log("Materialfv", {double(f), double(p)}); };
    t.TexEnvi = [](GLenum t2, GLenum p, GLint v) { Log("TexEnvi", {double(t2), double(p), double(v)}); };
    t.Hint = [](GLenum p, GLenum v) { Log("Hint", {double(p), double(v)}); };
    t.Fogi = [](GLenum p, GLint v) { Log("Fogi", {double(p), double(v)}); };
    t.Fogf = [](GLenum p, GLfloat v) { Log("Fogf", {double(p), v}); };
    t.PixelStorei = [](GLenum p, GLint v) { Log("PixelStorei", {double(p), double(v)}); };
    // Each call pops one queued error. Once the queue is empty, every call answers GL_NO_ERROR.
    t.GetError = []() -> GLenum {
        Log("GetError");
        RecordingState& s = Recorded();
        if (s.errors.empty())
            return GL_NO_ERROR;
        GLenum e = s.errors.front();
        s.errors.pop_front();
        return e;
    };
    t.GetString = [](GLenum name) -> const GLubyte* {
        Log("GetString", {double(name)});
        RecordingState& s = Recorded();
        // GL_EXTENSIONS and GL_RENDERER get their own fields. Any other name, GL_VERSION included,
        // gets `version`.
        const std::string* text = name == GL_EXTENSIONS ? &s.extensions
                                  : name == GL_RENDERER ? &s.renderer
                                                        : &s.version;
        // Lets a test simulate a driver that reports no extension string.
        if (name == GL_EXTENSIONS && s.extensions_null)
            return nullptr;
        return reinterpret_cast<const GLubyte*>(text->c_str());
    };
    t.GenTextures = [](GLsizei n, GLuint* ids) {
        Log("GenTextures", {double(n)});
        // Names are consecutive: on a fresh state, GenTextures(2) writes 1 and 2, and the next
        // call starts at 3.
        for (GLsizei i = 0; i < n; ++i)
            ids[i] = Recorded().next_texture++;
    };
    // Logs the deleted names themselves, not their count, so a test can check which textures went.
    t.DeleteTextures = [](GLsizei n, const GLuint* ids) {
        std::vector<double> args;
        for (GLsizei i = 0; i < n; ++i)
            args.push_back(ids[i]);
        Log("DeleteTextures", args);
    };
    t.BindTexture = [](GLenum target, GLuint id) { Log("BindTexture", {double(target), double(id)}); };
    t.TexParameteri = [](GLenum target, GLenum p, GLint v) {
        Log("TexParameteri", {double(target), double(p), double(v)});
    };
    t.TexImage2D = [](GLenum, GLint level, GLint internal, GLsizei w, GLsizei h, GLint, GLenum format,
                      GLenum type, const void* pixels) {
        Log("TexImage2D", {double(level), double(internal), double(w), double(h), double(format),
                           double(type)});
        // Level and type are logged but not kept in the upload. A null `pixels` leaves the copy
        // empty.
        TexImageUpload up{format, w, h, {}};
        if (pixels) {
            const unsigned char* p = static_cast<const unsigned char*>(pixels);
            // Copies width*height*bytes-per-pixel with no row padding or alignment taken into
            // account.
            up.pixels.assign(p, p + size_t(w) * size_t(h) * BytesPerPixel(format));
        }
        Recorded().uploads.push_back(std::move(up));
    };
    t.TexSubImage2D = [](GLenum, GLint, GLint x, GLint y, GLsizei w, GLsizei h, GLenum, GLenum,
                         const void*) { Log("TexSubImage2D", {double(x), double(y), double(w), double(h)}); };
    // Whatever `p` asks for, writes exactly one value: integer_answer.
    t.GetIntegerv = [](GLenum p, GLint* values) {
        Log("GetIntegerv", {double(p)});
        *values = Recorded().integer_answer;
    };
    t.ReadBuffer = [](GLenum buffer) { Log("ReadBuffer", {double(buffer)}); };
    t.ReadPixels = [](GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void*) {
        Log("ReadPixels", {double(x), double(y), double(w), double(h), double(format), double(type)});
    };
    t.Finish = []() { Log("Finish"); };
    return t;
}

}  // namespace recording_detail

// Installs the recording table for its lifetime and starts from an empty log.
class RecordingGL {
public:
    // scope_ is built from the recording table before the body runs. The body then replaces the
    // whole state, clearing the log, queued errors and uploads and restoring the default answers
    // and texture counter.
    RecordingGL() : scope_(recording_detail::MakeTable()) { Recorded() = RecordingState(); }

    // Clears only the log. Queued errors, uploads, the texture counter and the answers stay as
    // they are.
    void Reset() { Recorded().calls.clear(); }
    const std::vector<GLCall>& Calls() const { return Recorded().calls; }
    // Number of recorded calls named `name`.
    size_t Count(const char* name) const {
        size_t n = 0;
        for (const GLCall& c : Recorded().calls)
            n += c.name == name;
        return n;
    }
    // The last call named `name`, or null.
    const GLCall* Last(const char* name) const {
        const std::vector<GLCall>& calls = Recorded().calls;
        // Searches from the end, so the newest match wins. The returned pointer points into the
        // log and can be invalidated by the next logged call.
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }
    // Gives mutable access even through a const object, so tests can queue errors or change
    // answers.
    RecordingState& State() const { return Recorded(); }

private:
    // Its lifetime bounds the time the recording table stays installed.
    GLCallsScope scope_;
};

}  // namespace test
}  // namespace KX
