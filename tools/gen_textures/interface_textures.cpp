// The pictures of the screens around the match: the logo, buttons, panels,
// frames, slider and check box parts, the HUD's plate and energy bar, the
// shutter between levels, menu icons, the level-select frames, the 54
// achievement medals and the program icon.
//
// The style: dark blue glassy panels with a light rim, warm gold for focus
// and rewards, and bevelled "voxel bricks" wherever the game shows itself
// (logo, icon, medal rims). Icons and frames are white or light, so layouts
// can tint them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/common/pixel_font.h"
#include "tools/gen_textures/textures.h"

namespace ZubrikTools {

namespace {

constexpr float kPi = 3.14159265358979f;

// A bevelled brick: light top and left edges, dark bottom and right ones.
void Brick(Image& img, float x0, float y0, float x1, float y1, const Colour& c) {
    const float bevel = std::max(1.0f, std::min(x1 - x0, y1 - y0) * 0.16f);
    img.FillRoundedBox(x0, y0, x1, y1, bevel * 0.6f, Scaled(c, 0.55f));
    img.FillRoundedBox(x0, y0, x1 - bevel, y1 - bevel, bevel * 0.6f, Mix(c, Hex(0xFFFFFF), 0.45f));
    img.FillRoundedBoxGradient(x0 + bevel, y0 + bevel, x1 - bevel, y1 - bevel, bevel * 0.3f, Mix(c, Hex(0xFFFFFF), 0.1f),
                               Scaled(c, 0.85f));
}

// Text drawn with the pixel font where every font pixel is a brick.
void BrickText(Image& img, const std::string& text, float x, float y, float cell,
               const std::vector<Colour>& colours) {
    float pen = x;
    int letter = 0;
    for (char ch : text) {
        if (ch == ' ') {
            pen += 4 * cell;
            continue;
        }
        const Colour& c = colours[letter++ % colours.size()];
        for (int gy = 0; gy < 7; ++gy)
            for (int gx = 0; gx < 5; ++gx)
                if (GlyphPixel(ch, gx, gy)) {
                    const Colour shade = Mix(c, Scaled(c, 0.7f), gy / 6.0f);
                    Brick(img, pen + gx * cell, y + gy * cell, pen + (gx + 1) * cell - 1, y + (gy + 1) * cell - 1, shade);
                }
        pen += 6 * cell;
    }
}

Image Logo() {
    const int w = 1024, h = 256;
    Image img(w, h);
    const std::string title = "ZUBRIK";
    const float cell = 26;
    const float width = (title.size() * 6 - 1) * cell;
    const float x = (w - width) / 2, y = 20;
    // A soft dark shadow under the lettering.
    for (size_t i = 0; i < title.size(); ++i)
        for (int gy = 0; gy < 7; ++gy)
            for (int gx = 0; gx < 5; ++gx)
                if (GlyphPixel(title[i], gx, gy)) {
                    const float px = x + (i * 6 + gx) * cell + 8, py = y + gy * cell + 10;
                    img.FillRoundedBox(px - 4, py - 4, px + cell + 4, py + cell + 4, 10, Colour{0.02f, 0.03f, 0.1f, 0.35f});
                }
    BrickText(img, title, x, y, cell,
              {Hex(0xFF5A4E), Hex(0xFFA24A), Hex(0xFFD84A), Hex(0x7CDB6A), Hex(0x4FC3F7), Hex(0xB388FF)});
    // A ball flying out of the "K" with a trail.
    const float bx = x + width + 10, by = y + 1.2f * cell;
    for (int t = 0; t < 6; ++t)
        img.FillCircle(bx - 26 - t * 16, by + 8 + t * 10, 10 - t * 1.2f, Colour{1, 1, 1, 0.35f - t * 0.05f});
    img.FillCircle(bx, by, 16, Hex(0xF4F8FF));
    img.FillCircle(bx - 5, by - 5, 6, Colour{1, 1, 1, 0.9f});
    return img;
}

Image Button(const Colour& top, const Colour& bottom, const Colour& rim, float glow) {
    const int w = 256, h = 64;
    Image img(w, h);
    if (glow > 0)
        for (int i = 6; i >= 1; --i)
            img.FillRoundedBox(6 - i, 6 - i, w - 6 + i, h - 6 + i, 14 + i, Colour{rim.r, rim.g, rim.b, glow * 0.08f});
    img.FillRoundedBoxGradient(6, 6, w - 6, h - 6, 14, top, bottom);
    img.FillRoundedBoxGradient(10, 9, w - 10, h / 2, 10, Colour{1, 1, 1, 0.22f}, Colour{1, 1, 1, 0.04f});
    img.StrokeRoundedBox(6, 6, w - 6, h - 6, 14, 2.5f, rim);
    return img;
}

Image Panel() {
    const int w = 512, h = 384;
    Image img(w, h);
    img.FillRoundedBox(4, 8, w - 2, h - 2, 26, Colour{0, 0, 0.05f, 0.45f});  // drop shadow
    img.FillRoundedBoxGradient(2, 2, w - 6, h - 8, 24, Hex(0x24306A, 0.92f), Hex(0x111836, 0.94f));
    img.StrokeRoundedBox(2, 2, w - 6, h - 8, 24, 3, Hex(0x8FA8FF, 0.9f));
    img.StrokeRoundedBox(8, 8, w - 12, h - 14, 19, 1, Hex(0x4A5CA8, 0.8f));
    // A header band.
    img.FillRoundedBoxGradient(12, 12, w - 16, 64, 16, Hex(0x3A4C9A, 0.9f), Hex(0x27346E, 0.6f));
    return img;
}

Image Frame(int w, int h, float radius, float width, const Colour& c, float glow) {
    Image img(w, h);
    for (int i = static_cast<int>(glow); i >= 1; --i)
        img.StrokeRoundedBox(glow - i, glow - i, w - glow + i, h - glow + i, radius + i, 2, Colour{c.r, c.g, c.b, 0.1f});
    img.StrokeRoundedBox(glow, glow, w - glow, h - glow, radius, width, c);
    return img;
}

Image SliderTrack() {
    Image img(256, 24);
    img.FillRoundedBoxGradient(2, 6, 254, 18, 6, Hex(0x0B1024), Hex(0x1C2550));
    img.StrokeRoundedBox(2, 6, 254, 18, 6, 1.5f, Hex(0x6F86D8));
    return img;
}

Image SliderKnob() {
    Image img(40, 40);
    img.FillCircle(20, 22, 16, Colour{0, 0, 0, 0.4f});
    img.FillCircle(20, 20, 16, Hex(0xFFC845));
    img.FillCircle(17, 16, 9, Colour{1, 1, 1, 0.35f});
    img.StrokeCircle(20, 20, 16, 2, Hex(0xFFF3C0));
    return img;
}

Image CheckBox(bool on) {
    Image img(48, 48);
    img.FillRoundedBoxGradient(4, 4, 44, 44, 9, Hex(0x1C2550), Hex(0x0B1024));
    img.StrokeRoundedBox(4, 4, 44, 44, 9, 2.5f, on ? Hex(0xFFC845) : Hex(0x6F86D8));
    if (on) {
        img.Line(13, 25, 21, 33, 6, Hex(0xFFC845));
        img.Line(21, 33, 36, 14, 6, Hex(0xFFC845));
    }
    return img;
}

// Menu and HUD icons, 64 x 64, white on transparent.
Image Icon(const std::string& kind) {
    Image img(64, 64);
    const Colour c = Hex(0xFFFFFF);
    if (kind == "play") {
        img.FillPolygon({20, 12, 52, 32, 20, 52}, c);
    } else if (kind == "two_players") {
        img.FillCircle(22, 20, 9, c);
        img.FillRoundedBox(8, 32, 36, 54, 10, c);
        img.FillCircle(44, 20, 9, Colour{1, 1, 1, 0.7f});
        img.FillRoundedBox(30, 32, 58, 54, 10, Colour{1, 1, 1, 0.7f});
    } else if (kind == "options") {
        for (int i = 0; i < 8; ++i) {
            const float a = i * kPi / 4;
            img.Line(32, 32, 32 + 24 * std::cos(a), 32 + 24 * std::sin(a), 10, c);
        }
        img.FillCircle(32, 32, 18, c);
        img.FillCircle(32, 32, 8, Colour{0, 0, 0, 0});
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (CircleDistance(x + 0.5f, y + 0.5f, 32, 32, 8) < 0)
                    img.At(x, y).a = 0;
    } else if (kind == "highscores") {
        img.FillPolygon({14, 10, 50, 10, 46, 34, 38, 40, 26, 40, 18, 34}, c);  // cup
        img.StrokeCircle(14, 20, 8, 4, c);
        img.StrokeCircle(50, 20, 8, 4, c);
        img.FillRoundedBox(28, 40, 36, 50, 1, c);
        img.FillRoundedBox(18, 50, 46, 56, 2, c);
    } else if (kind == "achievements") {
        img.FillPolygon({20, 6, 30, 6, 36, 24, 26, 24}, Colour{1, 1, 1, 0.7f});
        img.FillPolygon({44, 6, 34, 6, 28, 24, 38, 24}, Colour{1, 1, 1, 0.7f});
        img.FillCircle(32, 40, 17, c);
        img.StrokeCircle(32, 40, 11, 2.5f, Colour{0.4f, 0.4f, 0.4f, 0.6f});
    } else if (kind == "exit") {
        img.StrokeRoundedBox(10, 8, 40, 56, 4, 4, c);
        img.Line(28, 32, 56, 32, 6, c);
        img.FillPolygon({46, 20, 60, 32, 46, 44}, c);
    } else if (kind == "back") {
        img.Line(16, 32, 52, 32, 8, c);
        img.FillPolygon({6, 32, 26, 14, 26, 50}, c);
    } else if (kind == "sound") {
        img.FillPolygon({8, 24, 20, 24, 34, 10, 34, 54, 20, 40, 8, 40}, c);
        // Two sound waves: arcs right of the speaker.
        for (int y = 0; y < 64; ++y)
            for (int x = 38; x < 64; ++x)
                for (float radius : {10.0f, 20.0f}) {
                    const float d = std::fabs(CircleDistance(x + 0.5f, y + 0.5f, 34, 32, radius));
                    if (std::fabs(y + 0.5f - 32) < radius * 0.8f)
                        img.Blend(x, y, c, Coverage(d - 2.0f));
                }
    } else if (kind == "music") {
        img.FillCircle(18, 48, 9, c);
        img.FillCircle(46, 42, 9, c);
        img.Line(26, 48, 26, 12, 4, c);
        img.Line(54, 42, 54, 6, 4, c);
        img.Line(26, 14, 54, 8, 8, c);
    } else if (kind == "online") {
        img.StrokeCircle(32, 32, 24, 4, c);
        img.Line(8, 32, 56, 32, 3, c);
        img.Line(32, 8, 32, 56, 3, c);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const float dx = (x + 0.5f - 32) / 11.0f, dy = (y + 0.5f - 32) / 24.0f;
                const float d = std::fabs(std::sqrt(dx * dx + dy * dy) - 1) * 11.0f;
                if (d < 1.5f)
                    img.Blend(x, y, c, Coverage(d - 1.5f));
            }
    } else if (kind == "life") {
        img.FillCircle(22, 24, 13, Hex(0xFF5A6E));
        img.FillCircle(42, 24, 13, Hex(0xFF5A6E));
        img.FillPolygon({10, 30, 54, 30, 32, 56}, Hex(0xFF5A6E));
        img.FillCircle(19, 20, 5, Colour{1, 1, 1, 0.6f});
    } else if (kind == "energy") {
        img.FillPolygon({36, 4, 14, 36, 30, 36, 24, 60, 50, 26, 34, 26, 42, 4}, Hex(0xFFD84A));
    } else if (kind == "laser") {
        img.FillRoundedBox(26, 4, 38, 48, 6, Hex(0xFF6A4E));
        img.FillRoundedBox(29, 4, 35, 48, 3, Hex(0xFFF3C0));
        img.FillRoundedBox(12, 48, 52, 58, 4, Hex(0x4FC3F7));
    }
    return img;
}

Image EnergyBar(bool fill) {
    Image img(256, 24);
    if (fill) {
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 256; ++x) {
                const float t = x / 255.0f;
                Colour c = Mix(Hex(0xFF5A3C), Hex(0xFFE45A), t);
                c = Mix(c, Hex(0xFFFFFF), y < 8 ? 0.3f * (1 - y / 8.0f) : 0);
                const float edge = Coverage(RoundedBoxDistance(x + 0.5f, y + 0.5f, 3, 5, 253, 19, 6));
                img.Blend(x, y, c, edge);
            }
    } else {
        img.FillRoundedBoxGradient(1, 3, 255, 21, 8, Hex(0x0B1024, 0.9f), Hex(0x1C2550, 0.9f));
        img.StrokeRoundedBox(1, 3, 255, 21, 8, 1.5f, Hex(0x8FA8FF));
    }
    return img;
}

// The match's head-up display: a small glassy plate that layouts stretch
// around a read-out (nine parts, 20-pixel borders), darker and clearer
// than the menu panel so the field shows through.
Image HudPlate() {
    const int w = 128, h = 64;
    Image img(w, h);
    img.FillRoundedBox(2, 4, w - 1, h - 1, 14, Colour{0, 0, 0.04f, 0.35f});  // shadow
    img.FillRoundedBoxGradient(1, 1, w - 3, h - 4, 13, Hex(0x1E2A5E, 0.82f), Hex(0x0B1030, 0.86f));
    img.FillRoundedBoxGradient(4, 3, w - 6, 20, 9, Colour{1, 1, 1, 0.16f}, Colour{1, 1, 1, 0.0f});
    img.StrokeRoundedBox(1, 1, w - 3, h - 4, 13, 1.5f, Hex(0x8FA8FF, 0.85f));
    return img;
}

// The shutter that closes over the field between levels: a wall of
// bevelled slate bricks in running bond. The tile repeats seamlessly in
// both directions (256 x 128: four courses of 64 x 32 bricks).
Image ShutterBricks() {
    const int w = 256, h = 128, bw = 64, bh = 32;
    Image img(w, h, Hex(0x0A0E22));
    const Colour shades[4] = {Hex(0x33406E), Hex(0x2B3763), Hex(0x3A4878), Hex(0x2F3B69)};
    for (int row = 0; row < h / bh; ++row) {
        const int shift = (row & 1) ? bw / 2 : 0;
        for (int col = -1; col <= w / bw; ++col) {
            const float x0 = static_cast<float>(col * bw + shift);
            const Colour& c = shades[(row * 3 + col + 4) & 3];
            Image brick(bw, bh);
            Brick(brick, 1, 1, bw - 1, bh - 1, c);
            // Copied with wrap-around so the tile has no seam.
            for (int y = 0; y < bh; ++y)
                for (int x = 0; x < bw; ++x) {
                    const int tx = ((static_cast<int>(x0) + x) % w + w) % w;
                    img.Blend(tx, row * bh + y, brick.At(x, y));
                }
        }
    }
    return img;
}

// The shutter's bottom rail: a bright metal bar with a gold stripe
// (repeats horizontally).
Image ShutterRail() {
    const int w = 64, h = 32;
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Colour c = Mix(Hex(0xC8D2F0), Hex(0x3A4470), y / static_cast<float>(h - 1));
            if (y >= 12 && y < 16)
                c = Hex(0xFFC845);
            if (y < 2)
                c = Mix(c, Hex(0xFFFFFF), 0.6f);
            img.Blend(x, y, c);
        }
    return img;
}

// The frames around the level buttons of the level-select screen (a
// button is 100 x 54 layout units).
Image LevelFrame(bool selected) {
    return Frame(128, 72, 8, selected ? 4 : 2.5f, selected ? Hex(0xFFC845) : Hex(0x8FA8FF, 0.85f), selected ? 6 : 3);
}

// Achievement medals, 128 x 128: a coin with a bevelled rim of bricks, a
// ribbon behind, a symbol for the kind of achievement and a metal for its
// difficulty (bronze, silver, gold).
void MedalSymbol(Image& img, int id) {
    const Colour ink = Hex(0x3A2A10, 0.85f);
    auto number = [&](const std::string& text) {
        const int scale = text.size() > 2 ? 4 : 6;
        img.TextCentred(text, 64, 64 - 7 * scale / 2 + 4, scale, ink);
    };
    if (id < 30) {
        number(std::to_string(id + 1));
        return;
    }
    if (id < 34) {  // levels without losing a life: a heart with the count
        img.FillCircle(54, 56, 11, Hex(0xD8334A));
        img.FillCircle(74, 56, 11, Hex(0xD8334A));
        img.FillPolygon({44, 61, 84, 61, 64, 84}, Hex(0xD8334A));
        const char* counts[] = {"1", "5", "10", "ALL"};
        img.TextCentred(counts[id - 30], 64, 88, 2, ink);
        return;
    }
    if (id < 37) {  // every level on a difficulty: one, two or three stars
        const int stars = id - 33;
        for (int s = 0; s < stars; ++s) {
            const float cx = 64 + (s - (stars - 1) * 0.5f) * 24, cy = 62;
            std::vector<float> pts;
            for (int k = 0; k < 10; ++k) {
                const float r = k % 2 ? 5.0f : 12.0f, a = -kPi / 2 + k * kPi / 5;
                pts.push_back(cx + r * std::cos(a));
                pts.push_back(cy + r * std::sin(a));
            }
            img.FillPolygon(pts, ink);
        }
        const char* names[] = {"EASY", "NORMAL", "HARD"};
        img.TextCentred(names[id - 34], 64, 82, 2, ink);
        return;
    }
    if (id < 43) {  // no extra / no laser: the crossed-out thing and the count
        const bool extra = id < 40;
        if (extra) {
            img.FillRoundedBox(44, 44, 84, 66, 10, ink);
            img.TextCentred("E", 64, 48, 2, Hex(0xFFF3C0));
        } else {
            img.FillRoundedBox(59, 36, 69, 72, 4, ink);
        }
        img.Line(44, 76, 84, 34, 5, Hex(0xC0283C));
        const char* counts[] = {"1", "5", "ALL"};
        img.TextCentred(counts[(id - 37) % 3], 64, 82, 2, ink);
        return;
    }
    if (id < 47) {  // 50 extras of a kind
        const char letters[] = {'S', 'G', 'E', 'M'};
        const Colour colours[] = {Hex(0xFB8C00), Hex(0x43A047), Hex(0x1E88E5), Hex(0xD81B60)};
        img.FillRoundedBox(38, 42, 90, 70, 13, colours[id - 43]);
        img.TextCentred(std::string(1, letters[id - 43]), 64, 47, 3, Hex(0xFFFFFF));
        img.TextCentred("50", 64, 78, 2, ink);
        return;
    }
    if (id < 49) {  // bricks shot with the laser
        img.FillRoundedBox(60, 34, 68, 74, 3, Hex(0xE0402E));
        img.FillRoundedBox(62, 34, 66, 74, 2, Hex(0xFFF3C0));
        Brick(img, 44, 26, 84, 38, id == 47 ? Hex(0xE53935) : Hex(0x709070));
        img.TextCentred(id == 47 ? "1000" : "500", 64, 80, 2, ink);
        return;
    }
    if (id == 49) {  // every level left empty
        img.StrokeRoundedBox(42, 40, 86, 76, 6, 3, ink);
        img.TextCentred("0", 64, 48, 3, ink);
        return;
    }
    if (id == 50) {  // never burnt a hard brick: a shield
        img.FillPolygon({64, 34, 86, 42, 82, 66, 64, 82, 46, 66, 42, 42}, ink);
        Brick(img, 56, 48, 72, 60, Hex(0x709070));
        return;
    }
    // Duels: two paddles and a ball.
    img.FillRoundedBox(38, 72, 62, 78, 3, Hex(0x29B6F6));
    img.FillRoundedBox(66, 40, 90, 46, 3, Hex(0xAB47BC));
    img.FillCircle(64, 59, 5, Hex(0xFFFFFF));
    const char* labels[] = {"10", "10:9", "1"};
    img.TextCentred(labels[id - 51], 64, 86, 2, ink);
}

Image Medal(int id) {
    Image img(128, 128);
    // Metal by difficulty: bronze, silver or gold.
    int tier = 0;
    if (id < 30)
        tier = id < 10 ? 0 : (id < 20 ? 1 : 2);
    else if (id == 30 || id == 34 || id == 37 || id == 40 || id == 53)
        tier = 0;
    else if (id == 31 || id == 32 || id == 35 || id == 38 || id == 41 || (id >= 43 && id <= 46) || id == 51)
        tier = 1;
    else
        tier = 2;
    const Colour metals[3][2] = {{Hex(0xE8A46A), Hex(0x8C4E24)}, {Hex(0xF2F4F8), Hex(0x8A94A8)},
                                 {Hex(0xFFE27A), Hex(0xC0861C)}};
    const Colour ribbons[3] = {Hex(0xC0392B), Hex(0x2E6FD8), Hex(0x8E44AD)};
    // Ribbon tails.
    img.FillPolygon({34, 80, 54, 84, 46, 124, 38, 114, 28, 120}, Scaled(ribbons[tier], 0.8f));
    img.FillPolygon({94, 80, 74, 84, 82, 124, 90, 114, 100, 120}, Scaled(ribbons[tier], 0.8f));
    // The coin.
    img.FillCircle(64, 62, 52, Colour{0, 0, 0, 0.35f});
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const float d = CircleDistance(x + 0.5f, y + 0.5f, 64, 60, 50);
            if (d > 1)
                continue;
            const float t = Clamp01((y - 10) / 100.0f);
            Colour c = Mix(metals[tier][0], metals[tier][1], t);
            if (d > -8)  // the rim, lit from the top left
                c = Mix(c, (x + y < 120) ? Hex(0xFFFFFF) : Scaled(c, 0.6f), 0.35f);
            img.Blend(x, y, c, Coverage(d));
        }
    img.StrokeCircle(64, 60, 42, 2, Scaled(metals[tier][1], 0.9f));
    // A shine.
    img.FillCircle(46, 38, 14, Colour{1, 1, 1, 0.18f});
    MedalSymbol(img, id);
    return img;
}

// The program icon: bricks, a ball and a paddle on a dark rounded tile.
Image ProgramIcon(int size) {
    Image img(size, size);
    const float s = size / 256.0f;
    img.FillRoundedBoxGradient(8 * s, 8 * s, 248 * s, 248 * s, 48 * s, Hex(0x2A3A86), Hex(0x0E1430));
    img.StrokeRoundedBox(8 * s, 8 * s, 248 * s, 248 * s, 48 * s, std::max(1.0f, 5 * s), Hex(0x8FA8FF));
    const Colour rows[3] = {Hex(0xFF5A4E), Hex(0xFFD84A), Hex(0x4FC3F7)};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            if (r == 2 && c == 2)
                continue;  // the brick the ball just broke
            const float x0 = (36 + c * 48) * s, y0 = (44 + r * 30) * s;
            Brick(img, x0, y0, x0 + 44 * s, y0 + 26 * s, rows[r]);
        }
    img.FillCircle(150 * s, 160 * s, 15 * s, Hex(0xF4F8FF));
    img.FillCircle(145 * s, 155 * s, 5 * s, Colour{1, 1, 1, 1});
    Brick(img, 78 * s, 196 * s, 178 * s, 214 * s, Hex(0x29B6F6));
    return img;
}

}  // namespace

std::vector<NamedImage> InterfaceTextures() {
    std::vector<NamedImage> out;
    out.push_back({"gfx/ui/logo.png", Logo()});
    out.push_back({"gfx/ui/button.png", Button(Hex(0x3A5BD0), Hex(0x1C2C78), Hex(0x9FB4FF), 0)});
    out.push_back({"gfx/ui/button_focus.png", Button(Hex(0xFFB43C), Hex(0xC8641E), Hex(0xFFF0B0), 1)});
    out.push_back({"gfx/ui/button_disabled.png", Button(Hex(0x4A5068), Hex(0x2A2E40), Hex(0x70768C), 0)});
    out.push_back({"gfx/ui/panel.png", Panel()});
    out.push_back({"gfx/ui/frame.png", Frame(256, 256, 18, 3, Hex(0x8FA8FF), 4)});
    out.push_back({"gfx/ui/level_frame.png", LevelFrame(false)});
    out.push_back({"gfx/ui/level_frame_selected.png", LevelFrame(true)});
    out.push_back({"gfx/ui/slider_track.png", SliderTrack()});
    out.push_back({"gfx/ui/slider_knob.png", SliderKnob()});
    out.push_back({"gfx/ui/checkbox_off.png", CheckBox(false)});
    out.push_back({"gfx/ui/checkbox_on.png", CheckBox(true)});
    out.push_back({"gfx/ui/energy_bar.png", EnergyBar(false)});
    out.push_back({"gfx/ui/energy_fill.png", EnergyBar(true)});
    out.push_back({"gfx/ui/hud_plate.png", HudPlate()});
    out.push_back({"gfx/ui/shutter_bricks.png", ShutterBricks()});
    out.push_back({"gfx/ui/shutter_rail.png", ShutterRail()});
    for (const char* kind : {"play", "two_players", "options", "highscores", "achievements", "exit", "back", "sound",
                             "music", "online", "life", "energy", "laser"})
        out.push_back({std::string("gfx/ui/icon_") + kind + ".png", Icon(kind)});
    for (int id = 0; id < 54; ++id) {
        char name[32];
        std::snprintf(name, sizeof(name), "gfx/medals/medal_%02d.png", id);
        out.push_back({name, Medal(id)});
    }
    for (int size : {48, 128, 256})
        out.push_back({"icons/zubrik_" + std::to_string(size) + ".png", ProgramIcon(size)});
    return out;
}

}  // namespace ZubrikTools
