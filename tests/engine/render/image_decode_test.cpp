// PNG / JPEG decoding: colour layouts, the pixel byte order, and broken files.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/render/image_decode.h"
#include "engine/render/image_encode.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A small picture with distinct colours and alphas in every pixel.
std::vector<KX::u32> Pattern(KX::u32 w, KX::u32 h) {
    // One u32 per pixel with red in the lowest byte. Red comes from x, green from y, blue from x +
    // y, and alpha from both plus one, each masked to a byte, so pixel (1, 0) is 0x080B0025.
    std::vector<KX::u32> px(w * h);
    for (KX::u32 y = 0; y < h; ++y)
        for (KX::u32 x = 0; x < w; ++x)
            px[y * w + x] = (x * 37u & 0xFF) | ((y * 53u & 0xFF) << 8) | (((x + y) * 11u & 0xFF) << 16) |
                            (((x * 7u + y * 29u + 1u) & 0xFF) << 24);
    return px;
}

// Writes a PNG of any colour layout with libpng, from packed rows.
struct RawPng {
    int color_type;
    int bit_depth;
    KX::u32 width;
    KX::u32 height;
    // Each row is already packed at bit_depth, so eight 1-bit grey pixels share one byte;
    // WriteRawPng hands these bytes to libpng as they are.
    std::vector<Bytes> rows;
    std::vector<png_color> palette;
    Bytes trns;  // palette alphas
    bool gray_trns = false;
    unsigned gray_trns_value = 0;
};

// This is libpng's write callback. png_get_io_ptr returns the Bytes that WriteRawPng registered
// with png_set_write_fn, and each block libpng emits is appended there in order.
void AppendData(png_structp png, png_bytep data, png_size_t length) {
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

Bytes WriteRawPng(RawPng& img) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here; the structs are freed and an empty buffer is
    // returned along with the recorded failure.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng failed to write the fixture";
        return Bytes();
    }
    png_set_write_fn(png, &out, AppendData, nullptr);
    png_set_IHDR(png, info, img.width, img.height, img.bit_depth, img.color_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!img.palette.empty())
        png_set_PLTE(png, info, img.palette.data(), static_cast<int>(img.palette.size()));
    if (!img.trns.empty())
        png_set_tRNS(png, info, img.trns.data(), static_cast<int>(img.trns.size()), nullptr);
    png_color_16 gray{};
    if (img.gray_trns) {
        gray.gray = static_cast<png_uint_16>(img.gray_trns_value);
        png_set_tRNS(png, info, nullptr, 0, &gray);
    }
    std::vector<png_bytep> rows;
    for (auto& r : img.rows)
        rows.push_back(r.data());
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Copies the four bytes of pixel (x, y) into a u32 in host byte order, so on a little-endian host
// red lands in the lowest byte, as the packed expectations below assume.
KX::u32 PixelAt(const Bytes& rgba, KX::u32 w, KX::u32 x, KX::u32 y) {
    KX::u32 v;
    std::memcpy(&v, rgba.data() + (y * w + x) * 4, 4);
    return v;
}

TEST(ImageDecode, PngRoundTripKeepsEveryByteWithRedInTheLowestByte) {
    const KX::u32 w = 7, h = 5;
    std::vector<KX::u32> px = Pattern(w, h);
    px[0] = 0x80402010u;  // r 0x10, g 0x20, b 0x40, a 0x80
    Bytes file;
    ASSERT_TRUE(KX::encodePNG(file, px.data(), w, h));

    Bytes out;
    unsigned long dw = 0, dh = 0;
    ASSERT_EQ(KX::decodePNG(out, dw, dh, file.data(), file.size()), KX::ImageDecode_Ok);
    EXPECT_EQ(dw, w);
    EXPECT_EQ(dh, h);
    ASSERT_EQ(out.size(), w * h * 4u);
    EXPECT_EQ(out[0], 0x10);
    EXPECT_EQ(out[1], 0x20);
    EXPECT_EQ(out[2], 0x40);
    EXPECT_EQ(out[3], 0x80);
    // The whole buffer must equal the source words byte for byte, so each channel of each pixel
    // survives encode and decode.
    EXPECT_EQ(std::memcmp(out.data(), px.data(), out.size()), 0);
}

TEST(ImageDecode, PngColourLayoutsAllBecomeRgba) {
    struct Case {
        const char* name;
        RawPng image;
        KX::u32 expect_first;  // pixel (0, 0)
        KX::u32 expect_last;   // pixel (w-1, h-1)
    };
    std::vector<Case> cases;

    // Fields in order are type, depth, width 2, height 1, the index row {0, 1}, a red and a blue
    // palette entry, and their alphas 128 and 255. Pixel 0 is therefore red at alpha 0x80 and
    // pixel 1 is opaque blue.
    RawPng pal{PNG_COLOR_TYPE_PALETTE, 8, 2, 1, {{0, 1}}, {{255, 0, 0}, {0, 0, 255}}, {128, 255}};
    cases.push_back({"palette with tRNS", pal, 0x800000FFu, 0xFFFF0000u});

    // Grey 0x00 becomes opaque black and 0xFF opaque white, with the grey copied into all three
    // colour bytes.
    RawPng gray8{PNG_COLOR_TYPE_GRAY, 8, 2, 2, {{0x00, 0x40}, {0x80, 0xFF}}, {}, {}};
    cases.push_back({"grey 8 bit", gray8, 0xFF000000u, 0xFFFFFFFFu});

    // Only the first and last of the eight pixels have their bit set, and a set 1-bit sample
    // expands to full white.
    RawPng gray1{PNG_COLOR_TYPE_GRAY, 1, 8, 1, {{0x81}}, {}, {}};  // 1000 0001
    cases.push_back({"grey 1 bit", gray1, 0xFFFFFFFFu, 0xFFFFFFFFu});

    // The first sample equals the key 0x10, so it comes out grey 0x10 with alpha 0; the second,
    // 0x20, stays opaque.
    RawPng gray_key{PNG_COLOR_TYPE_GRAY, 8, 2, 1, {{0x10, 0x20}}, {}, {}, true, 0x10};
    cases.push_back({"grey with colour key", gray_key, 0x00101010u, 0xFF202020u});

    // 16-bit RGB: high bytes kept.
    RawPng rgb16{PNG_COLOR_TYPE_RGB, 16, 1, 1, {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}}, {}, {}};
    // Red 0x1234, green 0x5678 and blue 0x9ABC keep 0x12, 0x56 and 0x9A, packed with opaque alpha
    // as 0xFF9A5612.
    cases.push_back({"rgb 16 bit", rgb16, 0xFF9A5612u, 0xFF9A5612u});

    RawPng ga{PNG_COLOR_TYPE_GRAY_ALPHA, 8, 1, 1, {{0x33, 0x44}}, {}, {}};
    // Grey 0x33 fills red, green and blue, and the stored alpha 0x44 is kept.
    cases.push_back({"grey alpha", ga, 0x44333333u, 0x44333333u});

    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = WriteRawPng(c.image);
        Bytes out;
        unsigned long w = 0, h = 0;
        ASSERT_EQ(KX::decodePNG(out, w, h, file.data(), file.size()), KX::ImageDecode_Ok);
        ASSERT_EQ(w, c.image.width);
        ASSERT_EQ(h, c.image.height);
        EXPECT_EQ(PixelAt(out, w, 0, 0), c.expect_first);
        EXPECT_EQ(PixelAt(out, w, w - 1, h - 1), c.expect_last);
    }
}

TEST(ImageDecode, JpegBaselineAndProgressiveDecodeOpaqueColours) {
    const KX::u32 w = 32, h = 16;
    std::vector<KX::u32> px(w * h);
    for (KX::u32 y = 0; y < h; ++y)
        for (KX::u32 x = 0; x < w; ++x)
            px[y * w + x] = x < 16 ? 0x000000FFu : 0x00FF0000u;  // red left, blue right; alpha 0 is dropped
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        Bytes file;
        ASSERT_TRUE(KX::encodeJPG(file, px.data(), w, h, 95, progressive));
        Bytes out;
        unsigned long dw = 0, dh = 0;
        ASSERT_EQ(KX::decodeJPG(out, dw, dh, file.data(), file.size()), KX::ImageDecode_Ok);
        ASSERT_EQ(dw, w);
        ASSERT_EQ(dh, h);
        // Both samples sit on row 8, at least four pixels from the colour edge at x = 16. The
        // checks only ask for near-full and near-zero channels because JPEG is lossy.
        const KX::u32 left = PixelAt(out, w, 4, 8), right = PixelAt(out, w, 27, 8);
        EXPECT_EQ(left >> 24, 255u);
        EXPECT_GT(left & 0xFF, 230u);
        EXPECT_LT((left >> 16) & 0xFF, 25u);
        EXPECT_GT((right >> 16) & 0xFF, 230u);
        EXPECT_LT(right & 0xFF, 25u);
    }
}

TEST(ImageDecode, WrongInputIsRejectedWithTheMatchingCode) {
    const unsigned char text[] = "this is not an image at all";
    // Output and sizes start non-empty so the final checks show that a refusal clears them.
    Bytes out{1, 2, 3};
    unsigned long w = 9, h = 9;
    // A null buffer with a non-zero size, or a zero size with a real buffer, is an argument error;
    // readable text is a format mismatch for both decoders.
    EXPECT_EQ(KX::decodePNG(out, w, h, nullptr, 10), KX::ImageDecode_BadArguments);
    EXPECT_EQ(KX::decodeJPG(out, w, h, text, 0), KX::ImageDecode_BadArguments);
    EXPECT_EQ(KX::decodePNG(out, w, h, text, sizeof text), KX::ImageDecode_NotThisFormat);
    EXPECT_EQ(KX::decodeJPG(out, w, h, text, sizeof text), KX::ImageDecode_NotThisFormat);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(h, 0u);
}

// CRC of a PNG chunk (type and data), as the format defines it.
KX::u32 Crc32(const unsigned char* p, size_t n) {
    KX::u32 c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // This is a bitwise CRC-32 with the reflected polynomial 0xEDB88320. 0u - (c & 1u) is all
        // ones when the low bit is set and zero otherwise, so the polynomial is XORed in only
        // then.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

void PutBE(Bytes& b, KX::u32 v) {
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(static_cast<unsigned char>(v >> s));
}

TEST(ImageDecode, HugeDimensionsAreRefusedBeforeAllocating) {
    // Signature, an IHDR claiming 20000 x 20000 RGBA and an empty IDAT.
    Bytes file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes chunk = {'I', 'H', 'D', 'R'};
    PutBE(chunk, 20000);
    PutBE(chunk, 20000);
    // Bit depth 8 and colour type 6 (RGBA), followed by compression, filter and interlace methods,
    // all 0.
    chunk.insert(chunk.end(), {8, 6, 0, 0, 0});
    // The IHDR data is 13 bytes: two 4-byte sizes plus five single bytes. The length excludes the
    // type, while the CRC covers type and data, which is why chunk holds both.
    PutBE(file, 13);
    file.insert(file.end(), chunk.begin(), chunk.end());
    PutBE(file, Crc32(chunk.data(), chunk.size()));
    const unsigned char idat[] = {'I', 'D', 'A', 'T'};
    // A zero-length IDAT carries no pixel data, so only the header's sizes can lead to the
    // TooLarge result.
    PutBE(file, 0);
    file.insert(file.end(), idat, idat + 4);
    PutBE(file, Crc32(idat, 4));

    Bytes out;
    unsigned long w = 0, h = 0;
    // 20000 x 20000 RGBA would need 1.6 billion output bytes; the decoder must answer TooLarge and
    // leave out empty.
    EXPECT_EQ(KX::decodePNG(out, w, h, file.data(), file.size()), KX::ImageDecode_TooLarge);
    EXPECT_TRUE(out.empty());
}

// Every prefix and a set of damaged copies of a valid file: the decoder must
// stay inside its buffers (the sanitizer build checks that) and either fail
// cleanly or deliver a complete image.
void ExpectSafeOnDamage(const Bytes& good, bool png) {
    // A success must deliver exactly w * h * 4 bytes for a non-zero width; any failure must leave
    // out empty and the width zero.
    auto check = [&](const Bytes& file) {
        Bytes out;
        unsigned long w = 0, h = 0;
        const int r = png ? KX::decodePNG(out, w, h, file.data(), file.size())
                          : KX::decodeJPG(out, w, h, file.data(), file.size());
        if (r == KX::ImageDecode_Ok) {
            ASSERT_GT(w, 0u);
            ASSERT_EQ(out.size(), w * h * 4u);
        } else {
            ASSERT_TRUE(out.empty());
            ASSERT_EQ(w, 0u);
        }
    };
    // Tries every length from 1 to 64, then every seventh length (71, 78 and so on), up to at
    // least one byte short of the whole file.
    for (size_t n = 1; n < good.size(); n += (n < 64 ? 1 : 7)) {
        // A copy of exactly n bytes so reading past the end is visible to the sanitizer.
        check(Bytes(good.begin(), good.begin() + static_cast<long>(n)));
    }
    // Each copy XORs one byte with 0x5A, stepping every fifth byte from offset 8, so a PNG's
    // 8-byte signature stays intact.
    for (size_t pos = 8; pos < good.size(); pos += 5) {
        Bytes bad = good;
        bad[pos] ^= 0x5A;
        check(bad);
    }
    // Truncated inside the pixel data: PNG reports an error.
    if (png) {
        // The prefix loop accepts either outcome, but a PNG cut at two thirds of its length must
        // fail.
        Bytes cut(good.begin(), good.begin() + static_cast<long>(good.size() * 2 / 3));
        Bytes out;
        unsigned long w = 0, h = 0;
        EXPECT_NE(KX::decodePNG(out, w, h, cut.data(), cut.size()), KX::ImageDecode_Ok);
    }
}

TEST(ImageDecode, BrokenFilesFailWithoutLeavingTheirBuffers) {
    const KX::u32 w = 24, h = 24;
    std::vector<KX::u32> px = Pattern(w, h);
    Bytes png_file, jpg_file, prog_file;
    ASSERT_TRUE(KX::encodePNG(png_file, px.data(), w, h));
    ASSERT_TRUE(KX::encodeJPG(jpg_file, px.data(), w, h, 80));
    ASSERT_TRUE(KX::encodeJPG(prog_file, px.data(), w, h, 80, true));
    {
        SCOPED_TRACE("png");
        ExpectSafeOnDamage(png_file, true);
    }
    {
        SCOPED_TRACE("jpeg");
        ExpectSafeOnDamage(jpg_file, false);
    }
    {
        SCOPED_TRACE("progressive jpeg");
        ExpectSafeOnDamage(prog_file, false);
    }
}

}  // namespace
