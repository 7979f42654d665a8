#include "engine/foundation/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/foundation/hash.h"

namespace KX {

namespace {

constexpr u32 kExtensionLength = 3;

struct ExtensionType {
    const char* extension;
    FileType type;
};

const ExtensionType kExtensions[] = {
    {"png", FileType::PNG}, {"dds", FileType::DDS}, {"jpg", FileType::JPEG}, {"jpe", FileType::JPEG},
    {"pdf", FileType::PDF}, {"mp3", FileType::MP3}, {"ogg", FileType::OGG},  {"mod", FileType::MOD},
    {"wav", FileType::WAV}, {"mp4", FileType::MP4}, {"m4v", FileType::MP4},  {"pfx", FileType::PFX},
    {"vox", FileType::VOX},
};

// The path of a file: the name itself for AsIs, else the built path.
TString FullPath(const char* name, PathID id) {
    if (id == PathID::AsIs)
        return TString(name);
    return PathBuilder::Access()->BuildCPath(name, id);
}

bool ReadAll(int fd, unsigned char* to, size_t size) {
    while (size > 0) {
        const ssize_t n = read(fd, to, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        to += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const unsigned char* from, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, from, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        from += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool IsProgram(const unsigned char* data, unsigned size) {
    return size > 4 && data[0] == 0x7F && data[1] == 'E' && data[2] == 'L' && data[3] == 'F';
}

// Creates a new, empty file next to `path` with a name no one else uses and
// returns its descriptor (or -1); `temp` receives its name.
int CreateTempBeside(const TString& path, mode_t mode, TString& temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp.Printf("%s.tmp-%ld-%d", path.c_str(), static_cast<long>(getpid()), attempt);
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Flushes the folder holding `path` so that a rename in it survives a crash.
void SyncFolderOf(const TString& path) {
    u32 cut = path.Length();
    while (cut > 0 && path[cut - 1] != '/')
        --cut;
    const TString folder = cut ? TString(path.c_str(), cut) : TString(".");
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Makes sure `path` is a folder, creating it with `mode` when missing.
bool EnsureFolder(const char* path, mode_t mode) {
    struct stat status;
    if (stat(path, &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    if (mkdir(path, mode) == 0)
        return true;
    // Someone else may have created it in the meantime.
    return errno == EEXIST && stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

FileType FileTypeFromFileName(const TString& name) {
    u32 dot = name.Length();
    while (dot > 0 && name[dot - 1] != '.')
        --dot;
    if (dot == 0)
        return FileType::Unknown;
    const u32 hash = GenerateHashFromStringI(name.c_str() + dot, kExtensionLength);
    for (const ExtensionType& entry : kExtensions)
        if (GenerateHashFromStringI(entry.extension, kExtensionLength) == hash)
            return entry.type;
    return FileType::Unknown;
}

bool LoadFile(const char* name, unsigned char*& data, unsigned& size, PathID id, bool use_array_new) {
    data = nullptr;
    size = 0;
    if (!name)
        return false;
    const TString path = FullPath(name, id);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    // The buffer holds size + 2 bytes, so the size must leave room for them.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0 ||
        static_cast<u64>(status.st_size) > 0xFFFFFFFFull - 2) {
        close(fd);
        return false;
    }
    const unsigned n = static_cast<unsigned>(status.st_size);
    unsigned char* buffer = use_array_new ? new (std::nothrow) unsigned char[n + 2u]
                                          : static_cast<unsigned char*>(std::malloc(n + 2u));
    if (buffer && ReadAll(fd, buffer, n)) {
        buffer[n] = 0;
        buffer[n + 1] = 0;
        data = buffer;
        size = n;
    } else if (use_array_new) {
        delete[] buffer;
    } else {
        std::free(buffer);
    }
    close(fd);
    return data != nullptr;
}

bool SaveFile(const char* name, const unsigned char* data, unsigned size, PathID id) {
    if (!name || (!data && size))
        return false;
    TString path = FullPath(name, id);
    if (path.IsEmpty())
        return false;
    MakePathForFile(path);
    // Write through a symbolic link (a settings file kept elsewhere by its
    // user) instead of replacing the link by a file.
    struct stat link_status;
    if (lstat(path.c_str(), &link_status) == 0 && S_ISLNK(link_status.st_mode)) {
        if (char* target = realpath(path.c_str(), nullptr)) {
            path = target;
            std::free(target);
        }
    }

    // A program gets every access its owner's umask allows; an existing file
    // keeps its mode; a new one gets the usual read and write access.
    const bool program = IsProgram(data, size);
    struct stat old_status;
    const bool had_old = stat(path.c_str(), &old_status) == 0;
    TString temp;
    const int fd = CreateTempBeside(path, program ? 0777 : 0666, temp);
    if (fd < 0)
        return false;
    bool written = WriteAll(fd, data, size);
    if (written && had_old && !program)
        written = fchmod(fd, old_status.st_mode & 07777) == 0;
    written = written && fsync(fd) == 0;
    written = close(fd) == 0 && written;
    if (written && rename(temp.c_str(), path.c_str()) == 0) {
        SyncFolderOf(path);
        return true;
    }
    unlink(temp.c_str());
    return false;
}

bool ExistsFile(const char* path) {
    struct stat status;
    return path && stat(path, &status) == 0;
}

int mkpath(const char* path, unsigned short mode) {
    if (!path || !*path)
        return -1;
    TString copy(path);
    char* text = &copy[0];
    const u32 length = copy.Length();
    for (u32 i = 0; i < length; ++i) {
        if (text[i] != '/' || i == 0 || text[i - 1] == '/')
            continue;  // not a separator, or an empty component ("/" at the start, "//")
        text[i] = 0;
        const bool ok = EnsureFolder(text, mode);
        text[i] = '/';
        if (!ok)
            return -1;
    }
    return EnsureFolder(text, mode) ? 0 : -1;
}

int MakePathForFile(const TString& path) {
    TString copy(path);
    u32 cut = 0;
    for (u32 i = 0; i < copy.Length(); ++i) {
        if (copy[i] == '\\')
            copy[i] = '/';
        if (copy[i] == '/')
            cut = i + 1;
    }
    if (cut == 0)
        return 0;
    copy.Truncate(cut);
    return mkpath(copy.c_str(), 0777);
}

FileData::FileData(const char* file_name, PathID id) : name(file_name) {
    path = FullPath(file_name, id);
    type = FileTypeFromFileName(name);
    unsigned loaded = 0;
    if (LoadFile(path.c_str(), data, loaded, PathID::AsIs, false)) {
        size = loaded;
        loaded_size = loaded;
    }
}

FileData::~FileData() {
    std::free(data);
}

}  // namespace KX
