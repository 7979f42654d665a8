// zubrik-gen-textures: writes the textures of the resource folder.
//
// Usage: zubrik-gen-textures RES_DIR
// Writes the game's pictures (textures.h lists the groups, each file says how
// it is drawn) and two samples for the viewer: RES_DIR/gfx/sample_bricks.png (300 x 200, a wall of bevelled bricks
// with rounded, anti-aliased transparent corners: a picture whose size is not
// a power of two and which has real alpha) and RES_DIR/gfx/sample_sky.jpg
// (320 x 240, an opaque gradient). The pictures are computed, so the files are
// the same on every run. The build runs it on its copy of res/.
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/files.h"
#include "engine/render/image_encode.h"
#include "tools/gen_textures/textures.h"

namespace {

using KX::u32;

u32 Rgba(int r, int g, int b, int a) {
    auto c = [](int v) { return static_cast<u32>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    return c(r) | (c(g) << 8) | (c(b) << 16) | (c(a) << 24);
}

// Coverage (0..1) of pixel (x, y) by a w x h rectangle with corner radius r.
float RoundedCoverage(int x, int y, int w, int h, float r) {
    const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
    const float cx = px < r ? r : (px > w - r ? w - r : px);
    const float cy = py < r ? r : (py > h - r ? h - r : py);
    const float d = std::sqrt((px - cx) * (px - cx) + (py - cy) * (py - cy));
    const float cover = r + 0.5f - d;
    return cover < 0 ? 0 : (cover > 1 ? 1 : cover);
}

std::vector<u32> Bricks(int w, int h) {
    std::vector<u32> px(static_cast<size_t>(w) * h);
    const int brick_h = 40, brick_w = 75, mortar = 4;
    static const int shades[4][3] = {{214, 92, 52}, {190, 70, 40}, {232, 128, 60}, {170, 60, 50}};
    for (int y = 0; y < h; ++y) {
        const int row = y / brick_h;
        const int offset = (row % 2) ? brick_w / 2 : 0;
        for (int x = 0; x < w; ++x) {
            const int bx = (x + offset) % brick_w, by = y % brick_h;
            const int column = (x + offset) / brick_w;
            int r, g, b;
            if (bx < mortar || by < mortar) {
                r = g = b = 70;  // mortar
            } else {
                const int* s = shades[(row * 3 + column) % 4];
                r = s[0];
                g = s[1];
                b = s[2];
                // Bevel: light top and left edges, dark bottom and right.
                if (by < mortar + 4 || bx < mortar + 4) {
                    r += 40;
                    g += 40;
                    b += 30;
                } else if (by >= brick_h - 4 || bx >= brick_w - 4) {
                    r -= 50;
                    g -= 30;
                    b -= 20;
                }
            }
            const float cover = RoundedCoverage(x, y, w, h, 28.0f);
            px[static_cast<size_t>(y) * w + x] = Rgba(r, g, b, static_cast<int>(cover * 255.0f + 0.5f));
        }
    }
    return px;
}

std::vector<u32> Sky(int w, int h) {
    std::vector<u32> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float t = static_cast<float>(y) / (h - 1);
            int r = static_cast<int>(40 + 215 * t), g = static_cast<int>(60 + 120 * t), b = static_cast<int>(160 - 90 * t);
            const float dx = x - w * 0.7f, dy = y - h * 0.65f;
            if (dx * dx + dy * dy < 40.0f * 40.0f) {  // the sun
                r = 255;
                g = 230;
                b = 120;
            }
            px[static_cast<size_t>(y) * w + x] = Rgba(r, g, b, 255);
        }
    return px;
}

bool Save(const std::string& path, const std::vector<unsigned char>& file) {
    if (!KX::SaveFile(path.c_str(), file.data(), static_cast<unsigned>(file.size()), KX::PathID::AsIs)) {
        std::fprintf(stderr, "zubrik-gen-textures: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zubrik-gen-textures RES_DIR\n");
        return 1;
    }
    const std::string dir = argv[1];
    std::vector<unsigned char> file;

    const std::vector<u32> bricks = Bricks(300, 200);
    if (!KX::encodePNG(file, bricks.data(), 300, 200) || !Save(dir + "/gfx/sample_bricks.png", file))
        return 1;
    const std::vector<u32> sky = Sky(320, 240);
    if (!KX::encodeJPG(file, sky.data(), 320, 240, 85) || !Save(dir + "/gfx/sample_sky.jpg", file))
        return 1;
    std::vector<ZubrikTools::NamedImage> images = ZubrikTools::SceneTextures();
    for (ZubrikTools::NamedImage& named : ZubrikTools::InterfaceTextures())
        images.push_back(std::move(named));
    for (const ZubrikTools::NamedImage& named : images) {
        const std::vector<u32> pixels = named.image.Pixels();
        if (!KX::encodePNG(file, pixels.data(), named.image.Width(), named.image.Height()) ||
            !Save(dir + "/" + named.file, file))
            return 1;
    }
    return 0;
}
