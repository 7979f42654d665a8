// zubrik-gen-audio: writes the sample sound and song of the resource folder.
//
// Usage: zubrik-gen-audio RES_DIR
// Writes RES_DIR/sfx/sample_ping.wav (0.4 s, a decaying 880 Hz ping, 16-bit
// mono 22050 Hz), RES_DIR/music/sample_tune.ogg (4 s of a C major arpeggio
// that loops cleanly, stereo 44100 Hz Ogg Vorbis). Everything is
// computed, so the files are the same on every run. The build runs it on its
// copy of res/.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <vorbis/vorbisenc.h>

#include "engine/foundation/files.h"
#include "engine/render/image_encode.h"  // WriteWholeFile

namespace {

// Prints the path to stderr and returns false when the write fails; KX::MakePathForFile is called
// on the path first.
bool Save(const std::string& path, const std::vector<unsigned char>& bytes) {
    KX::MakePathForFile(KX::TString(path.c_str()));
    if (!KX::WriteWholeFile(path.c_str(), bytes)) {
        std::fprintf(stderr, "zubrik-gen-audio: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Appends the low `bytes` bytes of v, least significant first, as RIFF needs: Put(out, 0x1234, 2)
// appends 0x34 and then 0x12.
void Put(std::vector<unsigned char>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
}

// Builds a PCM WAV with a 44-byte header, one fmt chunk and one data chunk. The RIFF size is 36 +
// data because it counts everything after its own 8 bytes: the ping's 8820 samples give data 17640
// and RIFF size 17676.
std::vector<unsigned char> Wave(const std::vector<int16_t>& samples, int rate, int channels) {
    std::vector<unsigned char> w;
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    for (char c : std::string("RIFF"))
        w.push_back(static_cast<unsigned char>(c));
    Put(w, 36 + data, 4);
    for (char c : std::string("WAVEfmt "))
        w.push_back(static_cast<unsigned char>(c));
    // fmt chunk: size 16, format 1 (integer PCM), channels, sample rate, byte rate, block align
    // and 16 bits per sample. At 22050 Hz mono the byte rate is 44100 and the block is 2.
    Put(w, 16, 4);
    Put(w, 1, 2);
    Put(w, channels, 2);
    Put(w, rate, 4);
    Put(w, rate * channels * 2, 4);
    Put(w, channels * 2, 2);
    Put(w, 16, 2);
    for (char c : std::string("data"))
        w.push_back(static_cast<unsigned char>(c));
    Put(w, data, 4);
    // The cast keeps the two's-complement bit pattern, so -1 is written as FF FF.
    for (int16_t s : samples)
        Put(w, static_cast<uint16_t>(s), 2);
    return w;
}

// 0.4 s at 22050 Hz is 8820 samples. With the 0.7 peak the value stays within ±22937, so the int16
// cast never overflows.
std::vector<int16_t> Ping() {
    const int rate = 22050;
    std::vector<int16_t> out(static_cast<size_t>(0.4 * rate));
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / rate;
        // A 5 ms attack and a 30 ms release: no click at either end.
        const double envelope = std::min(1.0, t / 0.005) * std::min(1.0, (0.4 - t) / 0.03);
        const double v = 0.7 * envelope * std::exp(-t * 9.0) * std::sin(2 * M_PI * 880.0 * t);
        out[i] = static_cast<int16_t>(std::lround(v * 32767));
    }
    return out;
}

// Interleaved stereo: sixteen notes of 0.25 s, each faded in and out so the
// loop point is silent on both sides.
std::vector<float> Tune(int rate) {
    static const double notes[] = {261.63, 329.63, 392.00, 523.25, 392.00, 329.63, 261.63, 196.00,
                                   220.00, 261.63, 329.63, 440.00, 329.63, 261.63, 246.94, 196.00};
    // 0.25 s at 44100 Hz is 11025 frames, so the 16 notes make 176400 frames, exactly 4 s, and the
    // vector holds twice that many floats.
    const size_t per_note = static_cast<size_t>(0.25 * rate);
    std::vector<float> out;
    out.reserve(16 * per_note * 2);
    for (size_t n = 0; n < 16; ++n) {
        for (size_t i = 0; i < per_note; ++i) {
            const double t = double(i) / rate;
            // 10 ms rise and 50 ms fall per note, so every note starts and ends near zero.
            const double envelope = std::min(1.0, t / 0.01) * std::min(1.0, (0.25 - t) / 0.05);
            // The fundamental plus 0.3 of its octave stays below 1.3 in size; scaled by 0.35 the
            // sample stays under 0.46, inside the [-1, 1] float range the encoder takes.
            const double tone = std::sin(2 * M_PI * notes[n] * t) + 0.3 * std::sin(4 * M_PI * notes[n] * t);
            const float v = static_cast<float>(0.35 * envelope * tone);
            // Left gets v*pan and right v*(1.8 - pan): even notes play 1.0 left and 0.8 right, odd
            // notes 0.8 left and 1.0 right, so the arpeggio sways from side to side.
            const float pan = (n % 2) ? 0.8f : 1.0f;
            out.push_back(v * pan);
            out.push_back(v * (1.8f - pan));
        }
    }
    return out;
}

// Encodes interleaved float frames as one Ogg Vorbis stream at VBR quality 0.5. The three header
// packets are flushed onto their own pages first, then audio goes in as chunks of up to 4096
// frames. The fixed stream serial keeps the bytes the same on every run.
std::vector<unsigned char> Ogg(const std::vector<float>& samples, int rate, int channels) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    vorbis_encode_init_vbr(&vi, channels, rate, 0.5f);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", "Zubrik sample tune");
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x5A0B);
    std::vector<unsigned char> out;
    ogg_page og;
    // pageout returns only full pages; flush forces out whatever is buffered, even a partial page.
    auto pages = [&](bool flush) {
        while (flush ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
            out.insert(out.end(), og.header, og.header + og.header_len);
            out.insert(out.end(), og.body, og.body + og.body_len);
        }
    };
    ogg_packet header, comments, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &code);
    pages(true);
    const size_t frames = samples.size() / channels;
    for (size_t done = 0;;) {
        // Up to 4096 frames per pass; once every frame has been sent, n becomes 0.
        const size_t n = std::min<size_t>(4096, frames - done);
        if (n) {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            // Deinterleaves: channel c of frame i moves from samples[(done + i) * channels + c] to
            // buffer[c][i].
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = samples[(done + i) * channels + c];
        }
        // A count of 0 marks the end of input, so the block loop below drains the encoder's last
        // blocks before the break.
        vorbis_analysis_wrote(&vd, static_cast<int>(n));
        done += n;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                pages(false);
            }
        }
        if (!n)
            break;
    }
    pages(true);
    // The structures are cleared in reverse order of their initialisation.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zubrik-gen-audio RES_DIR\n");
        return 1;
    }
    const std::string dir = argv[1];
    // The ping is written before the tune, so when the tune fails the WAV is already on disk and
    // the exit status is still 1.
    if (!Save(dir + "/sfx/sample_ping.wav", Wave(Ping(), 22050, 1)))
        return 1;
    if (!Save(dir + "/music/sample_tune.ogg", Ogg(Tune(44100), 44100, 2)))
        return 1;
    return 0;
}
