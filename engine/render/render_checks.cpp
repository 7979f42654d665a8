/*
 * Implements the render checks: a draw-range test that runs in every build, OpenGL error-flag
 * reads after draws and at frame end that run only in checking builds, and one fault path.
 * DrawFits, AfterDraw and EndOfFrame each build a message naming the caller's file, line and
 * function, or the frame number. In checking builds they pass it to Fault, which calls the
 * installed handler or prints and exits. The handler and the two counters are static state shared
 * by all calls, and each environment switch is read once, at the first call that needs it.
 */
#include "engine/render/render_checks.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/render/gl_calls.h"
#include "engine/render/ral.h"

namespace KX {

namespace {

// Environment switches of the checking builds; each is on when it starts with '1'.
constexpr const char* kEachDrawVariable = "KX_GL_CHECK_EACH_DRAW";
constexpr const char* kSelfTestVariable = "KX_GL_CHECK_SELFTEST";

// Only the first character counts: "1" and "10" turn a switch on, while unset, empty or "0" leave
// it off.
bool Switch(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '1';
}

// The file name of a compiler-given source path.
const char* BaseName(const char* path) {
    // The macro-supplied path can be null; the message then shows "?" in its place.
    if (!path)
        return "?";
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Flushes before std::_Exit because _Exit skips static destructors and need not flush open
// streams, so the message could otherwise be lost.
void PrintAndExit(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    std::fflush(stderr);
    std::_Exit(RenderChecks::kFaultExitStatus);
}

}  // namespace

// Null means faults take the PrintAndExit path.
void (*RenderChecks::fault_handler)(const char*) = nullptr;
int RenderChecks::frames_checked = 0;
int RenderChecks::reports_printed = 0;

bool RenderChecks::Enabled() {
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

const char* RenderChecks::ErrorName(u32 code) {
    switch (code) {
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW:
        return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW:
        return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY";
    default:
        return "unknown error";
    }
}

void RenderChecks::SetFaultHandler(void (*handler)(const char*)) { fault_handler = handler; }

void RenderChecks::Fault(const char* message) {
    if (fault_handler)
        fault_handler(message);
    else
        PrintAndExit(message);
}

bool RenderChecks::DrawFits(int first, int count, int length, const char* file, int line,
                            const char* function) {
    const char* reason = nullptr;
    // The checks run in order and stop at the first failure, so a draw with both values negative
    // is reported for its first vertex.
    if (first < 0)
        reason = "the first vertex is negative";
    else if (count < 0)
        reason = "the count is negative";
    else if (length >= 0 && static_cast<long long>(first) + count > length)
        reason = "it runs past the vertices written";
    if (!reason)
        return true;
    char message[512];
    std::snprintf(message, sizeof message,
                  "render check: %s:%d (%s): draw of %d vertices from %d refused: %s (%d written)",
                  BaseName(file), line, function ? function : "?", count, first, reason, length);
    // An installed handler may return, so false is still returned and the caller still sends
    // nothing.
    if (Enabled()) {
        Fault(message);
    } else if (reports_printed < kMaxReports) {
        ++reports_printed;
        std::fprintf(stderr, "%s\n", message);
    }
    return false;
}

void RenderChecks::AfterDraw(const char* file, int line, const char* function) {
    // The static is set on the first call, so the environment is read once; changing it later has
    // no effect.
    static const bool each_draw = Enabled() && Switch(kEachDrawVariable);
    if (!each_draw)
        return;
    const u32 error = gl.GetError();
    if (error == GL_NO_ERROR)
        return;
    char message[512];
    std::snprintf(message, sizeof message, "render check: OpenGL error %s (0x%04x) after the draw at %s:%d (%s)",
                  ErrorName(error), static_cast<unsigned>(error), BaseName(file), line,
                  function ? function : "?");
    Fault(message);
}

void RenderChecks::EndOfFrame() {
    // Without a context, frames are not counted either, so the frame numbers only count frames
    // that had one.
    if (!Enabled() || !RAL::glContext)
        return;
    ++frames_checked;
    // The self-test draw is tied to frame 1, so it runs once per program run.
    static const bool self_test = Switch(kSelfTestVariable);
    if (self_test && frames_checked == 1)
        gl.DrawArrays(GL_TRIANGLES, 0, -1);  // deliberately invalid: GL_INVALID_VALUE
    const u32 error = gl.GetError();
    if (error == GL_NO_ERROR)
        return;
    char message[256];
    std::snprintf(message, sizeof message, "render check: OpenGL error %s (0x%04x) in frame %d",
                  ErrorName(error), static_cast<unsigned>(error), frames_checked);
    Fault(message);
}

}  // namespace KX
