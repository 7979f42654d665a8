// KX::Resources — the registry of named, typed, reference-counted resources.
//
// Design
//   At start-up the registry reads "res.xml" from the resource folder
//   (ResourceParser) and creates one descriptor per entry without loading any
//   asset. A client asks for a resource by the hash of its name (Activate);
//   the first request loads the payload from its file, later ones share it.
//   Screen changes, memory warnings and sleep purge payloads no client holds;
//   sleep releases the graphics / audio objects of the rest and wake-up
//   rebuilds them from their files.
//
//   Which class a "res.xml" group creates is decided by a factory per
//   ResourceType, so the registry knows no payload type: each subsystem
//   installs its factories with SetFactory (RegisterRenderResources,
//   RegisterVoxelResources, ...), and the program entry calls those
//   registrations before Initialize(). Groups without a factory create
//   nothing.
//
// Ownership: the registry owns every descriptor (deleted last first) and its
// progress callback; descriptors own one reference to their payload. An alias
// always follows its target in the list, so deleting last first never leaves
// an alias pointing at a deleted target.
//
// Lifecycle (main thread only): Access() -> [SetResourceFolder] ->
// Initialize() once the viewport size is known -> Activate / PurgeUnused /
// Sleep / WakeUp for the rest of the run -> destroyed at program exit.
#pragma once

#include "engine/foundation/array.h"
#include "engine/foundation/closures.h"
#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"
#include "engine/resources/resource.h"

namespace KX {

class Resources {
public:
    // The single registry, created on first use, destroyed at program exit.
    static Resources* Access();

    // An empty registry without factories. The program uses the one of
    // Access(); tests and tools may make their own.
    Resources();
    // Deletes the progress callback and every descriptor, last first.
    ~Resources();
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    // Only the first call does work: deletes every descriptor, reads
    // "res.xml" from the resource folder and remembers the result. Every call
    // returns that result (false: the file is missing, empty, unreadable or
    // malformed, and `error` says why, with the line for a malformed file;
    // entries created before the error stay). The viewport size
    // (pixels) is what "down_scale_reference" compares with; 0 or less means
    // none, and textures then keep their full size.
    bool Initialize(int viewport_width, int viewport_height);
    // Deletes every descriptor (last first) and forgets the reading, so the
    // next Initialize() reads the file again.
    void Clear();
    // PurgeIfUnused() on every descriptor, in list order.
    void PurgeUnused();
    // First PurgeIfUnused() on every descriptor, then Sleep() on every one.
    void Sleep();
    // WakeUp() on every descriptor in list order, going on after failures.
    // True only when all succeeded.
    bool WakeUp();
    // Registers `path` (a complete path) under `name` at run time, unless a
    // descriptor with that identifier exists or `type` has no factory. It is
    // added only when the file exists.
    void InstallExternalResource(const char* name, const char* path, ResourceType type);

    // The payload of the first descriptor whose identifier is `id`, loading
    // it on the first request (the progress callback then runs with the
    // descriptor). Null when no descriptor has that identifier or loading
    // fails. The reference count is not changed: a client that keeps the
    // payload takes its own reference (AddRef) and gives it back (Release).
    RefCounting* Activate(u32 id);
    // The same for a name (hashed with GenerateHashFromString).
    RefCounting* Activate(const char* name);
    // Activate(id) as a T, or null when the payload is not a T.
    template <typename T>
    T* ActivateAs(u32 id) {
        return dynamic_cast<T*>(Activate(id));
    }

    // The first descriptor with identifier `id`, or null. Lives until the
    // registry is cleared.
    Resource* Find(u32 id) const;
    // An item of "res.xml" with identifier `id` that was left out because its
    // file does not exist (its file_name is the path looked for), or null.
    // Lives until the registry is cleared.
    const Resource* FindMissing(u32 id) const;
    // Keeps `resource` (ownership passes) as an item whose file is missing.
    void RememberMissing(Resource* resource);
    // Number of descriptors, and descriptor `index` (precondition: < Count()).
    u32 Count() const { return resources.count; }
    Resource* At(u32 index) const { return resources[index]; }

    // Stores a copy (Clone) of `callback`, replacing and deleting the one
    // before; null removes it. The caller keeps its own object.
    void SetProgressCallback(const ClosureDispatcher_1<Resource*>* callback);

    // Installs the factory that creates descriptors of `type` (null: the
    // type creates nothing).
    void SetFactory(ResourceType type, ResourceFactory factory);
    // A new descriptor of `type` for `name` (relative to the resource
    // folder), or null when the type has no factory or memory runs out. Not
    // registered; the caller owns it.
    Resource* CreateResource(ResourceType type, u32 id, const char* name) const;
    // Appends `resource` (ownership passes to the registry). When the list
    // cannot grow the descriptor is deleted and false returned.
    bool Register(Resource* resource);

    // Makes `folder` (a path; a missing trailing "/" is added) the resource
    // folder in place of the program's "res/" for "res.xml" and every entry
    // created afterwards. Null or empty restores the program's folder. Used
    // by tools and tests that show other data; call it before Initialize().
    void SetResourceFolder(const char* folder);
    // The folder set with SetResourceFolder, empty when none.
    const TString& ResourceFolder() const { return folder_override; }
    // The full path of `name` in the resource folder.
    TString ResourcePath(const char* name) const;

    Array<Resource*, DeletePolicy_Delete> resources;  // owned, in registration order
    bool initialized = false;  // "res.xml" has been read (successfully or not)
    bool valid = false;        // the result of that reading
    TString error;             // why that reading failed; empty when it did not
    ClosureDispatcher_1<Resource*>* progress_callback = nullptr;  // owned, may be null

private:
    ResourceFactory factories[kResourceTypeCount] = {};
    Array<Resource*, DeletePolicy_Delete> missing;  // items whose file is missing
    TString folder_override;
};

}  // namespace KX
