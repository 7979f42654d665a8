/*
 * Builds each descriptor's full file path from its name and either an explicit folder or a path
 * base. Gives every descriptor one shared way to read its file, which records why a read failed.
 * Also constructs alias and music descriptors.
 */
#include "engine/resources/resource.h"

#include <cstring>

#include "engine/foundation/utils.h"

namespace KX {

Resource::Resource(u32 id, const char* name, PathID path_id) : Resource(id, name, path_id, nullptr) {}

Resource::Resource(u32 resource_id, const char* name, PathID path_id, const char* folder) : id(resource_id) {
    TString as_written(name ? name : "");
    // Plain file names are lower-cased; names with a folder part are kept as
    // written, because their folders may not be.
    if (!std::strchr(as_written.c_str(), '/') && !as_written.IsEmpty())
        kx2_strlwr(&as_written[0]);
    // The folder is joined as given with no separator added: "data/" and "a.png" give
    // "data/a.png".
    if (folder) {
        file_name = folder;
        file_name += as_written;
    } else {
        file_name = PathBuilder::Access()->BuildCPath(as_written.c_str(), path_id);
    }
}

bool Resource::Exists() const { return ExistsFile(file_name.c_str()); }

FileData* Resource::ReadFile() const {
    FileData* file = new (std::nothrow) FileData(file_name.c_str(), PathID::AsIs);
    if (!file) {
        load_error = "out of memory";
        return nullptr;
    }
    // An empty file counts as unreadable, so a payload is never built from zero bytes. The
    // reference taken by the constructor is given back before null is returned.
    if (!file->data || file->size == 0) {
        load_error.Printf("cannot read %s: %s", file_name.c_str(), file->error.c_str());
        file->Release();
        return nullptr;
    }
    load_error.Clear();
    return file;
}

void Resource::DoneWithFile(FileData* file) {
    if (file)
        file->Release();
}

Resource_Alias::Resource_Alias(u32 alias_id, Resource* target_resource)
    : Resource(alias_id, "", PathID::AsIs), target(target_resource) {}

Resource* CreateMusicResource(u32 id, const char* name, PathID path_id, const char* folder) {
    return new (std::nothrow) Resource_Music(id, name, path_id, folder);
}

}  // namespace KX
