/*
 * Holds the display globals and the functions that fill and read them. ComputeDisplayMetrics
 * derives a DisplayMetrics value from the drawable, and ApplyDisplayMetrics copies it into the
 * globals. BeginFrame then turns the logical size into a centred viewport, sends it with
 * RAL::Viewport and keeps it for GetViewportSize, NormalizeTouchCoordinates and RestoreViewport.
 * Aspect-ratio choice steps through kAspectRatios over landscape entries only, or over portrait
 * entries only. Until ApplyDisplayMetrics runs, the globals keep their 1024 x 768 defaults.
 */
#include "engine/render/display_metrics.h"

#include <cmath>

#include "engine/render/ral.h"
#include "engine/render/render_checks.h"

namespace KX {

int window_width = 1024;
int window_height = 768;
float application_width = 1024.0f;
float application_height = 768.0f;
float square_pixel_adjust = 1.0f;
int screen_width = 1024;
int screen_height = 768;
int viewport[4] = {0, 0, 1024, 768};
float aspect_determine_width = 1024.0f;
float aspect_determine_height = 768.0f;
int application_design_orientation = 1;
int screen_largest_size = 1024;

namespace {

// Indexed by CommonAspectRatio. Each value is width divided by height, so landscape entries sit at
// even indices above 1 and portrait entries at odd indices below 1.
const float kAspectRatios[AspectRatio_Count] = {1.3333334f, 0.75f, 1.5f,       0.6666667f,
                                                1.7777778f, 0.5625f, 1.6f, 0.625f};

}  // namespace

DisplayMetrics ComputeDisplayMetrics(int width, int height, float pixel_aspect, int design_orientation) {
    if (width < 1)
        width = 1;
    if (height < 1)
        height = 1;
    if (pixel_aspect <= 0.0f)
        pixel_aspect = 1.0f;
    DisplayMetrics m;
    m.square_pixel_adjust = pixel_aspect;
    m.window_width = width;
    m.window_height = height;
    m.application_width = static_cast<float>(width);
    m.application_height = static_cast<float>(height);
    // k undoes the pixel aspect. With pixels twice as wide (pixel_aspect 2),
    // aspect_determine_width is half the drawable width, so the ratio is judged in square units.
    const float k = 1.0f / pixel_aspect;
    m.aspect_determine_width = static_cast<float>(width) * k;
    m.aspect_determine_height = static_cast<float>(height);

    // The largest rectangle of the closest common ratio inside the drawable.
    const float r = GetAspectRatioAsFloat(
        BestMatchingAspectRatio(m.aspect_determine_width, m.aspect_determine_height, design_orientation));
    // Example for 1280 x 1024 with square pixels in landscape: the ratio 1.25 is closest to 4:3.
    // Then 1024 * 1.3333334 is not below 1280, so application_height becomes 1280 / 1.3333334 =
    // 960, which gives 1280 x 960.
    if (static_cast<float>(height) * r < static_cast<float>(width))
        m.application_width = static_cast<float>(height) * r;
    else
        m.application_height = static_cast<float>(width) / r;
    // A portrait design fills the height, then everything is corrected for
    // the pixel aspect.
    if (design_orientation == 0 && m.application_height * k > static_cast<float>(height)) {
        const float s = pixel_aspect * static_cast<float>(height) / m.application_height;
        m.application_width *= s;
        m.application_height *= s;
    }
    m.application_width *= k;
    m.application_height *= k;
    // DetermineCommonScreenSize later classifies the screen from this larger side.
    m.screen_largest_size = width > height ? width : height;
    return m;
}

void ApplyDisplayMetrics(const DisplayMetrics& m) {
    window_width = m.window_width;
    window_height = m.window_height;
    application_width = m.application_width;
    application_height = m.application_height;
    square_pixel_adjust = m.square_pixel_adjust;
    aspect_determine_width = m.aspect_determine_width;
    aspect_determine_height = m.aspect_determine_height;
    screen_largest_size = m.screen_largest_size;
}

// Example with a view of (0, 0, 800, 600) and the rectangle (0, 0, 0.5, 0.5): left 0, right 400,
// bottom = round(600 - 300) = 300, top 600. That gives x 0, y 300, w 400, h 300, the top-left
// quarter in OpenGL's bottom-up coordinates.
ScissorRect NormalizedScissorRect(const int view[4], float x, float y, float w, float h) {
    const float vx = static_cast<float>(view[0]);
    const float vy = static_cast<float>(view[1]);
    const float vw = static_cast<float>(view[2]);
    const float vh = static_cast<float>(view[3]);
    // Window pixels of each edge, y turned to count from the bottom.
    const auto pixel = [](float v) { return static_cast<int>(std::floor(v + 0.5f)); };
    const int left = pixel(vx + x * vw);
    const int right = pixel(vx + (x + w) * vw);
    const int bottom = pixel(vy + vh - (y + h) * vh);
    const int top = pixel(vy + vh - y * vh);
    ScissorRect rect;
    rect.x = left;
    rect.y = bottom;
    rect.w = right - left;
    rect.h = top - bottom;
    return rect;
}

// Example for a 1024 x 768 window and logical size with no pixel correction. Aspect 1.0 gives w =
// h = 768 and x = 128, y = 0. Aspect 2.0 gives w 1536, which is wider than 1024, so w becomes
// 1024, h becomes 512 and y becomes 128.
void FrameViewport(double aspect, bool fill, int out[4]) {
    const int screen_w = static_cast<int>(application_width);
    const int screen_h = static_cast<int>(application_height);
    int x, y, w, h;
    if (fill) {
        // Only the width is scaled by square_pixel_adjust. The height is the logical height
        // unchanged, centred vertically in the window.
        x = static_cast<int>((window_width - square_pixel_adjust * application_width) * 0.5f);
        y = static_cast<int>((window_height - application_height) * 0.5f);
        w = static_cast<int>(square_pixel_adjust * application_width);
        h = screen_h;
    } else {
        if (aspect >= 0.0) {
            w = static_cast<int>(aspect * application_height);
            h = screen_h;
            if (application_width < w) {
                w = screen_w;
                h = static_cast<int>(application_width / aspect);
            }
            // Keeps a tiny aspect or a tiny logical size from producing a viewport of zero size,
            // which NormalizeTouchCoordinates would otherwise skip dividing by.
            if (w == 0)
                w = 1;
            if (h == 0)
                h = 1;
        } else {
            w = screen_w;
            h = screen_h;
        }
        // The pixel correction is applied after the aspect fit, so the fit happens in logical
        // units and only the sent width changes.
        w = static_cast<int>(square_pixel_adjust * w);
        x = (window_width - w) / 2;
        y = (window_height - h) / 2;
    }
    out[0] = x;
    out[1] = y;
    out[2] = w;
    out[3] = h;
}

// Reads the globals written by ApplyDisplayMetrics, so a size change reaches the screen only at
// the next BeginFrame; viewport keeps its value until then.
void BeginFrame(double aspect, bool fill) {
    screen_width = static_cast<int>(application_width);
    screen_height = static_cast<int>(application_height);
    FrameViewport(aspect, fill, viewport);
    RAL::Viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

void EndFrame() {
    RenderChecks::EndOfFrame();
    RAL::SwapBuffers();
}

void RestoreViewport() { RAL::Viewport(viewport[0], viewport[1], viewport[2], viewport[3]); }

void GetScreenSize(int& w, int& h) {
    w = screen_width;
    h = screen_height;
}

void GetViewportSize(int& w, int& h) {
    w = viewport[2];
    h = viewport[3];
}

void glsNormalizedScissor(float x, float y, float w, float h) { RAL::ScissorLogical(x, y, w, h); }

// A relative motion keeps its origin. Only an absolute point is first moved to the viewport's
// corner.
void NormalizeTouchCoordinates(float& x, float& y, bool relative) {
    if (!relative) {
        x -= static_cast<float>(viewport[0]);
        y -= static_cast<float>(viewport[1]);
    }
    if (viewport[2] != 0)
        x /= static_cast<float>(viewport[2]);
    if (viewport[3] != 0)
        y /= static_cast<float>(viewport[3]);
}

float GetAspectRatioAsFloat(int ratio) {
    return (ratio >= 0 && ratio < AspectRatio_Count) ? kAspectRatios[ratio] : kAspectRatios[0];
}

int DetermineCommonScreenSize() {
    if (screen_largest_size <= 480)
        return 0;
    if (screen_largest_size <= 800)
        return 1;
    if (screen_largest_size <= 1024)
        return 2;
    return 3;
}

int DetermineBestMatchingAspectRatio() {
    // With no logical height yet, it returns the first ratio of the design orientation without
    // dividing.
    if (application_height <= 0.0f)
        return application_design_orientation != 0 ? 0 : 1;
    return BestMatchingAspectRatio(aspect_determine_width, aspect_determine_height,
                                   application_design_orientation);
}

int BestMatchingAspectRatio(float width, float height, int design_orientation) {
    // Starting at 0 or 1 and stepping by 2 keeps the search inside one orientation. For 1920 x
    // 1200 in landscape, 1.6 matches AspectRatio_16_10 exactly.
    const int start = design_orientation != 0 ? 0 : 1;
    if (height <= 0.0f)
        return start;
    const float r = width / height;
    int best = start;
    float best_distance = 100000.0f;
    for (int ratio = start; ratio < AspectRatio_Count; ratio += 2) {
        const float d = std::fabs(r - kAspectRatios[ratio]);
        // The strict test keeps the earlier ratio on equal distances.
        if (d < best_distance) {
            best_distance = d;
            best = ratio;
        }
    }
    return best;
}

}  // namespace KX
