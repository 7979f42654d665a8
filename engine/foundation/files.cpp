#include "engine/foundation/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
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

// The name of the temporary file a save writes before renaming it over
// `path`: "<path>.tmp-<process id>-<attempt>". RemoveStaleTemporaries
// recognises exactly this pattern.
constexpr char kTempInfix[] = ".tmp-";

void Report(TString* reason, const char* text) {
    if (reason)
        *reason = text;
}

void ReportErrno(TString* reason, int error) {
    if (reason)
        *reason = std::strerror(error);
}

// Creates a new, empty file next to `path` with a name no one else uses and
// returns its descriptor (or -1); `temp` receives its name.
int CreateTempBeside(const TString& path, mode_t mode, TString& temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp.Printf("%s%s%ld-%d", path.c_str(), kTempInfix, static_cast<long>(getpid()), attempt);
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The folder part of `path` including its last "/"; "." when it has none.
TString FolderOf(const TString& path) {
    u32 cut = path.Length();
    while (cut > 0 && path[cut - 1] != '/')
        --cut;
    return cut ? TString(path.c_str(), cut) : TString(".");
}

// The process id of a temporary file name "<anything>.tmp-<pid>-<attempt>",
// or 0 when `name` does not follow the pattern.
long TempOwner(const char* name) {
    const char* infix = nullptr;
    for (const char* p = std::strstr(name, kTempInfix); p; p = std::strstr(p + 1, kTempInfix))
        infix = p;
    if (!infix || infix == name)
        return 0;
    const char* p = infix + sizeof kTempInfix - 1;
    long pid = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9' && pid < 0x7FFFFFFF)
        pid = pid * 10 + (*p++ - '0');
    if (p == digits || *p != '-')
        return 0;
    const char* attempt = ++p;
    while (*p >= '0' && *p <= '9')
        ++p;
    return p != attempt && *p == 0 ? pid : 0;
}

// Removes the temporary files that earlier saves into `folder` left behind
// when their process was killed before renaming them: regular files of the
// temporary pattern whose process no longer runs (or is this one, which
// keeps no temporary file between saves). A save of another running process
// is never touched.
void RemoveStaleTemporaries(const TString& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    const long self = static_cast<long>(getpid());
    TString path;
    while (const dirent* entry = readdir(dir)) {
        const long owner = TempOwner(entry->d_name);
        if (owner <= 0)
            continue;
        if (owner != self && (kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH))
            continue;
        path = folder;
        if (path[path.Length() - 1] != '/')
            path += '/';
        path += entry->d_name;
        struct stat status;
        if (lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
            unlink(path.c_str());
    }
    closedir(dir);
}

// Where a save of `path` must put the new content: `path` itself, or the
// file a symbolic link at `path` points to. False (with the reason) when the
// target exists and is not a regular file: renaming over a device node, a
// FIFO or a folder would destroy it.
bool ResolveSaveTarget(TString& path, TString* reason) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return true;  // a new file
    if (S_ISLNK(status.st_mode)) {
        char* target = realpath(path.c_str(), nullptr);
        if (!target) {
            // A link to nothing: the new file is created where it points.
            char link[4096];
            const ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
            if (n <= 0) {
                ReportErrno(reason, errno);
                return false;
            }
            link[n] = 0;
            path = link[0] == '/' ? TString(link) : FolderOf(path) + link;
            if (lstat(path.c_str(), &status) != 0)
                return true;
        } else {
            path = target;
            std::free(target);
            if (stat(path.c_str(), &status) != 0)
                return true;
        }
    }
    if (S_ISREG(status.st_mode))
        return true;
    Report(reason, S_ISDIR(status.st_mode) ? "it is a folder" : "it is not a regular file");
    return false;
}

// Flushes the folder holding `path` so that a rename in it survives a crash.
void SyncFolderOf(const TString& path) {
    const TString folder = FolderOf(path);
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

namespace {

// Opens `path` for reading without ever blocking and checks on the open
// descriptor that it is a regular, non-empty file: its descriptor (blocking
// again, for plain reads) and size, or -1 with `reason` set.
int OpenRegular(const TString& path, TString* reason, off_t& size) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer for ever (and no
    // signal ends the wait); a regular file ignores the flag.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        ReportErrno(reason, errno);
        return -1;
    }
    struct stat status;
    const bool status_read = fstat(fd, &status) == 0;
    const char* refusal = !status_read               ? std::strerror(errno)
                          : S_ISDIR(status.st_mode)  ? "it is a folder"
                          : !S_ISREG(status.st_mode) ? "it is not a regular file"
                          : status.st_size <= 0      ? "it is empty"
                                                     : nullptr;
    if (refusal) {
        Report(reason, refusal);
        close(fd);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    size = status.st_size;
    return fd;
}

}  // namespace

std::FILE* OpenRegularFile(const char* name, PathID id, TString* reason) {
    if (!name) {
        Report(reason, "no file name");
        return nullptr;
    }
    off_t size = 0;
    const int fd = OpenRegular(FullPath(name, id), reason, size);
    if (fd < 0)
        return nullptr;
    std::FILE* file = fdopen(fd, "rb");
    if (!file) {
        ReportErrno(reason, errno);
        close(fd);
    }
    return file;
}

bool LoadFile(const char* name, unsigned char*& data, unsigned& size, PathID id, bool use_array_new,
              TString* reason) {
    data = nullptr;
    size = 0;
    if (!name) {
        Report(reason, "no file name");
        return false;
    }
    const TString path = FullPath(name, id);
    off_t file_size = 0;
    const int fd = OpenRegular(path, reason, file_size);
    if (fd < 0)
        return false;
    // The buffer holds size + 2 bytes, so the size must leave room for them.
    if (static_cast<u64>(file_size) > 0xFFFFFFFFull - 2) {
        Report(reason, "it is too large");
        close(fd);
        return false;
    }
    const unsigned n = static_cast<unsigned>(file_size);
    unsigned char* buffer = use_array_new ? new (std::nothrow) unsigned char[n + 2u]
                                          : static_cast<unsigned char*>(std::malloc(n + 2u));
    const bool read = buffer && ReadAll(fd, buffer, n);
    if (read) {
        buffer[n] = 0;
        buffer[n + 1] = 0;
        data = buffer;
        size = n;
    } else {
        Report(reason, buffer ? "it cannot be read whole" : "out of memory");
        if (use_array_new)
            delete[] buffer;
        else
            std::free(buffer);
    }
    close(fd);
    return data != nullptr;
}

bool SaveFile(const char* name, const unsigned char* data, unsigned size, PathID id, TString* reason) {
    if (!name || (!data && size)) {
        Report(reason, name ? "no content" : "no file name");
        return false;
    }
    TString path = FullPath(name, id);
    if (path.IsEmpty()) {
        Report(reason, "no file name");
        return false;
    }
    if (MakePathForFile(path) != 0) {
        ReportErrno(reason, errno);
        return false;
    }
    // A symbolic link (a settings file kept elsewhere by its user) is written
    // through, not replaced by a file; but only a regular file is ever
    // replaced.
    if (!ResolveSaveTarget(path, reason))
        return false;
    RemoveStaleTemporaries(FolderOf(path));

    // A program gets every access its owner's umask allows; an existing file
    // keeps its mode; a new one gets the usual read and write access.
    const bool program = IsProgram(data, size);
    struct stat old_status;
    const bool had_old = stat(path.c_str(), &old_status) == 0;
    TString temp;
    const int fd = CreateTempBeside(path, program ? 0777 : 0666, temp);
    if (fd < 0) {
        ReportErrno(reason, errno);
        return false;
    }
    bool written = WriteAll(fd, data, size);
    if (written && had_old && !program)
        written = fchmod(fd, old_status.st_mode & 07777) == 0;
    written = written && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && rename(temp.c_str(), path.c_str()) == 0) {
        SyncFolderOf(path);
        return true;
    }
    if (written)
        error = errno;
    unlink(temp.c_str());
    ReportErrno(reason, error);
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
    if (LoadFile(path.c_str(), data, loaded, PathID::AsIs, false, &error)) {
        size = loaded;
        loaded_size = loaded;
    }
}

FileData::~FileData() {
    std::free(data);
}

}  // namespace KX
