/*
 * Rasterises anti-aliased shapes into a float RGBA image for the texture generator. Most shapes
 * are given by signed distance functions (negative inside); polygons use a 4x4 supersampled
 * point-in-polygon test. In each case a per-pixel coverage goes to Blend, which composites the
 * non-premultiplied colour over what is there and ignores pixels outside the image. Tileable value
 * noise and its fractal sum come from a stateless integer hash, so the same inputs always give the
 * same texture, and Pixels() converts the result to packed 8-bit RGBA at the end.
 */
#include "tools/gen_textures/image.h"

#include <algorithm>

#include "tools/common/pixel_font.h"

namespace ZubrikTools {

// Takes 0xRRGGBB: red from bits 16 to 23, green from 8 to 15, blue from 0 to 7.
Colour Hex(u32 rgb, float a) {
    return Colour{((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, a};
}

Colour Mix(const Colour& x, const Colour& y, float t) {
    return Colour{x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// Darkens or brightens the colour and leaves alpha untouched.
Colour Scaled(const Colour& c, float f) {
    return Colour{c.r * f, c.g * f, c.b * f, c.a};
}

float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

float SmoothStep(float e0, float e1, float x) {
    const float t = Clamp01((x - e0) / (e1 - e0));
    // Hermite curve: 0 below e0, 1 above e1, with zero slope at both ends.
    return t * t * (3 - 2 * t);
}

// Signed distance to a box with rounded corners. Example: for the box 0..10 x 0..10 with radius 2,
// the centre (5, 5) gives qx = qy = -3, so the result is -3 - 2 = -5, five pixels inside.
float RoundedBoxDistance(float px, float py, float x0, float y0, float x1, float y1, float radius) {
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    const float hx = (x1 - x0) * 0.5f - radius, hy = (y1 - y0) * 0.5f - radius;
    const float qx = std::fabs(px - cx) - hx, qy = std::fabs(py - cy) - hy;
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float CircleDistance(float px, float py, float cx, float cy, float radius) {
    return std::sqrt((px - cx) * (px - cx) + (py - cy) * (py - cy)) - radius;
}

namespace {

u32 HashInt(u32 x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// C++ % keeps the sign of v, so this adds the period back: Wrap(-1, 8) is 7.
int Wrap(int v, int period) {
    const int m = v % period;
    return m < 0 ? m + period : m;
}

}  // namespace

// Mixes both coordinates and the seed into 32 bits and keeps the top 24, divided by 2^24, giving a
// value in [0, 1) fixed for each (x, y, seed).
float Hash01(int x, int y, u32 seed) {
    return (HashInt(static_cast<u32>(x) * 73856093u ^ HashInt(static_cast<u32>(y) * 19349663u ^ seed)) >> 8) /
           16777216.0f;
}

// Value noise: hashes at the four surrounding lattice points, blended with a smoothstep weight.
// The lattice indices are wrapped by `period`, so the noise at x and at x + period is the same and
// the texture tiles.
float TileNoise(float x, float y, int period, u32 seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = x - fx, ty = y - fy;
    const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    auto v = [&](int a, int b) { return Hash01(Wrap(a, period), Wrap(b, period), seed); };
    const float top = v(ix, iy) + (v(ix + 1, iy) - v(ix, iy)) * sx;
    const float bottom = v(ix, iy + 1) + (v(ix + 1, iy + 1) - v(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Each octave doubles both the coordinates and the period, so every octave repeats over the same
// span and the sum still tiles. Dividing by the total weight keeps the result in [0, 1); with 3
// octaves the weights 1, 0.5 and 0.25 add up to 1.75.
float TileFbm(float x, float y, int period, int octaves, u32 seed) {
    float sum = 0, weight = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
        // Each octave gets its own seed so the octaves do not line up.
        sum += weight * TileNoise(x, y, period, seed + 101u * o);
        total += weight;
        x *= 2;
        y *= 2;
        period *= 2;
        weight *= 0.5f;
    }
    return sum / total;
}

Image::Image(int width, int height, const Colour& fill)
    : w(width), h(height), px(static_cast<size_t>(width) * height, fill) {}

// Off-image coordinates are ignored here, which Text and Draw rely on for clipping.
void Image::Blend(int x, int y, const Colour& c, float cover) {
    if (x < 0 || y < 0 || x >= w || y >= h)
        return;
    const float a = Clamp01(c.a * cover);
    if (a <= 0)
        return;
    Colour& d = At(x, y);
    // Non-premultiplied "over": the colour is the weighted average of source and destination
    // divided by the new alpha. Example: 50% white over opaque black gives alpha 1 and r = 0.5;
    // over a transparent pixel the source colour is kept with alpha a.
    const float out_a = a + d.a * (1 - a);
    if (out_a <= 0)
        return;
    d.r = (c.r * a + d.r * d.a * (1 - a)) / out_a;
    d.g = (c.g * a + d.g * d.a * (1 - a)) / out_a;
    d.b = (c.b * a + d.b * d.a * (1 - a)) / out_a;
    d.a = out_a;
}

// Additive light: colour channels may go above 1 and are clamped only in Pixels(); alpha is
// clamped here.
void Image::Add(int x, int y, const Colour& c, float cover) {
    if (x < 0 || y < 0 || x >= w || y >= h)
        return;
    const float a = c.a * cover;
    Colour& d = At(x, y);
    d.r += c.r * a;
    d.g += c.g * a;
    d.b += c.b * a;
    d.a = Clamp01(d.a + a);
}

void Image::FillRoundedBox(float x0, float y0, float x1, float y1, float radius, const Colour& c) {
    FillRoundedBoxGradient(x0, y0, x1, y1, radius, c, c);
}

void Image::FillRoundedBoxGradient(float x0, float y0, float x1, float y1, float radius, const Colour& top,
                                   const Colour& bottom) {
    // The scan runs one pixel beyond the box so the anti-aliased edge is drawn, clamped to the
    // image.
    const int ya = std::max(0, static_cast<int>(y0) - 1), yb = std::min(h - 1, static_cast<int>(y1) + 1);
    const int xa = std::max(0, static_cast<int>(x0) - 1), xb = std::min(w - 1, static_cast<int>(x1) + 1);
    for (int y = ya; y <= yb; ++y) {
        // The gradient runs by row from top at y0 to bottom at y1; the height is taken as at least
        // 1 so a flat box does not divide by zero.
        const Colour c = Mix(top, bottom, Clamp01((y + 0.5f - y0) / std::max(1.0f, y1 - y0)));
        for (int x = xa; x <= xb; ++x)
            Blend(x, y, c, Coverage(RoundedBoxDistance(x + 0.5f, y + 0.5f, x0, y0, x1, y1, radius)));
    }
}

void Image::StrokeRoundedBox(float x0, float y0, float x1, float y1, float radius, float width, const Colour& c) {
    const int ya = std::max(0, static_cast<int>(y0) - 1), yb = std::min(h - 1, static_cast<int>(y1) + 1);
    const int xa = std::max(0, static_cast<int>(x0) - 1), xb = std::min(w - 1, static_cast<int>(x1) + 1);
    for (int y = ya; y <= yb; ++y)
        for (int x = xa; x <= xb; ++x) {
            const float d = RoundedBoxDistance(x + 0.5f, y + 0.5f, x0, y0, x1, y1, radius);
            // Coverage(d) keeps the inside of the outline and Coverage(-d - width) keeps only the
            // part within `width` of it, so their minimum is a band running along the inner edge.
            Blend(x, y, c, std::min(Coverage(d), Coverage(-d - width)));
        }
}

void Image::FillCircle(float cx, float cy, float radius, const Colour& c) {
    const int ya = std::max(0, static_cast<int>(cy - radius) - 1), yb = std::min(h - 1, static_cast<int>(cy + radius) + 1);
    const int xa = std::max(0, static_cast<int>(cx - radius) - 1), xb = std::min(w - 1, static_cast<int>(cx + radius) + 1);
    for (int y = ya; y <= yb; ++y)
        for (int x = xa; x <= xb; ++x)
            Blend(x, y, c, Coverage(CircleDistance(x + 0.5f, y + 0.5f, cx, cy, radius)));
}

void Image::StrokeCircle(float cx, float cy, float radius, float width, const Colour& c) {
    const int ya = std::max(0, static_cast<int>(cy - radius) - 1), yb = std::min(h - 1, static_cast<int>(cy + radius) + 1);
    const int xa = std::max(0, static_cast<int>(cx - radius) - 1), xb = std::min(w - 1, static_cast<int>(cx + radius) + 1);
    for (int y = ya; y <= yb; ++y)
        for (int x = xa; x <= xb; ++x) {
            const float d = CircleDistance(x + 0.5f, y + 0.5f, cx, cy, radius);
            Blend(x, y, c, std::min(Coverage(d), Coverage(-d - width)));
        }
}

void Image::FillPolygon(const std::vector<float>& xy, const Colour& c) {
    // A trailing odd coordinate is ignored, and fewer than three points draw nothing.
    const size_t n = xy.size() / 2;
    if (n < 3)
        return;
    float minx = xy[0], maxx = xy[0], miny = xy[1], maxy = xy[1];
    for (size_t i = 0; i < n; ++i) {
        minx = std::min(minx, xy[2 * i]);
        maxx = std::max(maxx, xy[2 * i]);
        miny = std::min(miny, xy[2 * i + 1]);
        maxy = std::max(maxy, xy[2 * i + 1]);
    }
    auto inside = [&](float px, float py) {
        bool in = false;
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
            // Even-odd crossing test; an edge with both ends on the same side of py is skipped, so
            // horizontal edges never reach the division.
            if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                in = !in;
        }
        return in;
    };
    for (int y = std::max(0, static_cast<int>(miny)); y <= std::min(h - 1, static_cast<int>(maxy)); ++y)
        for (int x = std::max(0, static_cast<int>(minx)); x <= std::min(w - 1, static_cast<int>(maxx)); ++x) {
            int hits = 0;
            // 16 samples per pixel, so coverage moves in steps of 1/16.
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    hits += inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4);
            Blend(x, y, c, hits / 16.0f);
        }
}

void Image::Line(float x0, float y0, float x1, float y1, float width, const Colour& c) {
    const float r = width * 0.5f;
    const int ya = std::max(0, static_cast<int>(std::min(y0, y1) - r) - 1);
    const int yb = std::min(h - 1, static_cast<int>(std::max(y0, y1) + r) + 1);
    const int xa = std::max(0, static_cast<int>(std::min(x0, x1) - r) - 1);
    const int xb = std::min(w - 1, static_cast<int>(std::max(x0, x1) + r) + 1);
    // len2 has a small floor so a zero-length line draws a dot of radius width / 2 instead of
    // dividing by zero.
    const float dx = x1 - x0, dy = y1 - y0, len2 = std::max(1e-6f, dx * dx + dy * dy);
    for (int y = ya; y <= yb; ++y)
        for (int x = xa; x <= xb; ++x) {
            const float px = x + 0.5f - x0, py = y + 0.5f - y0;
            // Clamping the projection to [0, 1] measures distance to the nearest point of the
            // segment, which rounds both ends.
            const float t = Clamp01((px * dx + py * dy) / len2);
            const float ex = px - t * dx, ey = py - t * dy;
            Blend(x, y, c, Coverage(std::sqrt(ex * ex + ey * ey) - r));
        }
}

void Image::Text(const std::string& text, int x, int y, int scale, const Colour& c) {
    int pen = x;
    for (char ch : text) {
        for (int gy = 0; gy < kGlyphHeight; ++gy)
            for (int gx = 0; gx < kGlyphWidth; ++gx)
                if (GlyphPixel(ch, gx, gy))
                    for (int sy = 0; sy < scale; ++sy)
                        for (int sx = 0; sx < scale; ++sx)
                            Blend(pen + gx * scale + sx, y + gy * scale + sy, c);
        // Each character advances 6 x scale pixels; any pixel that lands off the image is clipped
        // by Blend.
        pen += 6 * scale;
    }
}

int Image::TextWidth(const std::string& text, int scale) {
    // The trailing gap of the last character is not counted: "AB" at scale 2 gives (12 - 1) x 2 =
    // 22.
    return text.empty() ? 0 : (static_cast<int>(text.size()) * 6 - 1) * scale;
}

void Image::TextCentred(const std::string& text, int cx, int y, int scale, const Colour& c) {
    Text(text, cx - TextWidth(text, scale) / 2, y, scale, c);
}

// Composites with each source pixel's own alpha; whatever falls outside this image is clipped by
// Blend.
void Image::Draw(const Image& other, int x, int y) {
    for (int oy = 0; oy < other.h; ++oy)
        for (int ox = 0; ox < other.w; ++ox)
            Blend(x + ox, y + oy, other.At(ox, oy));
}

std::vector<u32> Image::Pixels() const {
    std::vector<u32> out(px.size());
    auto byte = [](float v) { return static_cast<u32>(Clamp01(v) * 255.0f + 0.5f); };
    for (size_t i = 0; i < px.size(); ++i) {
        const Colour& c = px[i];
        // Red goes in the lowest byte and alpha in the highest, the same order as Rgba in the
        // texture generator; channels are clamped and rounded to 0..255.
        out[i] = byte(c.r) | (byte(c.g) << 8) | (byte(c.b) << 16) | (byte(c.a) << 24);
    }
    return out;
}

}  // namespace ZubrikTools
