// Resource descriptors: one small object per entry of "res.xml".
//
// A descriptor knows the resource's identifier (the hash of its name), the
// full path of its file and up to eight parameters. It loads its payload (the
// texture, font, sound, ...) from the file on the first request and keeps it
// until no client uses it any more; the payload is reference counted and the
// descriptor holds the first reference. On sleep the payload releases its
// graphics or audio objects and stays; on wake-up it is rebuilt from the
// file with the parameters of its first load.
//
// Payload contract for TResource<T>: T derives from RefCounting, has a
// constructor T(u32 resource_id) and bool CreateFromData(const FileData&).
// Optional members, used when present:
//   ApplyParameters(const ResourceParameter*, count)  called once, before the
//                                     first CreateFromData;
//   void Sleep()                       releases graphics / audio objects;
//   bool IsCreated() const             false after Sleep() until rebuilt;
//   const char* LoadError() const      why CreateFromData failed, in a few
//                                     words (copied into load_error).
// A payload without Sleep/IsCreated (voxel models, particle effects) counts
// as always created and sleeps by doing nothing.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "engine/foundation/files.h"
#include "engine/foundation/path_builder.h"
#include "engine/foundation/ref_counting.h"
#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"
#include "engine/foundation/resource_parameter.h"

namespace KX {

// The kinds of resources; the values are also the "res.xml" group states.
enum class ResourceType : unsigned {
    None = 0,            // outside any group
    Texture = 1,         // "textures"
    Music = 2,           // "music"
    Sound = 3,           // "sounds"
    Font = 4,            // "fonts"
    Model = 5,           // "models": entries are not created
    Movie = 6,           // "movies": entries are not created
    ParticleEffect = 7,  // "particles"
    VoxelModel = 8,      // "voxels"
};
inline constexpr unsigned kResourceTypeCount = 9;

class Resource {
public:
    // `id` is the identifier; `name` the file name relative to the base
    // folder of `path_id` (null reads as ""). A name without any "/" is
    // lower-cased, one with a "/" is kept as written; file_name = the base
    // of `path_id` followed by the name. All parameter slots start empty.
    Resource(u32 id, const char* name, PathID path_id);
    // The same with an explicit folder (a complete path ending in "/") in
    // place of a base folder; a null `folder` means `path_id` as above.
    Resource(u32 id, const char* name, PathID path_id, const char* folder);
    virtual ~Resource() = default;

    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    // Destroys the payload when only the descriptor holds it (count 1).
    virtual void PurgeIfUnused() = 0;
    // Makes the payload available: loads it when missing, rebuilds it when
    // asleep. True when a usable payload exists afterwards.
    virtual bool LoadPayload() = 0;
    // Releases the payload's graphics / audio objects; the payload stays.
    virtual void Sleep() = 0;
    // Rebuilds a sleeping payload from its file. True when nothing needed
    // rebuilding or the rebuild succeeded.
    virtual bool WakeUp() = 0;
    // The payload, or null when not loaded. The pointer lives while the
    // descriptor holds it; a client keeping it takes a reference (AddRef).
    virtual RefCounting* GetPayload() const = 0;

    // True when `file_name` names an existing file.
    bool Exists() const;
    // The parameter slot named `name_hash`, or null.
    const ResourceParameter* FindParameter(u32 name_hash) const {
        return FindResourceParameter(parameters, name_hash);
    }

    u32 id;               // GenerateHashFromString of the resource's name
    TString file_name;    // full path of the asset file
    // Why the last load or rebuild failed ("cannot read PATH: REASON", or
    // what the payload reported); empty after a success.
    mutable TString load_error;
    ResourceParameter parameters[kResourceParameterSlots];  // in the order first set; empty: name_hash 0

protected:
    // Reads `file_name` whole. Returns a FileData holding one reference (the
    // caller gives it back with DoneWithFile), or null when nothing was read
    // (load_error then says why); clears load_error on success.
    FileData* ReadFile() const;
    static void DoneWithFile(FileData* file);
};

namespace resource_detail {
template <typename T, typename = void>
struct HasSleep : std::false_type {};
template <typename T>
struct HasSleep<T, std::void_t<decltype(std::declval<T&>().Sleep())>> : std::true_type {};

template <typename T, typename = void>
struct HasIsCreated : std::false_type {};
template <typename T>
struct HasIsCreated<T, std::void_t<decltype(std::declval<const T&>().IsCreated())>> : std::true_type {};

template <typename T, typename = void>
struct HasLoadError : std::false_type {};
template <typename T>
struct HasLoadError<T, std::void_t<decltype(std::declval<const T&>().LoadError())>> : std::true_type {};

// Makes `error` say why `payload` could not be built from `file`.
template <typename T>
void DescribeLoadFailure(const T& payload, const TString& file, TString& error) {
    const char* reason = nullptr;
    if constexpr (HasLoadError<T>::value)
        reason = payload.LoadError();
    error.Printf("%s cannot be used: %s", file.c_str(), reason && *reason ? reason : "its content is not valid");
}

template <typename T, typename = void>
struct HasApplyParameters : std::false_type {};
template <typename T>
struct HasApplyParameters<T, std::void_t<decltype(std::declval<T&>().ApplyParameters(
                                 std::declval<const ResourceParameter*>(), kResourceParameterSlots))>>
    : std::true_type {};
}  // namespace resource_detail

// A descriptor whose payload is a T (see the payload contract above).
template <typename T>
class TResource : public Resource {
public:
    using Resource::Resource;

    // Gives back the descriptor's reference; the payload is destroyed unless
    // a client still holds one.
    ~TResource() override {
        if (payload)
            payload->Release();
    }

    void PurgeIfUnused() override {
        if (payload && payload->ReferenceCount() == 1) {
            payload->Release();
            payload = nullptr;
        }
    }

    bool LoadPayload() override {
        if (payload)
            return WakeUp();
        FileData* file = ReadFile();
        if (!file)
            return false;
        T* created = new (std::nothrow) T(id);
        if (!created) {
            DoneWithFile(file);
            return false;
        }
        if constexpr (resource_detail::HasApplyParameters<T>::value)
            created->ApplyParameters(parameters, kResourceParameterSlots);
        const bool ok = created->CreateFromData(*file);
        DoneWithFile(file);
        if (!ok) {
            resource_detail::DescribeLoadFailure(*created, file_name, load_error);
            created->Release();
            return false;
        }
        payload = created;
        return true;
    }

    void Sleep() override {
        if constexpr (resource_detail::HasSleep<T>::value) {
            if (payload)
                payload->Sleep();
        }
    }

    bool WakeUp() override {
        if constexpr (resource_detail::HasIsCreated<T>::value) {
            if (!payload || payload->IsCreated())
                return true;
            FileData* file = ReadFile();
            if (!file)
                return false;
            const bool ok = payload->CreateFromData(*file);
            DoneWithFile(file);
            if (!ok)
                resource_detail::DescribeLoadFailure(*payload, file_name, load_error);
            return ok;
        } else {
            return true;
        }
    }

    RefCounting* GetPayload() const override { return payload; }

    T* payload = nullptr;  // owned reference; null until loaded
};

// Another name for an earlier descriptor of the same registry. Every
// operation is forwarded to `target`, which must outlive the alias (the
// registry deletes later entries first, and an alias always follows its
// target).
class Resource_Alias : public Resource {
public:
    Resource_Alias(u32 id, Resource* target);

    void PurgeIfUnused() override { target->PurgeIfUnused(); }
    bool LoadPayload() override { return target->LoadPayload(); }
    void Sleep() override { target->Sleep(); }
    bool WakeUp() override { return target->WakeUp(); }
    RefCounting* GetPayload() const override { return target->GetPayload(); }

    Resource* target;  // not owned
};

// A music entry: the music manager streams songs itself from the file name
// and the parameters, so the descriptor never holds a payload and its
// LoadPayload always fails.
class Resource_Music : public Resource {
public:
    using Resource::Resource;

    void PurgeIfUnused() override {}
    bool LoadPayload() override { return false; }
    void Sleep() override {}
    bool WakeUp() override { return true; }
    RefCounting* GetPayload() const override { return nullptr; }
};

// Creates the descriptor of one resource type (used by the registry for
// "res.xml" entries and external resources). Returns null when out of memory.
using ResourceFactory = Resource* (*)(u32 id, const char* name, PathID path_id, const char* folder);

// The factory of TResource<T>.
template <typename T>
Resource* CreateTResource(u32 id, const char* name, PathID path_id, const char* folder) {
    return new (std::nothrow) TResource<T>(id, name, path_id, folder);
}

// The factory of Resource_Music.
Resource* CreateMusicResource(u32 id, const char* name, PathID path_id, const char* folder);

}  // namespace KX
