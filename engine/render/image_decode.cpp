// PNG and JPEG decoding with libpng and libjpeg.
//
// Both libraries report fatal errors by calling an error handler that must
// not return; ours longjmp back to the point set with setjmp. To keep that
// well defined, the function that calls setjmp (Run*Decode) touches only
// state that lives outside its own frame (a context struct owned by the
// caller) and holds no automatic C++ objects with destructors, so the jump
// skips nothing that needs cleaning up. The library objects are destroyed by
// the caller after the jump or after a normal return.
#include "engine/render/image_decode.h"

#include <csetjmp>
#include <cstring>
#include <new>

#include <png.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <cstdio>
#include <jpeglib.h>

#include "engine/foundation/files.h"

namespace KX {

namespace {

// Rejects a zero side, a side over kMaxDecodedImageSide, or a pixel count over
// kMaxDecodedImagePixels. The side checks come first, so the product is at most 16384 x 16384 =
// 268,435,456 and cannot wrap. Example: 8192 x 4096 = 33,554,432, exactly the limit, is accepted;
// 8192 x 4097 is refused.
bool SizeAcceptable(unsigned long w, unsigned long h) {
    if (w == 0 || h == 0)
        return false;
    if (w > kMaxDecodedImageSide || h > kMaxDecodedImageSide)
        return false;
    return w * h <= kMaxDecodedImagePixels;
}

// ---------------------------------------------------------------- PNG

struct PngContext {
    // The whole file in memory; PngRead copies from it starting at offset.
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t offset = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    // The caller's output vector, filled in place so that a jump leaves nothing in RunPngDecode's
    // frame to destroy.
    std::vector<unsigned char>* pixels = nullptr;
    // One pointer per image row into *pixels, kept in the context rather than in RunPngDecode's
    // frame for the same reason.
    std::vector<png_bytep> rows;
    unsigned long width = 0;
    unsigned long height = 0;
    // Stays Corrupt on any jump back, because result is set only just before a normal return.
    int result = ImageDecode_Corrupt;
    jmp_buf jump;
};

// Must not return to libpng; jumps to the setjmp point in RunPngDecode through the context
// registered as the error pointer.
void PngError(png_structp png, png_const_charp) {
    PngContext* ctx = static_cast<PngContext*>(png_get_error_ptr(png));
    longjmp(ctx->jump, 1);
}

// Warnings are dropped so the decoder prints nothing.
void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep out, png_size_t length) {
    PngContext* ctx = static_cast<PngContext*>(png_get_io_ptr(png));
    // offset never exceeds size, so size - offset cannot wrap. A read past the end raises a libpng
    // error, which ends in PngError's jump.
    if (length > ctx->size - ctx->offset)
        png_error(png, "read past the end of the file");
    std::memcpy(out, ctx->data + ctx->offset, length);
    ctx->offset += length;
}

// Runs the decode; all state is in `ctx`. Returns with ctx->result set.
void RunPngDecode(PngContext* ctx) {
    if (setjmp(ctx->jump)) {
        // An error handler jumped here; ctx->result keeps the value it had.
        return;
    }
    png_set_read_fn(ctx->png, ctx, PngRead);
    png_read_info(ctx->png, ctx->info);

    png_uint_32 w = 0, h = 0;
    int bit_depth = 0, color_type = 0;
    png_get_IHDR(ctx->png, ctx->info, &w, &h, &bit_depth, &color_type, nullptr, nullptr, nullptr);
    // Checked before any transform or allocation, so an oversized header costs no pixel memory and
    // reports TooLarge.
    if (!SizeAcceptable(w, h)) {
        ctx->result = ImageDecode_TooLarge;
        return;
    }

    // Everything becomes 8-bit RGBA.
    if (color_type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(ctx->png);
    if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8)
        png_set_expand_gray_1_2_4_to_8(ctx->png);
    if (png_get_valid(ctx->png, ctx->info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(ctx->png);
    if (bit_depth == 16)
        png_set_strip_16(ctx->png);
    if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(ctx->png);
    // Adds an opaque alpha byte after RGB when the source has none, completing four 8-bit
    // channels.
    png_set_filler(ctx->png, 0xFF, PNG_FILLER_AFTER);
    // Makes png_read_image run every interlace pass, so each row comes out final.
    png_set_interlace_handling(ctx->png);
    png_read_update_info(ctx->png, ctx->info);
    // Compared after png_read_update_info, so the row size reflects the transforms above. Any
    // layout not brought to 4 bytes per pixel is refused instead of being read into rows too short
    // for it.
    if (png_get_rowbytes(ctx->png, ctx->info) != static_cast<png_size_t>(w) * 4u) {
        ctx->result = ImageDecode_Unsupported;
        return;
    }

    // Sized before the row pointers are taken, since resizing later could move the buffer and
    // leave the pointers dangling.
    ctx->pixels->assign(static_cast<size_t>(w) * h * 4u, 0);
    ctx->rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        ctx->rows[y] = ctx->pixels->data() + static_cast<size_t>(y) * w * 4u;
    png_read_image(ctx->png, ctx->rows.data());
    png_read_end(ctx->png, nullptr);
    ctx->width = w;
    ctx->height = h;
    ctx->result = ImageDecode_Ok;
}

// ---------------------------------------------------------------- JPEG

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

struct JpegContext {
    const unsigned char* data = nullptr;
    size_t size = 0;
    jpeg_decompress_struct cinfo{};  // zeroed: destroying it before creation is a no-op
    JpegError error;
    std::vector<unsigned char>* pixels = nullptr;
    std::vector<unsigned char> row;
    unsigned long width = 0;
    unsigned long height = 0;
    int result = ImageDecode_Corrupt;
};

// The cast works because mgr is JpegError's first member and cinfo->err points at it.
void JpegErrorExit(j_common_ptr cinfo) {
    JpegError* err = reinterpret_cast<JpegError*>(cinfo->err);
    longjmp(err->jump, 1);
}

// Silences libjpeg's messages.
void JpegOutputMessage(j_common_ptr) {}

void RunJpegDecode(JpegContext* ctx) {
    if (setjmp(ctx->error.jump))
        return;
    jpeg_create_decompress(&ctx->cinfo);
    jpeg_mem_src(&ctx->cinfo, const_cast<unsigned char*>(ctx->data), static_cast<unsigned long>(ctx->size));
    // A header that is not OK returns with result still Corrupt.
    if (jpeg_read_header(&ctx->cinfo, TRUE) != JPEG_HEADER_OK)
        return;
    if (!SizeAcceptable(ctx->cinfo.image_width, ctx->cinfo.image_height)) {
        ctx->result = ImageDecode_TooLarge;
        return;
    }
    // YCCK is also requested as CMYK so that libjpeg converts it. Every other space, grey
    // included, is requested as RGB, giving three components.
    const bool cmyk = ctx->cinfo.jpeg_color_space == JCS_CMYK || ctx->cinfo.jpeg_color_space == JCS_YCCK;
    ctx->cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&ctx->cinfo);

    const unsigned long w = ctx->cinfo.output_width;
    const unsigned long h = ctx->cinfo.output_height;
    const int comps = ctx->cinfo.output_components;
    // Checked again on the output dimensions, which follow the decode settings. Any component
    // count other than 3 or 4 is refused.
    if (!SizeAcceptable(w, h) || (comps != 3 && comps != 4)) {
        ctx->result = ImageDecode_Unsupported;
        return;
    }
    ctx->pixels->assign(static_cast<size_t>(w) * h * 4u, 0);
    ctx->row.assign(static_cast<size_t>(w) * comps, 0);
    // Adobe writes CMYK inverted (255 = no ink); that is what libjpeg hands on.
    const bool inverted = cmyk && ctx->cinfo.saw_Adobe_marker;
    // output_scanline counts the rows already read, so y is the row the next jpeg_read_scanlines
    // returns.
    while (ctx->cinfo.output_scanline < h) {
        const unsigned long y = ctx->cinfo.output_scanline;
        JSAMPROW row = ctx->row.data();
        // Zero rows ends the decode with result still Corrupt.
        if (jpeg_read_scanlines(&ctx->cinfo, &row, 1) != 1)
            return;
        unsigned char* out = ctx->pixels->data() + static_cast<size_t>(y) * w * 4u;
        const unsigned char* in = ctx->row.data();
        for (unsigned long x = 0; x < w; ++x, out += 4, in += comps) {
            if (comps == 3) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            } else {
                unsigned c = in[0], m = in[1], yl = in[2], k = in[3];
                // Flips plain CMYK to the same form as the inverted data, where 255 means no ink.
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    yl = 255 - yl;
                    k = 255 - k;
                }
                // Each colour is the no-ink value scaled by the black value. Example: c=255 and
                // k=128 give 255*128/255 = 128; k=0 gives 0 whatever c is.
                out[0] = static_cast<unsigned char>(c * k / 255);
                out[1] = static_cast<unsigned char>(m * k / 255);
                out[2] = static_cast<unsigned char>(yl * k / 255);
            }
            out[3] = 255;
        }
    }
    jpeg_finish_decompress(&ctx->cinfo);
    ctx->width = w;
    ctx->height = h;
    ctx->result = ImageDecode_Ok;
}

// Common exit of both decoders. On failure it empties pixels, releases the capacity and zeroes the
// sizes, so no partial image reaches the caller. On success it copies the sizes the decode
// recorded.
int Finish(int result, std::vector<unsigned char>& pixels, unsigned long& width, unsigned long& height,
           unsigned long w, unsigned long h) {
    if (result != ImageDecode_Ok) {
        pixels.clear();
        pixels.shrink_to_fit();
        width = height = 0;
        return result;
    }
    width = w;
    height = h;
    return ImageDecode_Ok;
}

}  // namespace

int decodePNG(std::vector<unsigned char>& pixels, unsigned long& width, unsigned long& height,
              const unsigned char* data, size_t size) {
    // Cleared first, so every early return below already meets the failure contract.
    pixels.clear();
    width = height = 0;
    if (!data || size == 0)
        return ImageDecode_BadArguments;
    // The 8-byte signature is tested before libpng is involved, so other formats get NotThisFormat
    // rather than Corrupt.
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return ImageDecode_NotThisFormat;

    PngContext ctx;
    ctx.data = data;
    ctx.size = size;
    ctx.pixels = &pixels;
    // &ctx becomes the error pointer PngError reads, so ctx must outlive every libpng call on this
    // struct.
    ctx.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, PngError, PngWarning);
    if (!ctx.png)
        return ImageDecode_Corrupt;
    ctx.info = png_create_info_struct(ctx.png);
    if (ctx.info)
        RunPngDecode(&ctx);
    // Runs after a normal return and after a jump alike; info is passed only when it was created.
    png_destroy_read_struct(&ctx.png, ctx.info ? &ctx.info : nullptr, nullptr);
    return Finish(ctx.result, pixels, width, height, ctx.width, ctx.height);
}

int decodeJPG(std::vector<unsigned char>& pixels, unsigned long& width, unsigned long& height,
              const unsigned char* data, size_t size) {
    pixels.clear();
    width = height = 0;
    if (!data || size == 0)
        return ImageDecode_BadArguments;
    // Anything shorter than three bytes, or not starting with FF D8 FF, is reported as not this
    // format.
    if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF)
        return ImageDecode_NotThisFormat;

    JpegContext ctx;
    ctx.data = data;
    ctx.size = size;
    ctx.pixels = &pixels;
    // Installed before RunJpegDecode calls jpeg_create_decompress, so errors during creation also
    // jump back.
    ctx.cinfo.err = jpeg_std_error(&ctx.error.mgr);
    ctx.error.mgr.error_exit = JpegErrorExit;
    ctx.error.mgr.output_message = JpegOutputMessage;
    RunJpegDecode(&ctx);
    jpeg_destroy_decompress(&ctx.cinfo);
    return Finish(ctx.result, pixels, width, height, ctx.width, ctx.height);
}

}  // namespace KX
