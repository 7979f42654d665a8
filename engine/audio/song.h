// Songs: music streamed from a file through two queued buffers.
//
// KX::Song is the base with the song's settings and state; KX::Song_OpenAL
// holds the audio-library machinery (one source, `buffer_count` buffers of
// `buffer_size` bytes, a decode buffer) and streams from the decoder hook
// StreamRead; KX::Song_Ogg decodes Ogg Vorbis files with libvorbisfile.
//
// Streaming: Create() opens the file, makes the source and fills and queues
// every buffer, so a created song starts without delay. Update() (every
// frame) refills at most one played-out buffer; in frames without one it
// decodes a little (8192 bytes) of the next buffer ahead, so a refill mostly
// finds its samples ready and no frame decodes a whole buffer (about 0.37 s
// of 44.1 kHz stereo) at once. A fill decodes until fewer than 8192 bytes
// are free. At the end of the file a looping
// song continues decoding from the start into the same buffer (no gap); a
// song that does not loop stops by itself once its last buffer has played,
// and `playing` is false afterwards. Damaged data is reported once on
// standard error: a missing part is passed over; after any other decoding
// error a looping song starts again from the beginning and any other ends
// as if the file had ended. A song's file is
// opened only when it is a regular file (a FIFO or a device never blocks).
//
// Gains: `volume` times `setting_volume` (the "music" setting, which the
// music manager hands on), clamped to 0..1.
//
// Lifetime: songs are reference counted; the music manager holds one
// reference per song it created. Main thread only.
#pragma once

#include "engine/foundation/ref_counting.h"
#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"

namespace KX {

class FileData;
class ResourceParameter;

class Song : public RefCounting {
public:
    explicit Song(u32 resource_id) : id(resource_id) {}
    ~Song() override = default;

    // Back to the start of the file; true when that worked.
    virtual bool Rewind() { return true; }
    // Fills the audio-library buffer `buffer` with the next samples.
    virtual bool Stream(unsigned buffer);
    // Releases everything held in the audio library and the decoder.
    virtual void Delete() { Stop(false); }
    virtual bool IsCreated() const { return false; }
    // Reads "loop" and "rewind" ("true" sets them; any other value clears
    // "loop").
    virtual void ApplyParameters(const ResourceParameter* parameters, unsigned count);
    // Songs stream from their file and are never built from memory.
    virtual bool CreateFromData(const FileData&) { return false; }
    virtual bool Create() { return false; }
    virtual void Play() {}
    // Pauses (keeps the position); with `release` also rewinds.
    virtual void Stop(bool release);
    virtual void SetVolume(float new_volume) { volume = new_volume; }
    // Keeps the stream fed; once per frame.
    virtual void Update() {}

    u32 id;
    bool loop = true;
    bool rewind = false;     // every stop returns to the beginning
    float volume = 1.0f;
    float setting_volume = 1.0f;  // the "music" setting, 0..1
    float mix = 1.0f;        // the song's own share 0..1 (MusicService::SetMusicVolume)
    bool playing = false;    // should be audible
    bool was_playing = false;
};

class Song_OpenAL : public Song {
public:
    explicit Song_OpenAL(u32 resource_id) : Song(resource_id) {}
    ~Song_OpenAL() override;

    bool Stream(unsigned buffer) override;
    void Play() override;
    void Stop(bool release) override;
    void SetVolume(float new_volume) override;
    void Update() override;

    // Decodes up to `budget` more bytes (whole decoder reads, so a little
    // more) into the decode buffer, less when it is nearly full or the
    // stream ends; returns the bytes added.
    u32 Decode(u32 budget);
    // Decoder hooks: decode at most `length` bytes of 16-bit signed samples
    // into `data`; the number of bytes, 0 at the end, below 0 on an error.
    virtual long StreamRead(char* data, int length, int& current_bitstream);
    // Called after each refill; nothing here.
    virtual void StreamBackground() {}
    // Back to the start of the decoder only (used while a buffer is filled).
    virtual bool RewindDecoder() { return true; }
    // What messages call the song (its file).
    virtual const char* Name() const { return "song"; }

    // The source's current state is "playing" (for tests and tools).
    bool SourcePlaying() const;
    // Two channels (else one).
    bool IsStereo() const { return stereo; }
    // Buffers refilled since creation (for tests and tools).
    u32 refills = 0;

    int format = 0;       // audio-library format
    int frequency = 0;    // Hz
    int bitstream = 0;
    unsigned char* decode_buffer = nullptr;  // buffer_size bytes, created on first use
    u32 decoded = 0;  // bytes in decode_buffer waiting for the next free buffer
    unsigned source = 0;
    unsigned* buffers = nullptr;  // buffer_count names
    u32 buffer_count = 2;
    u32 buffer_size = 65536;

protected:
    // Makes the source and the buffers and fills and queues them.
    bool InitStreaming(bool stereo, int rate, u32 count, u32 size);
    // Deletes source and buffers (not the decoder).
    void ReleaseStreaming();
    float Gain() const;
    bool stereo = false;
    bool end_of_stream = false;  // the decoder ran out (song does not loop)
    bool finished = false;       // everything decoded has been played

private:
    // Says once that the data is damaged (a decoder error), and `consequence`.
    void ReportBreak(const char* consequence);
    bool break_reported = false;
};

class Song_Ogg : public Song_OpenAL {
public:
    explicit Song_Ogg(u32 resource_id) : Song_OpenAL(resource_id) {}
    ~Song_Ogg() override;

    // Opens `file_name` and prepares streaming. False (everything released,
    // a message on standard error) when the file is missing, not Ogg Vorbis,
    // not mono or stereo, or there is no audio device.
    bool Create() override;
    bool IsCreated() const override { return vorbis_file != nullptr; }
    bool Rewind() override;
    void Delete() override;
    void Play() override;

    long StreamRead(char* data, int length, int& current_bitstream) override;
    bool RewindDecoder() override;
    const char* Name() const override { return file_name.c_str(); }

    TString file_name;           // full path, set before Create
    void* vorbis_file = nullptr;  // OggVorbis_File*, owned
};

}  // namespace KX
