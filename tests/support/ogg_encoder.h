// Ogg Vorbis encoding for test and benchmark fixtures: generated audio in,
// a complete file image out. Header-only so that only the programs that
// encode (the audio tests and benchmarks) link libvorbisenc.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>

#include <vorbis/vorbisenc.h>

namespace KXTest {

// Writes `count` frames starting at frame `first` into `out[channel][0..count)`
// as samples in [-1, 1].
using OggFill = std::function<void(size_t first, size_t count, float** out)>;

// An Ogg Vorbis file image of `frames` frames at `rate` Hz with `channels`
// channels, encoded at VBR `quality` (-0.1 … 1.0). Returns an empty string if
// the encoder refuses the format.
inline std::string EncodeOgg(int rate, int channels, float quality, size_t frames, const OggFill& fill) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return std::string();
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    std::string image;
    ogg_page og;
    auto flush_pages = [&](bool force) {
        while (force ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
            image.append(reinterpret_cast<const char*>(og.header), og.header_len);
            image.append(reinterpret_cast<const char*>(og.body), og.body_len);
        }
    };
    ogg_packet header, comments, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &code);
    flush_pages(true);
    // Blocks of 4096 frames; a last call with no frames marks the end of the
    // stream, after which the encoder hands out its remaining packets.
    for (size_t done = 0;;) {
        const size_t n = std::min<size_t>(4096, frames - done);
        if (n > 0)
            fill(done, n, vorbis_analysis_buffer(&vd, static_cast<int>(n)));
        vorbis_analysis_wrote(&vd, static_cast<int>(n));
        done += n;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                flush_pages(false);
            }
        }
        if (n == 0)
            break;
    }
    flush_pages(true);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return image;
}

}  // namespace KXTest
