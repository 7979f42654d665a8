// zubrik-gen-music: renders the game's songs from their scores.
//
// Usage: zubrik-gen-music SOUNDFONT SCORE_DIR RES_DIR
//
// Every SCORE_DIR/NAME.txt (format in score.h) becomes RES_DIR/music/NAME.ogg:
// the notes are played on FluidSynth with the General MIDI sound font
// SOUNDFONT, rendered offline at 44100 Hz stereo, and encoded as Ogg Vorbis.
// A looping song is rendered with its tail and the tail is mixed into its
// start, so that its last sample runs into its first without a seam. The
// synthesiser is driven sample-exactly from the score and the encoder gets a
// fixed stream serial number, so two runs give the same bytes.
#include <fluidsynth.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/gen_music/score.h"

namespace {

using namespace ZubrikTools;
namespace fs = std::filesystem;

constexpr int kRate = 44100;

struct MidiEvent {
    long sample;
    int order;  // note-offs before note-ons at the same sample
    int channel, key, velocity;
};

void Quiet(int, const char*, void*) {}

// Renders the score into interleaved stereo float samples.
bool Render(const Score& score, const std::string& soundfont, std::vector<float>& out) {
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", kRate);
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    fluid_settings_setint(settings, "synth.reverb.active", 1);
    fluid_settings_setint(settings, "synth.chorus.active", 1);
    fluid_settings_setnum(settings, "synth.gain", 0.5);
    fluid_settings_setnum(settings, "synth.reverb.room-size", 0.7);
    fluid_settings_setnum(settings, "synth.reverb.damp", 0.4);
    fluid_settings_setnum(settings, "synth.reverb.width", 0.8);
    fluid_settings_setnum(settings, "synth.reverb.level", 0.5);
    fluid_synth_t* synth = new_fluid_synth(settings);
    // ok is false when the synth could not be created or the font would not load. The final 1 asks
    // FluidSynth to reset presets, so the program changes below are resolved against this font.
    const bool ok = synth && fluid_synth_sfload(synth, soundfont.c_str(), 1) != FLUID_FAILED;
    if (!ok) {
        std::fprintf(stderr, "zubrik-gen-music: cannot load the sound font %s\n", soundfont.c_str());
        if (synth)
            delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        return false;
    }
    for (const auto& part : score.instruments) {
        const Instrument& in = part.second;
        // Channel 9 is the General MIDI percussion channel, so its kit is left alone. Controllers
        // 7, 10, 91 and 93 are channel volume, pan, reverb send and chorus send.
        if (in.channel != 9)
            fluid_synth_program_change(synth, in.channel, in.program);
        fluid_synth_cc(synth, in.channel, 7, in.volume);
        fluid_synth_cc(synth, in.channel, 10, in.pan);
        fluid_synth_cc(synth, in.channel, 91, in.reverb);
        fluid_synth_cc(synth, in.channel, 93, in.chorus);
    }
    // Frames per sixteenth note, with four sixteenths per beat of tempo. At tempo 120 this is
    // 44100 * 60 / 120 / 4 = 5512.5 frames.
    const double samples_per_sixteenth = kRate * 60.0 / score.tempo / 4.0;
    std::vector<MidiEvent> events;
    for (const NoteEvent& n : score.notes) {
        const long on = std::lround(n.start * samples_per_sixteenth);
        // The note-off lands 64 frames before the note's nominal end, but never earlier than one
        // frame after its note-on. For example, a one-sixteenth note at 5512.5 frames per
        // sixteenth starts at 0 and ends at 5513 - 64 = 5449. Velocity is capped at 127, the MIDI
        // maximum.
        const long off = std::lround((n.start + n.length) * samples_per_sixteenth) - 64;
        events.push_back({on, 1, n.channel, n.key, std::min(127, n.velocity)});
        events.push_back({std::max(on + 1, off), 0, n.channel, n.key, 0});
    }
    // std::sort is not stable, so ties are broken down to channel and key. This gives a total
    // order, and the same score always yields the same event sequence.
    std::sort(events.begin(), events.end(), [](const MidiEvent& a, const MidiEvent& b) {
        if (a.sample != b.sample)
            return a.sample < b.sample;
        if (a.order != b.order)
            return a.order < b.order;
        if (a.channel != b.channel)
            return a.channel < b.channel;
        return a.key < b.key;
    });
    // length is the song's nominal end of bars * 16 sixteenths. total adds the tail, in seconds,
    // so that releases and reverb can ring past that end. Both buffers start as zeros.
    const long length = std::lround(score.bars * 16 * samples_per_sixteenth);
    const long total = length + std::lround(score.tail * kRate);
    std::vector<float> left(total), right(total);
    long done = 0;
    // Advances the synth from done to until in chunks of at most 4096 frames, writing straight
    // into left and right at offset done with a stride of 1. Because events are applied between
    // calls, each one takes effect exactly at its frame.
    auto render_to = [&](long until) {
        while (done < until) {
            const int n = static_cast<int>(std::min<long>(until - done, 4096));
            fluid_synth_write_float(synth, n, left.data() + done, 0, 1, right.data() + done, 0, 1);
            done += n;
        }
    };
    for (const MidiEvent& e : events) {
        // An event past the buffer is still sent once rendering reaches total, but no further
        // audio is produced after it.
        render_to(std::min(e.sample, total));
        if (e.order == 1)
            fluid_synth_noteon(synth, e.channel, e.key, e.velocity);
        else
            fluid_synth_noteoff(synth, e.channel, e.key);
    }
    render_to(total);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);

    long keep = total;
    if (score.loop) {
        // The sound after the loop point is what the next pass would hear
        // over its start: mix it in there and cut the song at its length.
        for (long i = length; i < total; ++i) {
            // Example: with length 100 and total 130, frames 100..129 are added onto frames 0..29.
            left[i - length] += left[i];
            right[i - length] += right[i];
        }
        keep = length;
    }
    // Interleaves the two channels as L,R pairs, the layout that Normalise and EncodeOgg read.
    out.resize(2 * keep);
    for (long i = 0; i < keep; ++i) {
        out[2 * i] = left[i];
        out[2 * i + 1] = right[i];
    }
    if (!score.loop) {
        // The tail fades to silence over its last half second.
        const long fade = std::min<long>(keep, kRate / 2);
        // At i = 0 the last frame gets gain 0, and the gain rises linearly to just under 1 at fade
        // frames from the end. A song shorter than half a second fades over its whole length.
        for (long i = 0; i < fade; ++i) {
            const float g = static_cast<float>(i) / fade;
            out[2 * (keep - 1 - i)] *= g;
            out[2 * (keep - 1 - i) + 1] *= g;
        }
    }
    return true;
}

// Scales to a peak of -1 dBFS; returns the applied gain.
float Normalise(std::vector<float>& samples) {
    float peak = 0;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    // 0.89 is about -1 dBFS. Quiet renders are amplified as well as loud ones attenuated, and an
    // all-silent buffer keeps a gain of 1.
    const float gain = peak > 0 ? 0.89f / peak : 1.0f;
    for (float& s : samples)
        s *= gain;
    return gain;
}

// Encodes interleaved stereo floats as VBR Vorbis at quality 0.4, builds the whole Ogg file in
// memory, then writes it in one go. Returns false if encoder setup, opening, writing or closing
// fails.
bool EncodeOgg(const std::vector<float>& samples, const std::string& path, const std::string& title) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 2, kRate, 0.4f) != 0) {
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "TITLE", title.c_str());
    vorbis_comment_add_tag(&comment, "ARTIST", "Zubrik");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x5A554252);  // fixed serial number: reproducible files
    std::vector<unsigned char> file;
    auto append = [&](const ogg_page& page) {
        file.insert(file.end(), page.header, page.header + page.header_len);
        file.insert(file.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, header_comment, header_code;
    // The three header packets must precede all audio. Flushing here puts them on pages of their
    // own before the first audio page.
    vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &header_comment);
    ogg_stream_packetin(&stream, &header_code);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page))
        append(page);
    const long frames = static_cast<long>(samples.size() / 2);
    long at = 0;
    bool end = false;
    // Each pass de-interleaves at most 1024 frames into the encoder's per-channel buffers. Once
    // input runs out, writing 0 frames marks the end of the stream, so the encoder emits its final
    // packets and an end-of-stream page.
    while (!end) {
        const long n = std::min<long>(1024, frames - at);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (long i = 0; i < n; ++i) {
                buffer[0][i] = samples[2 * (at + i)];
                buffer[1][i] = samples[2 * (at + i) + 1];
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            at += n;
        } else {
            vorbis_analysis_wrote(&dsp, 0);
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) {
                    append(page);
                    if (ogg_page_eos(&page))
                        end = true;
                }
            }
        }
        // Once input is exhausted, any pages still held are flushed and the loop ends, whether or
        // not an end-of-stream page was seen.
        if (n <= 0 && !end) {
            while (ogg_stream_flush(&stream, &page))
                append(page);
            end = true;
        }
    }
    // Releases the encoder state in the reverse order of its setup.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

// Scores are processed in sorted filename order. The first failure ends the run with status 1, and
// files already written stay in place.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: zubrik-gen-music SOUNDFONT SCORE_DIR RES_DIR\n");
        return 1;
    }
    for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, Quiet, nullptr);
    std::vector<fs::path> scores;
    // Only .txt files directly inside SCORE_DIR are read; subdirectories are not searched.
    for (const fs::directory_entry& e : fs::directory_iterator(argv[2]))
        if (e.path().extension() == ".txt")
            scores.push_back(e.path());
    std::sort(scores.begin(), scores.end());
    const fs::path out_dir = fs::path(argv[3]) / "music";
    fs::create_directories(out_dir);
    for (const fs::path& path : scores) {
        std::ifstream in(path);
        // A file that cannot be opened yields empty text, which ParseScore rejects for lacking a
        // "song" line.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Score score;
        std::string error;
        if (!ParseScore(text, score, error)) {
            std::fprintf(stderr, "%s: %s\n", path.string().c_str(), error.c_str());
            return 1;
        }
        std::vector<float> samples;
        if (!Render(score, argv[1], samples))
            return 1;
        const float gain = Normalise(samples);
        const std::string name = path.stem().string();
        const std::string target = (out_dir / (name + ".ogg")).string();
        if (!EncodeOgg(samples, target, name)) {
            std::fprintf(stderr, "zubrik-gen-music: cannot write %s\n", target.c_str());
            return 1;
        }
        // The duration comes from the frames actually encoded, so a looping song reports exactly
        // its nominal length with no tail.
        std::printf("%-16s %6.2f s  %3d bars  %5zu notes  gain %.2f%s\n", name.c_str(),
                    samples.size() / 2.0 / kRate, score.bars, score.notes.size(), gain, score.loop ? "  loop" : "");
    }
    return 0;
}
