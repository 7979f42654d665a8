// Whole-file access and small file-system functions.
//
// Files are read and written in one piece. A name is joined with the base
// folder of a KX::PathID (see path_builder.h); PathID::AsIs takes the name as
// a complete path. Main thread only.
#pragma once

#include <cstdio>

#include "engine/foundation/path_builder.h"
#include "engine/foundation/ref_counting.h"
#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"

namespace KX {

// File type derived from the extension of a name. The values are stable.
enum class FileType : unsigned {
    Unknown = 0,  // anything else, or no "." in the name
    PNG = 1,      // png
    DDS = 2,      // dds
    JPEG = 3,     // jpg, jpeg
    PDF = 4,      // pdf
    MP3 = 5,      // mp3
    OGG = 6,      // ogg
    MOD = 7,      // mod
    WAV = 8,      // wav
    MP4 = 9,      // mp4, m4v
    PFX = 10,     // pfx
    VOX = 11,     // vox
};

// The type of `name` from the at most three characters after its last ".",
// compared ignoring case ("Title.JPEG" counts as "jpe", which is JPEG;
// "a.pngx" as "png"). Unknown when there is no "." or no match.
FileType FileTypeFromFileName(const TString& name);

// Reads the whole file named by the base of `id` followed by `name`. On
// success `data` is a new buffer of size + 2 bytes whose last two bytes are 0
// (so a text can be used as a C string directly), allocated with new[] when
// `use_array_new` is true and with malloc otherwise; the caller frees it the
// matching way (delete[] or free). A missing, empty or unreadable file, or
// anything that is not a regular file (a folder, a FIFO, a device), fails:
// false, `data` null and `size` 0, and `reason` (when given) receives why in
// a few words ("No such file or directory", "it is not a regular file").
// Never blocks on a FIFO or a device: the file is opened without waiting and
// its kind checked on the open descriptor.
bool LoadFile(const char* name, unsigned char*& data, unsigned& size, PathID id, bool use_array_new,
              TString* reason = nullptr);

// Opens the file named by the base of `id` followed by `name` as a stream
// for reading, under the same rules as LoadFile: a missing, empty or
// unreadable file, a folder, a FIFO or a device is refused with null and
// `reason` (when given), and a FIFO never blocks the call. The caller closes
// the stream (fclose).
std::FILE* OpenRegularFile(const char* name, PathID id, TString* reason = nullptr);

// Makes `size` bytes the whole new content of the file named by the base of
// `id` followed by `name`, creating missing folders on the way. The bytes go
// to a new file in the same folder that is flushed to disk and then renamed
// over the target, so the target holds either its old or its complete new
// content, never a part. True when the new content is in place; on failure
// the old file is left as it was, and `reason` (when given) receives why in
// a few words. A symbolic link is written through (the file it points to
// gets the new content). Only a regular file is ever replaced: when the
// target (or what a link points to) is a folder, a FIFO, a device or
// anything else, the save fails and leaves it alone. An existing file keeps
// its access mode; a content of more than 4 bytes starting with 0x7F "ELF"
// (a program) becomes executable.
//
// Temporary files are named "<target>.tmp-<process id>-<n>". A process killed
// during a save leaves one behind; every save removes those of its folder
// whose process no longer runs.
bool SaveFile(const char* name, const unsigned char* data, unsigned size, PathID id,
              TString* reason = nullptr);

// True when the status of `path` (file or folder) can be read.
bool ExistsFile(const char* path);

// Creates `path` and every missing folder on the way to it with access mode
// `mode` (less the process's umask). 0 on success; -1 when a folder cannot be
// created or a part of the path exists and is not a folder (errno ENOTDIR).
int mkpath(const char* path, unsigned short mode);

// Creates every folder of the folder part of `path` (the part up to its last
// "/"; "\" counts as "/"), mode 0777. A path without "/" has no folder part:
// nothing is created. 0 on success, -1 on failure.
int MakePathForFile(const TString& path);

// A whole file in memory, the source from which payloads (textures, fonts,
// sounds, songs, particle effects, voxel models) build themselves. Reference
// counted: starts with one reference; Release() deletes it.
class FileData : public RefCounting {
public:
    // Loads the file named by the base of `id` followed by `name`. A failed
    // load leaves `data` null and both sizes 0; the object is still valid.
    FileData(const char* name, PathID id);
    ~FileData() override;

    // The content followed by two bytes of 0 that `size` does not count; null
    // when nothing was read. Owned; lives as long as the object.
    unsigned char* data = nullptr;
    u32 size = 0;         // content size in bytes
    u32 loaded_size = 0;  // equal to `size` after loading
    TString name;         // the name as passed to the constructor
    TString path;         // the full path that was read
    FileType type = FileType::Unknown;
    TString error;        // why nothing was read (see LoadFile); empty after a load
};

}  // namespace KX
