// Drawing helpers of the texture generator: a floating-point RGBA canvas
// with anti-aliased shapes, source-over blending, tileable noise and pixel
// font lettering. Every operation is plain arithmetic on the pixels, so the
// same calls give the same bytes on every run.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "engine/foundation/types.h"

namespace ZubrikTools {

using KX::u32;

struct Colour {
    float r = 0, g = 0, b = 0, a = 1;
};

// 0xRRGGBB with the given alpha.
Colour Hex(u32 rgb, float a = 1.0f);
Colour Mix(const Colour& x, const Colour& y, float t);
Colour Scaled(const Colour& c, float f);  // colour channels times f, alpha kept

float Clamp01(float v);
float SmoothStep(float e0, float e1, float x);

// Coverage of a pixel by a shape whose signed distance (negative inside) at
// the pixel centre is `d`: a one-pixel anti-aliased edge.
inline float Coverage(float d) {
    return Clamp01(0.5f - d);
}

float RoundedBoxDistance(float px, float py, float x0, float y0, float x1, float y1, float radius);
float CircleDistance(float px, float py, float cx, float cy, float radius);

// Value noise in [0, 1] that repeats every `period` units in x and y
// (period >= 1), from a fixed integer hash of the lattice and `seed`.
float TileNoise(float x, float y, int period, u32 seed);
// Sum of `octaves` octaves of TileNoise, each twice the frequency at half the
// weight, normalised to [0, 1].
float TileFbm(float x, float y, int period, int octaves, u32 seed);
// A pseudo-random number in [0, 1) for the integers (x, y, seed).
float Hash01(int x, int y, u32 seed);

class Image {
public:
    Image(int width, int height, const Colour& fill = Colour{0, 0, 0, 0});

    int Width() const { return w; }
    int Height() const { return h; }
    Colour& At(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
    const Colour& At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }

    // Source-over blending of `c` at (x, y) with extra coverage `cover`.
    void Blend(int x, int y, const Colour& c, float cover = 1.0f);
    // Adds `c` times its alpha and `cover` to the colour (a glow); alpha
    // grows the same way.
    void Add(int x, int y, const Colour& c, float cover = 1.0f);

    void FillRoundedBox(float x0, float y0, float x1, float y1, float radius, const Colour& c);
    // Rounded box filled with a vertical gradient from `top` to `bottom`.
    void FillRoundedBoxGradient(float x0, float y0, float x1, float y1, float radius, const Colour& top,
                                const Colour& bottom);
    // The outline of a rounded box, `width` pixels wide inside its edge.
    void StrokeRoundedBox(float x0, float y0, float x1, float y1, float radius, float width, const Colour& c);
    void FillCircle(float cx, float cy, float radius, const Colour& c);
    void StrokeCircle(float cx, float cy, float radius, float width, const Colour& c);
    // A filled polygon given by its corners (even-odd rule, 4x4 supersampled).
    void FillPolygon(const std::vector<float>& xy, const Colour& c);
    // A line segment `width` pixels wide with round ends.
    void Line(float x0, float y0, float x1, float y1, float width, const Colour& c);

    // Text in the 5 x 7 pixel font, each font pixel `scale` pixels square,
    // top-left corner at (x, y); characters advance 6 font pixels.
    void Text(const std::string& text, int x, int y, int scale, const Colour& c);
    // Width in pixels of Text(text, ..., scale).
    static int TextWidth(const std::string& text, int scale);
    // Text centred on x.
    void TextCentred(const std::string& text, int cx, int y, int scale, const Colour& c);

    // Copies `other` with source-over blending, its top-left corner at (x, y).
    void Draw(const Image& other, int x, int y);

    // The pixels as RGBA words (red in the lowest byte), rows from the top.
    std::vector<u32> Pixels() const;

private:
    int w, h;
    std::vector<Colour> px;
};

}  // namespace ZubrikTools
