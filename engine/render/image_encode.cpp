// PNG and JPEG encoding with libpng and libjpeg.
//
// As in the decoders, the function that calls setjmp works only on a context
// owned by its caller, so a library error jumping back skips no destructor
// and leaves no automatic object of that frame in an unknown state.
#include "engine/render/image_encode.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <png.h>

#include "engine/foundation/files.h"

namespace KX {

namespace {

// Everything RunPngEncode touches, owned by encodePNG so that a longjmp skips no destructor. ok
// becomes true only as the last step of a finished encode.
struct PngWriteContext {
    std::vector<unsigned char>* file = nullptr;
    const u32* pixels = nullptr;
    u32 width = 0;
    u32 height = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_bytep> rows;
    bool ok = false;
    jmp_buf jump;
};

// Jumps back to RunPngEncode's setjmp, leaving ok false.
void PngWriteError(png_structp png, png_const_charp) {
    PngWriteContext* ctx = static_cast<PngWriteContext*>(png_get_error_ptr(png));
    longjmp(ctx->jump, 1);
}

void PngWriteWarning(png_structp, png_const_charp) {}

// Appends each chunk libpng emits to the caller's vector, so file grows as compression proceeds.
void PngWriteData(png_structp png, png_bytep data, png_size_t length) {
    PngWriteContext* ctx = static_cast<PngWriteContext*>(png_get_io_ptr(png));
    ctx->file->insert(ctx->file->end(), data, data + length);
}

// Nothing to flush, because output goes straight into the vector.
void PngFlush(png_structp) {}

void RunPngEncode(PngWriteContext* ctx) {
    if (setjmp(ctx->jump))
        return;
    png_set_write_fn(ctx->png, ctx, PngWriteData, PngFlush);
    png_set_IHDR(ctx->png, ctx->info, ctx->width, ctx->height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    ctx->rows.resize(ctx->height);
    for (u32 y = 0; y < ctx->height; ++y)
        ctx->rows[y] = reinterpret_cast<png_bytep>(const_cast<u32*>(ctx->pixels + static_cast<size_t>(y) * ctx->width));
    png_set_rows(ctx->png, ctx->info, ctx->rows.data());
    // Writes the header, all rows and the end in a single call, with no transform applied.
    png_write_png(ctx->png, ctx->info, PNG_TRANSFORM_IDENTITY, nullptr);
    ctx->ok = true;
}

struct JpegWriteError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

struct JpegWriteContext {
    jpeg_compress_struct cinfo{};  // zeroed: destroying it before creation is a no-op
    JpegWriteError error;
    const u32* pixels = nullptr;
    u32 width = 0;
    u32 height = 0;
    int quality = 90;
    bool progressive = false;
    unsigned char* out = nullptr;  // malloc'ed by libjpeg
    unsigned long out_size = 0;
    std::vector<unsigned char> row;
    bool ok = false;
};

// mgr is JpegWriteError's first member, so cinfo->err also addresses the jump buffer.
void JpegWriteErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegWriteError*>(cinfo->err)->jump, 1); }

void JpegWriteMessage(j_common_ptr) {}

void RunJpegEncode(JpegWriteContext* ctx) {
    if (setjmp(ctx->error.jump))
        return;
    jpeg_create_compress(&ctx->cinfo);
    // libjpeg allocates out and grows it as needed; encodeJPG copies the result and frees it.
    jpeg_mem_dest(&ctx->cinfo, &ctx->out, &ctx->out_size);
    ctx->cinfo.image_width = ctx->width;
    ctx->cinfo.image_height = ctx->height;
    ctx->cinfo.input_components = 3;
    ctx->cinfo.in_color_space = JCS_RGB;
    // Must follow in_color_space, since the defaults depend on it, and must precede the quality
    // and progression calls, which override those defaults.
    jpeg_set_defaults(&ctx->cinfo);
    jpeg_set_quality(&ctx->cinfo, ctx->quality, TRUE);
    if (ctx->progressive)
        jpeg_simple_progression(&ctx->cinfo);
    jpeg_start_compress(&ctx->cinfo, TRUE);
    ctx->row.resize(static_cast<size_t>(ctx->width) * 3u);
    // next_scanline advances by one with each jpeg_write_scanlines call.
    while (ctx->cinfo.next_scanline < ctx->height) {
        const u32* in = ctx->pixels + static_cast<size_t>(ctx->cinfo.next_scanline) * ctx->width;
        for (u32 x = 0; x < ctx->width; ++x) {
            // Red from the lowest byte, then green and blue; alpha is dropped.
            ctx->row[x * 3 + 0] = static_cast<unsigned char>(in[x] & 0xFF);
            ctx->row[x * 3 + 1] = static_cast<unsigned char>((in[x] >> 8) & 0xFF);
            ctx->row[x * 3 + 2] = static_cast<unsigned char>((in[x] >> 16) & 0xFF);
        }
        JSAMPROW row = ctx->row.data();
        jpeg_write_scanlines(&ctx->cinfo, &row, 1);
    }
    jpeg_finish_compress(&ctx->cinfo);
    ctx->ok = true;
}

}  // namespace

bool encodePNG(std::vector<unsigned char>& file, const u32* pixels, u32 width, u32 height) {
    file.clear();
    if (!pixels || width == 0 || height == 0)
        return false;
    PngWriteContext ctx;
    ctx.file = &file;
    ctx.pixels = pixels;
    ctx.width = width;
    ctx.height = height;
    ctx.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, PngWriteError, PngWriteWarning);
    if (!ctx.png)
        return false;
    ctx.info = png_create_info_struct(ctx.png);
    if (ctx.info)
        RunPngEncode(&ctx);
    // Runs after a normal return or a jump; info is passed only when it was created.
    png_destroy_write_struct(&ctx.png, ctx.info ? &ctx.info : nullptr);
    if (!ctx.ok)
        file.clear();
    return ctx.ok;
}

bool encodeJPG(std::vector<unsigned char>& file, const u32* pixels, u32 width, u32 height, int quality,
               bool progressive) {
    file.clear();
    if (!pixels || width == 0 || height == 0)
        return false;
    JpegWriteContext ctx;
    ctx.pixels = pixels;
    ctx.width = width;
    ctx.height = height;
    // Clamped to 1..100: 0 becomes 1 and 150 becomes 100.
    ctx.quality = quality < 1 ? 1 : (quality > 100 ? 100 : quality);
    ctx.progressive = progressive;
    ctx.cinfo.err = jpeg_std_error(&ctx.error.mgr);
    ctx.error.mgr.error_exit = JpegWriteErrorExit;
    ctx.error.mgr.output_message = JpegWriteMessage;
    RunJpegEncode(&ctx);
    jpeg_destroy_compress(&ctx.cinfo);
    // After a jump, out may be partly written or null, so only a finished encode is copied.
    if (ctx.ok && ctx.out)
        file.assign(ctx.out, ctx.out + ctx.out_size);
    // Freed in every case; free of a null pointer does nothing.
    std::free(ctx.out);
    return ctx.ok && !file.empty();
}

bool SavePNG(const char* path, const u32* pixels, u32 width, u32 height) {
    std::vector<unsigned char> file;
    // path is tested first, so a null path encodes nothing. The encoded size is passed to SaveFile
    // as unsigned.
    return path && encodePNG(file, pixels, width, height) &&
           SaveFile(path, file.data(), static_cast<unsigned>(file.size()), PathID::AsIs);
}

}  // namespace KX
