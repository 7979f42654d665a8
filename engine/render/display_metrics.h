// Display metrics and the per-frame viewport of the engine.
//
// The globals below describe the window and the logical resolution the game
// is laid out for. They are computed in one place, ComputeDisplayMetrics (a
// pure function of the drawable size, its pixel aspect and the design
// orientation), and written by ApplyDisplayMetrics when the game manager's
// display set-up runs; BeginFrame derives `viewport` from them once per
// rendered state. All sizes are pixels unless noted; viewport rectangles have
// their origin at the bottom-left of the window, as OpenGL's.
//
// One viewport: `viewport` is the frame's viewport, the rectangle the layouts,
// the pointer and the scissor helpers measure in. RAL::Viewport only sends a
// rectangle to OpenGL (a split screen draws each half through it);
// RestoreViewport sends `viewport` again.
//
// One scissor rule: a rectangle in fractions of the viewport becomes window
// pixels by rounding each of its edges to the nearest pixel and taking the
// differences (NormalizedScissorRect), so rectangles that share an edge meet
// without a gap or an overlap. Main thread only.
#pragma once

namespace KX {

// Common aspect ratios. Even values are landscape, odd values portrait.
enum CommonAspectRatio {
    AspectRatio_4_3 = 0,
    AspectRatio_3_4 = 1,
    AspectRatio_3_2 = 2,
    AspectRatio_2_3 = 3,
    AspectRatio_16_9 = 4,
    AspectRatio_9_16 = 5,
    AspectRatio_16_10 = 6,
    AspectRatio_10_16 = 7,
    AspectRatio_Count = 8
};

extern int window_width;                  // drawable size of the window [1024]
extern int window_height;                 // [768]
extern float application_width;           // logical resolution [1024.0]
extern float application_height;          // [768.0]
extern float square_pixel_adjust;         // horizontal pixel-aspect correction [1.0]
extern int screen_width;                  // trunc(application_width), set by BeginFrame
extern int screen_height;                 // trunc(application_height), set by BeginFrame
extern int viewport[4];                   // the frame's viewport: x, y, w, h in window pixels
extern float aspect_determine_width;      // size the aspect-ratio class is chosen from [1024.0]
extern float aspect_determine_height;     // [768.0]
extern int application_design_orientation;  // 1 = landscape, 0 = portrait [1]
extern int screen_largest_size;           // larger window side [1024]

// The display metrics of one drawable size: the values ApplyDisplayMetrics
// writes into the globals of the same names.
struct DisplayMetrics {
    int window_width = 1;
    int window_height = 1;
    float application_width = 1.0f;
    float application_height = 1.0f;
    float square_pixel_adjust = 1.0f;
    float aspect_determine_width = 1.0f;
    float aspect_determine_height = 1.0f;
    int screen_largest_size = 1;
};

// The metrics of a `width` x `height` drawable whose pixels are
// `pixel_aspect` times as wide as high, for a design of
// `design_orientation` (1 landscape, 0 portrait). Sizes below 1 count as 1, a
// pixel aspect of 0 or below as 1. The logical resolution is the largest
// rectangle of the best matching common aspect ratio inside the drawable
// (a portrait design first scaled to fill the drawable's height), corrected
// for the pixel aspect. Pure: reads no global.
DisplayMetrics ComputeDisplayMetrics(int width, int height, float pixel_aspect, int design_orientation);
// Writes `metrics` into the globals above.
void ApplyDisplayMetrics(const DisplayMetrics& metrics);

// A scissor rectangle in window pixels (origin bottom-left).
struct ScissorRect {
    int x = 0, y = 0, w = 0, h = 0;
};
// The rectangle (x, y, w, h) given in fractions of `view` (x, y, w, h in
// window pixels), y measured from the top, in window pixels: each edge is
// rounded to the nearest pixel (halves up) and the size is the difference of
// its edges, so adjacent rectangles tile the view exactly. Pure.
ScissorRect NormalizedScissorRect(const int view[4], float x, float y, float w, float h);

// The viewport (x, y, w, h in window pixels, origin bottom-left) of a state
// drawn with aspect ratio `aspect` (negative: the whole logical size),
// centred in the window; `fill` uses the whole logical size regardless of
// `aspect`. Reads the globals above, writes only `out`.
void FrameViewport(double aspect, bool fill, int out[4]);
// Sets screen_width / screen_height, computes `viewport` (FrameViewport)
// and sends it with RAL::Viewport.
void BeginFrame(double aspect, bool fill);
// Checks the frame's OpenGL error flag in checking builds (RenderChecks::
// EndOfFrame: an error ends the run), then presents it (RAL::SwapBuffers).
void EndFrame();
// Sends `viewport` again (after a caller changed the OpenGL viewport).
void RestoreViewport();
// The logical screen size of the last BeginFrame.
void GetScreenSize(int& w, int& h);
// The size of `viewport`.
void GetViewportSize(int& w, int& h);
// Scissor rectangle in fractions of `viewport`, y measured from the top
// (NormalizedScissorRect): the same as RAL::ScissorLogical.
void glsNormalizedScissor(float x, float y, float w, float h);
// Window pixel coordinates to fractions of `viewport` (no flip of y). With
// `relative` the point is a motion and is only scaled. A viewport of zero
// size leaves the values unscaled.
void NormalizeTouchCoordinates(float& x, float& y, bool relative);
// The width / height ratio of `ratio` (CommonAspectRatio); 4:3 for unknown values.
float GetAspectRatioAsFloat(int ratio);
// Size class from screen_largest_size: 0 up to 480, 1 up to 800, 2 up to 1024, 3 above.
int DetermineCommonScreenSize();
// The landscape (or, for a portrait design, portrait) CommonAspectRatio
// closest to aspect_determine_width / aspect_determine_height; the first on
// ties. Before any display set-up (application_height 0) the first.
int DetermineBestMatchingAspectRatio();
// The same for a `width` x `height` area and `design_orientation`; the first
// ratio of the orientation when `height` is not positive. Pure.
int BestMatchingAspectRatio(float width, float height, int design_orientation);

}  // namespace KX
