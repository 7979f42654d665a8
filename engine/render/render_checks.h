// KX::RenderChecks — wrong OpenGL commands stop a checking run instead of
// drawing garbage.
//
// Design
//   Two checks catch a draw that reads vertices nobody wrote and any command
//   OpenGL rejects:
//   1. Draw ranges. A vertex list shows the layer its count of written
//      vertices (RAL::SetVertexCountSource, done by VertexList::Bind);
//      RAL::DrawArrays refuses, in every build, a draw
//      with a negative first vertex or count, or one that runs past that
//      length, and reports it with the caller's file, line and function.
//   2. OpenGL's error flag, read at the end of every frame (KX::EndFrame)
//      and, when the environment holds KX_GL_CHECK_EACH_DRAW=1, after every
//      draw as well, so that the message names the draw that failed.
//   Checking builds are the builds without NDEBUG (the debug builds the
//   tests and the end-to-end runs use). There a fault of either kind ends
//   the program at once with kFaultExitStatus after its message on stderr;
//   elsewhere the error flag is not read and a refused draw is only
//   reported (the first kMaxReports times).
//
//   KX_GL_CHECK_SELFTEST=1 in a checking build issues one invalid draw at
//   the end of the first frame, so a run proves that the check is live in
//   it (the end-to-end case gl-check does this with the real game).
//
// Main thread only (the thread of the OpenGL context).
#pragma once

#include "engine/foundation/types.h"

namespace KX {

class RenderChecks {
public:
    // Exit status of a run ended by a render fault (EX_SOFTWARE).
    static constexpr int kFaultExitStatus = 70;
    // Refused draws reported in a build that does not end the run on them.
    static constexpr int kMaxReports = 8;

    // True in checking builds (no NDEBUG).
    static bool Enabled();

    // Whether the draw of `count` vertices from `first` fits the bound
    // arrays (`length` vertices; negative = unknown, then only the signs are
    // checked). On a misfit it reports the caller (file, line, function) and,
    // in checking builds, ends the run; the caller must then send nothing.
    static bool DrawFits(int first, int count, int length, const char* file, int line,
                         const char* function);

    // After a draw: reads OpenGL's error flag when the per-draw mode is on
    // (checking builds with KX_GL_CHECK_EACH_DRAW=1) and ends the run on an
    // error, naming the caller.
    static void AfterDraw(const char* file, int line, const char* function);

    // At the end of a frame, before it is presented: reads OpenGL's error
    // flag (checking builds) and ends the run on an error, naming the error
    // and the frame (counted from 1). Needs a current context; does nothing
    // without one.
    static void EndOfFrame();

    // What a fault does with its message. The default prints it on stderr
    // and ends the process with kFaultExitStatus; a test may install its own
    // (null restores the default). The handler may return, in which case the
    // faulty draw is still refused.
    static void SetFaultHandler(void (*handler)(const char* message));

    // OpenGL's name of error `code` ("GL_INVALID_VALUE"); "unknown error"
    // for a code OpenGL does not define.
    static const char* ErrorName(u32 code);

private:
    static void Fault(const char* message);
    static void (*fault_handler)(const char* message);
    static int frames_checked;   // frames ended since the program started
    static int reports_printed;  // refused draws reported outside checking builds
};

}  // namespace KX
