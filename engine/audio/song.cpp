#include "engine/audio/song.h"

#include <cstdio>
#include <new>

#include <AL/al.h>
#include <AL/alc.h>
#include <vorbis/vorbisfile.h>

#include "engine/foundation/files.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/resource_parameter.h"

namespace KX {

namespace {

// A fill stops once fewer than this many bytes are free in the buffer.
constexpr u32 kFillReserve = 8192;
// Bytes decoded ahead per frame while no buffer waits to be refilled: a
// whole buffer (about 0.37 s of 44.1 kHz stereo) is ready after eight frames,
// long before the buffer playing now runs out, and no frame decodes more
// than about 0.05 s of sound.
constexpr u32 kDecodeStep = 8192;

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

OggVorbis_File* Vorbis(void* vf) { return static_cast<OggVorbis_File*>(vf); }

// Opens `path` into `vf` as an Ogg Vorbis stream. The file is checked to be
// a regular file before the decoder sees it, on a descriptor opened without
// waiting, so a FIFO or a device never blocks the game. False with `reason`
// on failure (nothing is left open).
bool OpenVorbis(const char* path, OggVorbis_File* vf, TString& reason) {
    std::FILE* file = OpenRegularFile(path, PathID::AsIs, &reason);
    if (!file)
        return false;
    if (ov_open_callbacks(file, vf, nullptr, 0, OV_CALLBACKS_DEFAULT) != 0) {
        std::fclose(file);
        reason = "not an Ogg Vorbis file";
        return false;
    }
    return true;  // the decoder closes the file (ov_clear)
}

}  // namespace

// --- Song ------------------------------------------------------------------

bool Song::Stream(unsigned) { return false; }

void Song::ApplyParameters(const ResourceParameter* parameters, unsigned count) {
    if (!parameters)
        return;
    for (unsigned i = 0; i < count; ++i) {
        const ResourceParameter& p = parameters[i];
        if (p.name_hash == HashOf("loop"))
            loop = p.value_hash == HashOf("true");
        else if (p.name_hash == HashOf("rewind"))
            rewind = p.value_hash == HashOf("true");
    }
}

void Song::Stop(bool release) {
    playing = false;
    if (release)
        Rewind();
}

// --- Song_OpenAL -----------------------------------------------------------

Song_OpenAL::~Song_OpenAL() {
    ReleaseStreaming();
    delete[] decode_buffer;
}

float Song_OpenAL::Gain() const { return Clamp01(volume * setting_volume); }

long Song_OpenAL::StreamRead(char*, int, int&) { return -1; }

bool Song_OpenAL::SourcePlaying() const {
    if (!source)
        return false;
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

bool Song_OpenAL::InitStreaming(bool is_stereo, int rate, u32 count, u32 size) {
    ReleaseStreaming();
    stereo = is_stereo;
    buffer_count = count;
    buffer_size = size;
    format = stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    frequency = rate;
    buffers = new (std::nothrow) unsigned[count]();
    if (!buffers)
        return false;
    alGetError();
    ALuint src = 0;
    alGenSources(1, &src);
    if (alGetError() != AL_NO_ERROR || src == 0)
        return false;
    source = src;
    alSourcef(source, AL_PITCH, 1.0f);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_REFERENCE_DISTANCE, 1.0f);
    alSourcef(source, AL_GAIN, Gain());
    alGenBuffers(static_cast<ALsizei>(count), reinterpret_cast<ALuint*>(buffers));
    if (alGetError() != AL_NO_ERROR)
        return false;
    for (u32 i = 0; i < count; ++i)
        if (buffers[i] == 0)
            return false;
    bitstream = 0;
    end_of_stream = false;
    finished = false;
    for (u32 i = 0; i < count; ++i) {
        if (!Stream(buffers[i]))
            break;
        ALuint b = buffers[i];
        alSourceQueueBuffers(source, 1, &b);
    }
    return true;
}

void Song_OpenAL::ReleaseStreaming() {
    decoded = 0;
    if (source) {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        ALuint s = source;
        alDeleteSources(1, &s);
        source = 0;
    }
    if (buffers) {
        for (u32 i = 0; i < buffer_count; ++i)
            if (buffers[i]) {
                ALuint b = buffers[i];
                alDeleteBuffers(1, &b);
            }
        delete[] buffers;
        buffers = nullptr;
    }
}

u32 Song_OpenAL::Decode(u32 budget) {
    if (!decode_buffer) {
        decode_buffer = new (std::nothrow) unsigned char[buffer_size];
        if (!decode_buffer)
            return 0;
    }
    u32 added = 0;
    bool just_rewound = false;  // a rewind that yields nothing ends the stream
    while (added < budget && !end_of_stream && buffer_size - decoded >= kFillReserve) {
        const long got = StreamRead(reinterpret_cast<char*>(decode_buffer) + decoded,
                                    static_cast<int>(buffer_size - decoded), bitstream);
        if (got > 0) {
            decoded += static_cast<u32>(got);
            added += static_cast<u32>(got);
            just_rewound = false;
            continue;
        }
        if (got == OV_HOLE) {
            // A gap between pages is passed over: the decoder goes on after it.
            ReportBreak("a part is missing; it plays on");
            continue;
        }
        if (got < 0)
            ReportBreak(loop ? "it starts again" : "it stops here");
        if (loop && !just_rewound && RewindDecoder()) {
            just_rewound = true;
            continue;
        }
        end_of_stream = true;
    }
    return added;
}

void Song_OpenAL::ReportBreak(const char* consequence) {
    if (break_reported)
        return;
    break_reported = true;
    std::fprintf(stderr, "zubrik: %s: the song's data is damaged: %s\n", Name(), consequence);
}

bool Song_OpenAL::Stream(unsigned buffer) {
    Decode(buffer_size);
    if (decoded == 0)
        return false;
    alBufferData(buffer, format, decode_buffer, static_cast<ALsizei>(decoded), frequency);
    decoded = 0;
    ++refills;
    return true;
}

void Song_OpenAL::Play() {
    if (!source || playing)
        return;
    alSourcef(source, AL_GAIN, Gain());
    alSourcePlay(source);
    playing = true;
}

void Song_OpenAL::Stop(bool release) {
    if (source) {
        if (release)
            alSourceStop(source);
        else
            alSourcePause(source);
    }
    playing = false;
    if (release) {
        ReleaseStreaming();
        Rewind();
    }
}

void Song_OpenAL::SetVolume(float new_volume) {
    volume = new_volume;
    if (source)
        alSourcef(source, AL_GAIN, Gain());
}

void Song_OpenAL::Update() {
    if (!source || !playing)
        return;
    // At most one buffer is refilled per frame, mostly from what earlier
    // frames decoded ahead.
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    if (processed > 0 && (decoded > 0 || !end_of_stream)) {
        ALuint b = 0;
        alSourceUnqueueBuffers(source, 1, &b);
        if (Stream(b))
            alSourceQueueBuffers(source, 1, &b);
        StreamBackground();
    } else {
        Decode(kDecodeStep);
    }
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING || state == AL_PAUSED)
        return;
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    ALint done = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &done);
    if (end_of_stream && decoded == 0 && queued == done) {
        // Everything decoded has been heard: the song has ended.
        playing = false;
        finished = true;
        return;
    }
    // Starved (a long frame): drop what was heard, start again with the rest.
    while (done > 0 && done < queued) {
        ALuint b = 0;
        alSourceUnqueueBuffers(source, 1, &b);
        if (Stream(b))
            alSourceQueueBuffers(source, 1, &b);
        --done;
        --queued;
    }
    alSourcef(source, AL_GAIN, Gain());
    alSourcePlay(source);
}

// --- Song_Ogg --------------------------------------------------------------

Song_Ogg::~Song_Ogg() { Delete(); }

bool Song_Ogg::Create() {
    if (vorbis_file)
        return true;
    if (file_name.IsEmpty())
        return false;
    OggVorbis_File* vf = new (std::nothrow) OggVorbis_File;
    if (!vf)
        return false;
    TString reason;
    if (!OpenVorbis(file_name.c_str(), vf, reason)) {
        delete vf;
        std::fprintf(stderr, "zubrik: %s: song not loaded: %s\n", file_name.c_str(), reason.c_str());
        return false;
    }
    vorbis_file = vf;
    const vorbis_info* info = ov_info(vf, -1);
    if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0) {
        std::fprintf(stderr, "zubrik: %s: song not loaded: not mono or stereo\n", file_name.c_str());
        Delete();
        return false;
    }
    if (!alcGetCurrentContext() || !InitStreaming(info->channels > 1, static_cast<int>(info->rate), 2, 65536)) {
        Delete();
        return false;
    }
    return true;
}

long Song_Ogg::StreamRead(char* data, int length, int& current_bitstream) {
    if (!vorbis_file)
        return -1;
    return ov_read(Vorbis(vorbis_file), data, length, 0, 2, 1, &current_bitstream);
}

bool Song_Ogg::RewindDecoder() {
    bitstream = 0;
    if (!vorbis_file)
        return true;
    if (ov_raw_seek(Vorbis(vorbis_file), 0) == 0)
        return true;
    ov_clear(Vorbis(vorbis_file));
    TString reason;
    if (!OpenVorbis(file_name.c_str(), Vorbis(vorbis_file), reason)) {
        std::fprintf(stderr, "zubrik: %s: song cannot start again: %s\n", file_name.c_str(), reason.c_str());
        delete Vorbis(vorbis_file);
        vorbis_file = nullptr;
        return false;
    }
    return true;
}

bool Song_Ogg::Rewind() {
    if (!vorbis_file) {
        bitstream = 0;
        return true;
    }
    if (!RewindDecoder())
        return false;
    end_of_stream = false;
    decoded = 0;  // decoded ahead from the old position
    if (!playing)
        return InitStreaming(stereo, frequency, buffer_count, buffer_size);
    return true;
}

void Song_Ogg::Play() {
    // A song that ran to its end starts again from the beginning.
    if (finished)
        Rewind();
    Song_OpenAL::Play();
}

void Song_Ogg::Delete() {
    ReleaseStreaming();
    playing = false;
    delete[] decode_buffer;
    decode_buffer = nullptr;
    if (vorbis_file) {
        ov_clear(Vorbis(vorbis_file));
        delete Vorbis(vorbis_file);
        vorbis_file = nullptr;
    }
}

}  // namespace KX
