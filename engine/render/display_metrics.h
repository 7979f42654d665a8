// Display metrics and the per-frame viewport of the engine.
//
// The globals below describe the window and the logical resolution the game
// is laid out for. The game manager's display set-up writes them; BeginFrame
// derives `viewport` from them once per rendered state. All sizes are pixels
// unless noted; viewport rectangles have their origin at the bottom-left of
// the window, as OpenGL's. Main thread only.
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
extern int viewport[4];                   // x, y, w, h in window pixels
extern float aspect_determine_width;      // size the aspect-ratio class is chosen from [1024.0]
extern float aspect_determine_height;     // [768.0]
extern int application_design_orientation;  // 1 = landscape, 0 = portrait [1]
extern int screen_largest_size;           // larger window side [1024]

// Computes `viewport` for a state drawn with aspect ratio `aspect` (negative:
// the whole logical size) and sends it with RAL::Viewport. `fill` uses the
// whole logical size centred in the window regardless of `aspect`.
void BeginFrame(double aspect, bool fill);
// Presents the frame (RAL::SwapBuffers).
void EndFrame();
// Sends `viewport` again (after a caller changed the OpenGL viewport).
void RestoreViewport();
// The logical screen size of the last BeginFrame.
void GetScreenSize(int& w, int& h);
// The size of `viewport`.
void GetViewportSize(int& w, int& h);
// Scissor rectangle in fractions of `viewport`, y measured from the top,
// truncated (no rounding).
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
// closest to aspect_determine_width / aspect_determine_height; the first on ties.
int DetermineBestMatchingAspectRatio();

}  // namespace KX
