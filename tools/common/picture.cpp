/*
 * Reads PNG or JPEG files into float images and draws one image into a box of another. LoadPicture
 * decodes through the engine's decoders into a packed RGBA byte buffer and turns each byte into
 * [0, 1]; DrawFitted averages blocks of source pixels (or repeats single ones when growing) and
 * blends each result into the sheet, centred in the box.
 */
#include "tools/common/picture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/render/image_decode.h"

namespace ZubrikTools {

bool LoadPicture(const std::string& path, Image& out) {
    std::ifstream in(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing or unreadable file reads as empty, so it fails here before any decoder runs.
    if (data.empty())
        return false;
    std::vector<unsigned char> rgba;
    unsigned long w = 0, h = 0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data.data());
    // Only a lower-case ".jpg" suffix picks the JPEG decoder; every other name, ".jpeg" included,
    // goes to the PNG decoder. A non-zero result from either means failure and leaves out as it
    // was.
    const bool jpeg = path.size() > 4 && path.compare(path.size() - 4, 4, ".jpg") == 0;
    if ((jpeg ? KX::decodeJPG(rgba, w, h, bytes, data.size()) : KX::decodePNG(rgba, w, h, bytes, data.size())) != 0)
        return false;
    out = Image(static_cast<int>(w), static_cast<int>(h));
    for (unsigned long y = 0; y < h; ++y)
        for (unsigned long x = 0; x < w; ++x) {
            const unsigned char* p = &rgba[4 * (y * w + x)];
            out.At(static_cast<int>(x), static_cast<int>(y)) = Colour{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
        }
    return true;
}

void DrawFitted(Image& sheet, const Image& picture, int x, int y, int w, int h) {
    // Example: a 256 x 128 picture in a 128 x 128 box gives scale 0.5, a 128 x 64 drawing placed
    // at y + 32, and each target pixel averaging a 2 x 2 source block.
    const float scale = std::min(static_cast<float>(w) / picture.Width(), static_cast<float>(h) / picture.Height());
    const int dw = std::max(1, static_cast<int>(picture.Width() * scale)),
              dh = std::max(1, static_cast<int>(picture.Height() * scale));
    const int ox = x + (w - dw) / 2, oy = y + (h - dh) / 2;
    for (int ty = 0; ty < dh; ++ty)
        for (int tx = 0; tx < dw; ++tx) {
            const int sx0 = static_cast<int>(tx / scale), sy0 = static_cast<int>(ty / scale);
            // Each target pixel spans at least one source pixel, so a grown picture repeats pixels
            // instead of leaving holes.
            const int sx1 = std::max(sx0 + 1, static_cast<int>((tx + 1) / scale));
            const int sy1 = std::max(sy0 + 1, static_cast<int>((ty + 1) / scale));
            Colour sum{0, 0, 0, 0};
            int n = 0;
            for (int sy = sy0; sy < std::min(sy1, picture.Height()); ++sy)
                for (int sx = sx0; sx < std::min(sx1, picture.Width()); ++sx) {
                    const Colour& c = picture.At(sx, sy);
                    // Weighting colours by alpha keeps transparent pixels from tinting the
                    // average; dividing by sum.a below undoes the weighting, and sum.a / n is the
                    // block's mean alpha.
                    sum.r += c.r * c.a;
                    sum.g += c.g * c.a;
                    sum.b += c.b * c.a;
                    sum.a += c.a;
                    ++n;
                }
            if (n == 0 || sum.a <= 0)
                continue;
            sheet.Blend(ox + tx, oy + ty, Colour{sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / n});
        }
}

}  // namespace ZubrikTools
