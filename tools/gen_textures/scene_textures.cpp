// The textures of the match's scene. Their layouts follow how the scene
// maps them:
// - "playfield": the side walls and the rim. The side walls take the strips
//   left and right of u = 0.0929..0.9071 (u = 0 and 1 at the wall tops),
//   v 0.005..0.995 along them; the far wall the top rows. The floor between
//   is drawn by the game as coloured geometry: here it only carries the
//   floor's blue gradient, which the walls' bottom edges blend with. The rim
//   round the field is drawn flat in the colour of the top-left texel
//   (50, 60, 102), which the scene writes as a constant.
// - "sky": repeats in both directions; drawn once and again at twice the
//   frequency added on top.
// - "laser": the beam, u across it, v along it (30 world units per repeat).
// - "godlight": the shaft standing on the paddle, scrolled along v.
// - "ball_shadow": a soft round shadow, drawn in black at 40 %.
// - "white": a plain white texture for flat glows.
#include <algorithm>
#include <cmath>

#include "tools/gen_textures/textures.h"

namespace ZubrikTools {

namespace {

constexpr float kPi = 3.14159265358979f;

// The playfield's texture coordinates of the floor between the walls.
constexpr float kFloorU0 = 0.09289063f, kFloorU1 = 0.90710938f;
constexpr float kFloorV0 = 0.005f, kFloorV1 = 0.995f;

Image Playfield() {
    const int n = 512;
    Image img(n, n, Hex(0x10152B));
    const Colour steel_top = Hex(0x7D8DB8), steel_bottom = Hex(0x343E66);
    const float fu0 = kFloorU0 * n, fu1 = kFloorU1 * n, fv0 = kFloorV0 * n, fv1 = kFloorV1 * n;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            Colour c;
            if (px < fu0 || px > fu1) {
                // Side walls: steel panels, lighter at the top (u = 0 or 1),
                // with seams every two rows and a rivet per panel.
                const float t = px < fu0 ? px / fu0 : (n - px) / (n - fu1);
                c = Mix(steel_top, steel_bottom, t);
                const float row = (py - fv0) / ((fv1 - fv0) / 26.0f);
                const float seam = std::fabs(row / 2.0f - std::round(row / 2.0f)) * 2.0f;
                if (seam < 0.06f)
                    c = Scaled(c, 0.6f);
                else if (seam < 0.12f)
                    c = Scaled(c, 1.15f);
                const float rivet_y = (std::floor(row / 2.0f) * 2.0f + 1.0f) * ((fv1 - fv0) / 26.0f) + fv0;
                const float rivet_x = px < fu0 ? fu0 * 0.35f : n - (n - fu1) * 0.35f;
                const float d = CircleDistance(px, py, rivet_x, rivet_y, 2.2f);
                if (d < 0)
                    c = Mix(c, Hex(0xC8D4F0), Coverage(d) * (py < rivet_y ? 1.0f : 0.5f));
                c = Scaled(c, 0.94f + 0.12f * TileFbm(px / 16.0f, py / 16.0f, 32, 3, 7));
            } else if (py < fv0) {
                c = steel_bottom;  // the far wall's few rows
            } else {
                // Under the floor's geometry: its gradient from far to near.
                c = Mix(Hex(0x1B2450), Hex(0x0E1230), (py - fv0) / (fv1 - fv0));
            }
            c.a = 1;
            img.At(x, y) = c;
        }
    // The rim's texel (texture coordinate 0, 0) and its neighbours: a dark
    // steel, so the wide rim around the box frames the field without
    // outshining it.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            img.At(x, y) = Hex(0x323C66);
    return img;
}

Image Sky() {
    const int n = 256;
    Image img(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float nebula = TileFbm(x / 32.0f, y / 32.0f, 8, 5, 11);
            const float veil = TileFbm(x / 64.0f + 3.0f, y / 64.0f, 4, 4, 23);
            Colour c = Mix(Hex(0x060818), Hex(0x2A1050), SmoothStep(0.35f, 0.8f, nebula));
            c = Mix(c, Hex(0x0E4A6A), 0.6f * SmoothStep(0.45f, 0.85f, veil));
            c.a = 1;
            img.At(x, y) = c;
        }
    // Stars: a hashed scatter, drawn with wrap-around so the tile is seamless.
    for (int i = 0; i < 180; ++i) {
        const float sx = Hash01(i, 1, 41) * n, sy = Hash01(i, 2, 41) * n;
        const float size = 0.6f + 1.6f * Hash01(i, 3, 41) * Hash01(i, 4, 41);
        const Colour tint = Mix(Hex(0xFFFFFF), Hash01(i, 5, 41) < 0.5f ? Hex(0xA0C8FF) : Hex(0xFFE0A0), 0.4f);
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                const int px = (static_cast<int>(sx) + dx + n) % n, py = (static_cast<int>(sy) + dy + n) % n;
                const float fx = std::floor(sx) + dx + 0.5f - sx, fy = std::floor(sy) + dy + 0.5f - sy;
                const float glow = std::exp(-(fx * fx + fy * fy) / (size * size));
                img.Add(px, py, tint, glow);
            }
    }
    return img;
}

Image Laser() {
    const int w = 64, h = 256;
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = (x + 0.5f) / w * 2.0f - 1.0f;  // -1 .. 1 across
            const float v = (y + 0.5f) / h;
            const float pulse = 0.8f + 0.2f * std::sin(v * 2 * kPi * 8.0f) +
                                0.15f * (TileFbm(v * 16.0f, u * 0.5f + 7.0f, 16, 3, 5) - 0.5f);
            const float core = std::exp(-u * u / 0.012f);
            const float glow = std::exp(-u * u / 0.12f) * (1.0f - u * u);
            Colour c = Mix(Hex(0xFF3D2E), Hex(0xFFF6C8), core);
            c.a = Clamp01((0.75f * glow + core) * pulse);
            img.At(x, y) = c;
        }
    return img;
}

Image GodLight() {
    const int w = 64, h = 128;
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
            // Streaks that vary across the shaft and drift slowly along it.
            const float rays = TileFbm(u * 8.0f, v * 2.0f, 8, 3, 17);
            const float edge = SmoothStep(0.0f, 0.25f, u) * SmoothStep(0.0f, 0.25f, 1.0f - u);
            Colour c = Hex(0xFFFFFF);
            c.a = Clamp01(edge * (0.35f + 0.9f * SmoothStep(0.3f, 0.8f, rays)));
            img.At(x, y) = c;
        }
    return img;
}

Image BallShadow() {
    const int n = 64;
    Image img(n, n, Colour{0, 0, 0, 0});
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
            const float r2 = dx * dx + dy * dy;
            img.At(x, y) = Colour{0, 0, 0, r2 >= 1 ? 0.0f : std::exp(-r2 * 3.0f) * (1 - r2)};
        }
    return img;
}

// Particle sprites: white shapes whose alpha carries the form, so the
// effects colour them.
Image SparkSprite() {
    const int n = 32;
    Image img(n, n, Colour{1, 1, 1, 0});
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
            const float r2 = dx * dx + dy * dy;
            img.At(x, y) = Colour{1, 1, 1, r2 >= 1 ? 0.0f : std::pow(1 - r2, 3.0f)};
        }
    return img;
}

Image StarSprite() {
    const int n = 32;
    Image img(n, n, Colour{1, 1, 1, 0});
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float dx = std::fabs((x + 0.5f) / n * 2 - 1), dy = std::fabs((y + 0.5f) / n * 2 - 1);
            const float arms = std::exp(-dx * dy * 60.0f) * Clamp01(1 - std::max(dx, dy));
            const float centre = std::exp(-(dx * dx + dy * dy) * 12.0f);
            img.At(x, y) = Colour{1, 1, 1, Clamp01(arms + centre)};
        }
    return img;
}

Image PuffSprite() {
    const int n = 64;
    Image img(n, n, Colour{1, 1, 1, 0});
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float cloud = TileFbm(x / 8.0f, y / 8.0f, 8, 3, 29);
            img.At(x, y) = Colour{1, 1, 1, Clamp01((1 - SmoothStep(0.4f, 1.0f, r)) * (0.4f + 0.8f * cloud))};
        }
    return img;
}

Image ConfettiSprite() {
    Image img(16, 16, Colour{1, 1, 1, 0});
    img.FillRoundedBox(2, 4, 14, 12, 2, Hex(0xFFFFFF));
    return img;
}

}  // namespace

std::vector<NamedImage> SceneTextures() {
    std::vector<NamedImage> out;
    out.push_back({"gfx/playfield.png", Playfield()});
    out.push_back({"gfx/sky.png", Sky()});
    out.push_back({"gfx/laser.png", Laser()});
    out.push_back({"gfx/godlight.png", GodLight()});
    out.push_back({"gfx/ball_shadow.png", BallShadow()});
    out.push_back({"gfx/white.png", Image(4, 4, Hex(0xFFFFFF))});
    out.push_back({"gfx/particle_spark.png", SparkSprite()});
    out.push_back({"gfx/particle_star.png", StarSprite()});
    out.push_back({"gfx/particle_puff.png", PuffSprite()});
    out.push_back({"gfx/particle_confetti.png", ConfettiSprite()});
    return out;
}

}  // namespace ZubrikTools
