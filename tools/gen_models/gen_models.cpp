// zubrik-gen-models: writes the game's voxel models into RES_DIR/models/.
//
// Usage: zubrik-gen-models RES_DIR
//
// The models are built here from small text pictures and shape rules; their
// sizes follow from how the game draws them:
//   vxl_player, vxl_player2  5 x 1 x 2  one voxel is one world unit; the game
//                                       centres the paddle on x = 2.5, so its
//                                       five voxels span the paddle's reach
//   ball                     4 x 4 x 4  drawn at 1/4 and centred on (2, 2)
//   extra_*                  12 x 9 x 4 drawn at 1/6 and centred on x = 6
//   vxl_text1, vxl_text2     304 x 16   the title lettering, blitted into a
//                                       320 x 16 x 2 world at x = 16: the front
//                                       letters and, behind them, their outline
// Solid models are slab voxel files (.vox), stored in the file's own axis
// order so that the loader's reorientation turns them upright; its palette
// keeps 6 bits per channel. The lettering is one voxel deep and is stored as
// PNG images, which keep full colour.
//
// The output depends only on this code, so two runs give the same bytes.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/foundation/files.h"
#include "engine/render/image_encode.h"
#include "tools/common/pixel_font.h"

namespace {

using KX::u32;
namespace fs = std::filesystem;

u32 Rgb(int r, int g, int b) {
    auto c = [](int v) { return static_cast<u32>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    return c(r) | (c(g) << 8) | (c(b) << 16) | 0xFF000000u;
}

u32 Hex(u32 rgb) {
    return Rgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// `colour` with each channel multiplied by `f`.
u32 Shade(u32 colour, float f) {
    return Rgb(static_cast<int>((colour & 0xFF) * f + 0.5f), static_cast<int>(((colour >> 8) & 0xFF) * f + 0.5f),
               static_cast<int>(((colour >> 16) & 0xFF) * f + 0.5f));
}

// A dense box of voxels; 0 = empty, else an RGBA word with alpha 255.
struct Model {
    int sx, sy, sz;
    std::vector<u32> voxels;
    Model(int x, int y, int z) : sx(x), sy(y), sz(z), voxels(static_cast<size_t>(x) * y * z, 0) {}
    u32& At(int x, int y, int z) { return voxels[static_cast<size_t>(x) + sx * (y + static_cast<size_t>(sy) * z)]; }
    u32 Get(int x, int y, int z) const {
        if (x < 0 || y < 0 || z < 0 || x >= sx || y >= sy || z >= sz)
            return 0;
        return voxels[static_cast<size_t>(x) + sx * (y + static_cast<size_t>(sy) * z)];
    }
};

// Writes `model` as a slab voxel file. The loader turns a file of extents
// (d0, d1, d2) into a model of (d2, d0, d1) and moves file voxel (a, b, c) to
// (c, d0 - 1 - a, b), so the file holds d0 = sy, d1 = sz, d2 = sx and file
// voxel (a, b, c) is model voxel (c, sy - 1 - a, b).
bool WriteSlab(const Model& model, const fs::path& path) {
    const int d0 = model.sy, d1 = model.sz, d2 = model.sx;
    std::vector<unsigned char> file(12);
    auto put32 = [&](int offset, u32 v) {
        for (int i = 0; i < 4; ++i)
            file[offset + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    put32(0, d0);
    put32(4, d1);
    put32(8, d2);
    std::map<u32, int> index_of;  // 6-bit colour -> palette index
    std::vector<u32> palette;
    for (int c = 0; c < d2; ++c)
        for (int b = 0; b < d1; ++b)
            for (int a = 0; a < d0; ++a) {
                const u32 v = model.Get(c, model.sy - 1 - a, b);
                if (v == 0) {
                    file.push_back(255);
                    continue;
                }
                const u32 key = ((v & 0xFF) >> 2) | ((((v >> 8) & 0xFF) >> 2) << 8) | ((((v >> 16) & 0xFF) >> 2) << 16);
                auto found = index_of.find(key);
                if (found == index_of.end()) {
                    if (palette.size() == 255) {
                        std::fprintf(stderr, "%s: more than 255 colours\n", path.string().c_str());
                        return false;
                    }
                    found = index_of.emplace(key, static_cast<int>(palette.size())).first;
                    palette.push_back(key);
                }
                file.push_back(static_cast<unsigned char>(found->second));
            }
    for (int i = 0; i < 256; ++i) {
        const u32 key = i < static_cast<int>(palette.size()) ? palette[i] : 0;
        file.push_back(static_cast<unsigned char>(key & 0xFF));
        file.push_back(static_cast<unsigned char>((key >> 8) & 0xFF));
        file.push_back(static_cast<unsigned char>((key >> 16) & 0xFF));
    }
    return KX::SaveFile(path.string().c_str(), file.data(), static_cast<unsigned>(file.size()),
                        KX::PathID::AsIs);
}

// Writes layer z = 0 of `model` as a PNG model: image row 0 is the top
// (model y = sy - 1).
bool WritePngModel(const Model& model, const fs::path& path) {
    std::vector<u32> pixels(static_cast<size_t>(model.sx) * model.sy);
    for (int y = 0; y < model.sy; ++y)
        for (int x = 0; x < model.sx; ++x)
            pixels[static_cast<size_t>(model.sy - 1 - y) * model.sx + x] = model.Get(x, y, 0);
    return KX::SavePNG(path.string().c_str(), pixels.data(), model.sx, model.sy);
}

// Paddle: caps, body and a bright centre mark on the front layer; the back
// layer is the same, darker, so the edges read as depth.
Model Paddle(u32 cap, u32 body, u32 mark) {
    Model m(5, 1, 2);
    const u32 front[5] = {cap, body, mark, body, cap};
    for (int x = 0; x < 5; ++x) {
        m.At(x, 0, 1) = front[x];
        m.At(x, 0, 0) = Shade(front[x], 0.6f);
    }
    return m;
}

// Ball: a 4 x 4 x 4 block without its eight corners, lit from the upper
// left front.
Model Ball() {
    Model m(4, 4, 4);
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const bool corner = (x == 0 || x == 3) && (y == 0 || y == 3) && (z == 0 || z == 3);
                if (corner)
                    continue;
                const float light = 0.62f + 0.38f * ((3 - x) + y + z) / 9.0f;
                m.At(x, y, z) = Shade(Hex(0xF4F8FF), light);
            }
    return m;
}

// Falling extra: a capsule whose outline (12 x 9, top row first) tells the
// kind apart, in the kind's colour, with its letter standing out in white
// on the front.
Model Extra(const char* const outline[9], u32 colour, char letter) {
    Model m(12, 9, 4);
    for (int row = 0; row < 9; ++row)
        for (int x = 0; x < 12; ++x) {
            if (outline[row][x] != 'X')
                continue;
            const int y = 8 - row;
            // Lighter along the top, darker along the bottom: a rounded look.
            const float light = 0.7f + 0.3f * y / 8.0f + (row == 1 ? 0.12f : 0.0f);
            const bool edge = x == 0 || x == 11 || outline[row][x - 1] != 'X' || outline[row][x + 1] != 'X' ||
                              row == 0 || row == 8 || outline[row - 1][x] != 'X' || outline[row + 1][x] != 'X';
            for (int z = 0; z < 3; ++z) {
                if (edge && z == 2)
                    continue;  // rounds the front rim
                m.At(x, y, z) = Shade(colour, light * (z == 0 ? 0.7f : 1.0f));
            }
        }
    // The letter: 5 x 7 pixels over rows 1..7, one voxel in front of the body.
    for (int gy = 0; gy < ZubrikTools::kGlyphHeight; ++gy)
        for (int gx = 0; gx < ZubrikTools::kGlyphWidth; ++gx)
            if (ZubrikTools::GlyphPixel(letter, gx, gy)) {
                const int x = 4 + gx, y = 7 - gy;
                m.At(x, y, 3) = Hex(0xFFFFFF);
                m.At(x, y, 2) = Hex(0xE8E8E8);
            }
    return m;
}

const char* const kPill[9] = {
    "..XXXXXXXX..", ".XXXXXXXXXX.", "XXXXXXXXXXXX", "XXXXXXXXXXXX", "XXXXXXXXXXXX",
    "XXXXXXXXXXXX", "XXXXXXXXXXXX", ".XXXXXXXXXX.", "..XXXXXXXX..",
};
// Glue: a blob that drips.
const char* const kDrip[9] = {
    "..XXXXXXXX..", ".XXXXXXXXXX.", "XXXXXXXXXXXX", "XXXXXXXXXXXX", "XXXXXXXXXXXX",
    "XXXXXXXXXXXX", ".XXXXXXXXXX.", "..XX.XXX.XX.", "..X...X...X.",
};
// Extend: arrow heads at both ends.
const char* const kArrows[9] = {
    "...XXXXXX...", "..XXXXXXXX..", ".XXXXXXXXXX.", "XXXXXXXXXXXX", "XXXXXXXXXXXX",
    "XXXXXXXXXXXX", ".XXXXXXXXXX.", "..XXXXXXXX..", "...XXXXXX...",
};
// Multi-ball: three balls on top of the capsule.
const char* const kBumps[9] = {
    ".XX..XX..XX.", "XXXXXXXXXXXX", "XXXXXXXXXXXX", "XXXXXXXXXXXX", "XXXXXXXXXXXX",
    "XXXXXXXXXXXX", "XXXXXXXXXXXX", ".XXXXXXXXXX.", "..XXXXXXXX..",
};

// The title lettering: 5 x 7 glyphs drawn at twice their size, 2 voxels
// apart, rows 1..14 of a 16-voxel line. The front layer is filled with a
// warm gradient and a highlight on each stroke's top; the back layer holds
// the letters grown by one voxel in a dark colour, which shows as an
// outline around the front letters.
void Lettering(const char* text, Model& front, Model& back) {
    std::vector<std::vector<bool>> ink(16, std::vector<bool>(front.sx, false));
    int pen = 0;
    for (const char* c = text; *c; ++c) {
        if (*c == ' ') {
            pen += 6;
            continue;
        }
        for (int gy = 0; gy < ZubrikTools::kGlyphHeight; ++gy)
            for (int gx = 0; gx < ZubrikTools::kGlyphWidth; ++gx)
                if (ZubrikTools::GlyphPixel(*c, gx, gy))
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx) {
                            const int x = 1 + pen + 2 * gx + dx, y = 14 - 2 * gy - dy;
                            if (x < front.sx)
                                ink[y][x] = true;
                        }
        pen += 12;
    }
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < front.sx; ++x) {
            if (ink[y][x]) {
                const float t = (y - 1) / 13.0f;  // 0 bottom .. 1 top
                const int r = 255, g = static_cast<int>(70 + 170 * t), b = static_cast<int>(40 + 40 * t * t);
                const bool top = y == 15 || !ink[y + 1][x];
                front.At(x, y, 0) = top ? Rgb(255, 250, 200) : Rgb(r, g, b);
            }
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int yy = y + dy, xx = x + dx;
                    near = yy >= 0 && yy < 16 && xx >= 0 && xx < front.sx && ink[yy][xx];
                }
            if (near)
                back.At(x, y, 0) = ink[y][x] ? Rgb(150, 30, 40) : Rgb(60, 14, 70);
        }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zubrik-gen-models RES_DIR\n");
        return 1;
    }
    const fs::path dir = fs::path(argv[1]) / "models";
    fs::create_directories(dir);
    bool ok = true;
    ok &= WriteSlab(Paddle(Hex(0xFF7043), Hex(0x29B6F6), Hex(0xE1F5FE)), dir / "vxl_player.vox");
    ok &= WriteSlab(Paddle(Hex(0xFFCA28), Hex(0xAB47BC), Hex(0xF3E5F5)), dir / "vxl_player2.vox");
    ok &= WriteSlab(Ball(), dir / "ball.vox");
    ok &= WriteSlab(Extra(kPill, Hex(0xFB8C00), 'S'), dir / "extra_slowdown.vox");
    ok &= WriteSlab(Extra(kDrip, Hex(0x43A047), 'G'), dir / "extra_glue.vox");
    ok &= WriteSlab(Extra(kArrows, Hex(0x1E88E5), 'E'), dir / "extra_extend.vox");
    ok &= WriteSlab(Extra(kBumps, Hex(0xD81B60), 'M'), dir / "extra_multiball.vox");
    Model front(304, 16, 1), back(304, 16, 1);
    Lettering("ZUBRIK * BREAK THE VOXELS", front, back);
    ok &= WritePngModel(front, dir / "vxl_text1.png");
    ok &= WritePngModel(back, dir / "vxl_text2.png");
    if (!ok) {
        std::fprintf(stderr, "zubrik-gen-models: cannot write into %s\n", dir.string().c_str());
        return 1;
    }
    return 0;
}
