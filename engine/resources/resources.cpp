/*
 * Implements the resource registry: an owned list of descriptors searched linearly by hashed
 * identifier, a factory table per ResourceType that creates them, and a second owned list for
 * entries whose files are missing. Initialize reads the index file once through ResourceParser,
 * which fills the lists through this registry. Activate then loads payloads on demand and reports
 * each first load to the registry's own copy of the progress callback. PurgeUnused, Sleep and
 * WakeUp walk the list in registration order. The folder set with SetResourceFolder is used by
 * ResourcePath and passed to factories by CreateResource.
 */
#include "engine/resources/resources.h"

#include "engine/foundation/files.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/path_builder.h"
#include "engine/resources/resource_parser.h"

namespace KX {

Resources* Resources::Access() {
    // A function-local static, constructed on the first call and destroyed at program exit.
    static Resources registry;
    return &registry;
}

// No payload types: each subsystem registers its own (render_resources.h).
Resources::Resources() = default;

Resources::~Resources() {
    // The registry owns this object, because SetProgressCallback stores a Clone of the caller's
    // callback.
    delete progress_callback;
    progress_callback = nullptr;
    resources.Clear();
    missing.Clear();
}

bool Resources::Initialize(int viewport_width, int viewport_height) {
    // Later calls return the stored result without reading again; only Clear() resets
    // `initialized`.
    if (initialized)
        return valid;
    resources.Clear();
    missing.Clear();
    valid = false;
    // Set before parsing, so a failed reading also counts as done and is not retried.
    initialized = true;
    ResourceParser parser(*this, viewport_width, viewport_height);
    // ResourcePath uses folder_override, so SetResourceFolder must be called before this point to
    // take effect.
    const TString path = ResourcePath("res.xml");
    valid = parser.ProcessFile(path.c_str());
    error = parser.error;
    return valid;
}

const Resource* Resources::FindMissing(u32 id) const {
    // Linear search in insertion order: the first match wins, and later duplicates are never
    // found.
    for (u32 i = 0; i < missing.count; ++i)
        if (missing[i]->id == id)
            return missing[i];
    return nullptr;
}

void Resources::RememberMissing(Resource* resource) {
    // A null resource is ignored; when the list cannot grow, the registry still owns the resource
    // and deletes it.
    if (resource && !missing.Add(resource))
        delete resource;
}

void Resources::Clear() {
    resources.Clear();
    missing.Clear();
    error.Clear();
    initialized = false;
    valid = false;
}

void Resources::PurgeUnused() {
    for (u32 i = 0; i < resources.count; ++i)
        resources[i]->PurgeIfUnused();
}

void Resources::Sleep() {
    PurgeUnused();
    for (u32 i = 0; i < resources.count; ++i)
        resources[i]->Sleep();
}

bool Resources::WakeUp() {
    bool all = true;
    for (u32 i = 0; i < resources.count; ++i)
        if (!resources[i]->WakeUp())
            all = false;
    return all;
}

void Resources::InstallExternalResource(const char* name, const char* path, ResourceType type) {
    // A null name is hashed as if it were empty.
    const u32 id = GenerateHashFromString(name ? name : "");
    // An existing descriptor is kept; a later install with the same identifier is dropped.
    if (Find(id))
        return;
    const unsigned t = static_cast<unsigned>(type);
    if (t >= kResourceTypeCount || !factories[t])
        return;
    // PathID::AsIs and a null folder make the factory use `path` as given, unlike CreateResource.
    Resource* resource = factories[t](id, path, PathID::AsIs, nullptr);
    if (!resource)
        return;
    // A descriptor whose file is absent is deleted, not kept through RememberMissing.
    if (!resource->Exists()) {
        delete resource;
        return;
    }
    Register(resource);
}

RefCounting* Resources::Activate(u32 id) {
    Resource* resource = Find(id);
    if (!resource)
        return nullptr;
    // Captured before loading so the callback runs only on the call that created the payload; the
    // first call sees null, later calls see the payload and skip it.
    const bool was_loaded = resource->GetPayload() != nullptr;
    if (!resource->LoadPayload())
        return nullptr;
    if (!was_loaded && progress_callback)
        (*progress_callback)(resource);
    // No AddRef here; the caller takes its own reference if it keeps the payload.
    return resource->GetPayload();
}

RefCounting* Resources::Activate(const char* name) { return Activate(GenerateHashFromString(name ? name : "")); }

Resource* Resources::Find(u32 id) const {
    for (u32 i = 0; i < resources.count; ++i)
        if (resources[i]->id == id)
            return resources[i];
    return nullptr;
}

void Resources::SetProgressCallback(const ClosureDispatcher_1<Resource*>* callback) {
    delete progress_callback;
    // Deleting first and then cloning lets the caller keep and reuse its own object.
    progress_callback = callback ? callback->Clone() : nullptr;
}

void Resources::SetFactory(ResourceType type, ResourceFactory factory) {
    const unsigned t = static_cast<unsigned>(type);
    // Out-of-range types are ignored without any report.
    if (t < kResourceTypeCount)
        factories[t] = factory;
}

Resource* Resources::CreateResource(ResourceType type, u32 id, const char* name) const {
    const unsigned t = static_cast<unsigned>(type);
    if (t >= kResourceTypeCount || !factories[t])
        return nullptr;
    // An empty override is passed as null, so the factory falls back to the PathID::Resources
    // location.
    return factories[t](id, name, PathID::Resources, folder_override.IsEmpty() ? nullptr : folder_override.c_str());
}

bool Resources::Register(Resource* resource) {
    if (!resource)
        return false;
    // On failure the descriptor is deleted here, so the caller must not use it after a false
    // return.
    if (!resources.Add(resource)) {
        delete resource;
        return false;
    }
    return true;
}

void Resources::SetResourceFolder(const char* folder) {
    folder_override = folder ? folder : "";
    // Normalises the trailing slash: "data" becomes "data/", while "data/" stays as it is.
    if (!folder_override.IsEmpty() && folder_override[folder_override.Length() - 1] != '/')
        folder_override += "/";
}

TString Resources::ResourcePath(const char* name) const {
    if (folder_override.IsEmpty())
        return PathBuilder::Access()->BuildCPath(name, PathID::Resources);
    TString path(folder_override);
    // Plain concatenation; PathBuilder is bypassed whenever an override is set.
    path += name ? name : "";
    return path;
}

}  // namespace KX
