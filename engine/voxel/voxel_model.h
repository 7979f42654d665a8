// KX::VoxelModel — a dense box of voxel values, and its two file loaders.
//
// A model is what the game stamps into a voxel world with VoxelSpace2::Blit:
// paddles, balls, falling extras, title lettering, or a playfield built in
// code. Models are loaded as resources from two file kinds:
// - a PNG image: one voxel layer, one voxel per pixel, the pixel's alpha
//   becoming the voxel's ID byte (alpha 0 = empty), image flipped so that
//   model y grows upwards (PngVoxParser);
// - a slab voxel file ("vox"): three little-endian u32 extents, one palette
//   index per voxel (255 = empty), then a 256-entry palette of 6-bit RGB
//   triples (SlabVoxParser), reoriented afterwards by PatchBadSlabVox.
//
// Voxel values: red bits 0-7, green 8-15, blue 16-23, ID byte 24-31; 0 empty.
// Storage index = x + size.x * (y + size.y * z).
//
// Ownership: the model owns `data`. Resource models are shared by reference
// count (RefCounting: 1 after construction, Release() deletes).
#pragma once

#include "engine/foundation/ref_counting.h"
#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"
#include "engine/foundation/vector.h"

namespace KX {

class FileData;
class ResourceParameter;
class Resources;

// The largest model SetSize accepts, in voxels.
constexpr u32 kMaxModelVoxels = 64u * 1024u * 1024u;
// The largest model accepted from a file: at most this many voxels along any
// axis and in all. Meshing a model costs time in proportion to its voxels;
// beyond this a model would keep the player waiting seconds for its first
// frame, and no content of the game comes near it.
constexpr u32 kMaxFileModelExtent = 1024;
constexpr u32 kMaxFileModelVoxels = 2u * 1024u * 1024u;

class VoxelModel : public RefCounting {
public:
    // An empty model (no data, size 0) made by resource `resource_id` (0 for
    // models built in code).
    explicit VoxelModel(u32 resource_id = 0);
    ~VoxelModel() override;

    // Resizes to `new_size`. The same size keeps the contents; any other size
    // replaces the storage by an uninitialised block of x * y * z values.
    // Returns false, leaving the model empty (size 0, no data), when the size
    // has more than kMaxModelVoxels voxels or memory runs out. A size with a
    // 0 extent makes an empty model and succeeds.
    bool SetSize(const Vector3D<u32>& new_size);
    // Every voxel becomes `value`.
    void Fill(u32 value);
    // Every voxel whose ID byte is not 0 gets ID byte `alpha`.
    void SetSolidAlpha(u8 alpha);
    // The same for the voxel at `pos` (precondition: inside the model).
    void SetSolidAlpha(const Vector3D<u32>& pos, u8 alpha);
    // Exchanges data, count, size and resource_id with `other`.
    void Swap(VoxelModel& other);

    // The value at `pos` / stores one (precondition: inside the model).
    u32 Get(u32 x, u32 y, u32 z) const { return data[x + size.x * (y + size.y * z)]; }
    void Set(u32 x, u32 y, u32 z, u32 value) { data[x + size.x * (y + size.y * z)] = value; }

    // Resource parameters are accepted and ignored.
    void ApplyParameters(const ResourceParameter* parameters, u32 count);
    // Builds the model from a whole file by its type: PNG through
    // PngVoxParser, VOX through SlabVoxParser followed by PatchBadSlabVox;
    // any other type fails. On failure the contents are unspecified and
    // load_error says why.
    bool CreateFromData(const FileData& file);
    // Why the last file parse failed, in a few words; empty after success.
    const char* LoadError() const { return load_error.c_str(); }
    // Reorients a parsed slab file: size (sx, sy, sz) becomes (sz, sx, sy),
    // the voxel at (x, y, z) moves to (z, sx - 1 - x, y), every non-empty
    // value has its 6-bit channels scaled by 4 and ID byte 255; resource_id
    // becomes 0. Returns false (model unchanged) when memory runs out.
    bool PatchBadSlabVox();

    u32* data = nullptr;  // count values, owned
    u32 count = 0;        // size.x * size.y * size.z
    Vector3D<u32> size;   // extent in voxels
    u32 resource_id = 0;  // the resource that made the model; 0 from code
    TString load_error;   // see LoadError()
};

// Reads PNG models. Stateless; make one on the stack per call.
class PngVoxParser {
public:
    // Fails unless `file` is of type PNG and decodes; see ParseBytes.
    bool Parse(const FileData& file, VoxelModel& model);
    // Decodes the PNG bytes into a width x height x 1 model: the pixel at
    // image row r (0 = top), column c goes to (c, height - 1 - r, 0) as
    // R | G << 8 | B << 16 | A << 24, or 0 when A is 0. An image beyond the
    // file model limits fails. On failure model.load_error says why.
    bool ParseBytes(const u8* bytes, u32 length, VoxelModel& model);
};

// Reads slab voxel files. Stateless; make one on the stack per call.
class SlabVoxParser {
public:
    // Fails unless `file` is of type VOX; see ParseBytes.
    bool Parse(const FileData& file, VoxelModel& model);
    // Fails when the data is not longer than 12 bytes, when an extent or
    // their product exceeds the file model limits, or when the length is not
    // exactly 780 + d0 * d1 * d2 bytes (a damaged header would otherwise put
    // the palette at the wrong place); all checked before anything is
    // allocated. Otherwise the model gets size (d0, d1, d2) in file order;
    // index 255 is empty, any other index i becomes palette[i] as R | G << 8
    // | B << 16 | 0xFF << 24 with the 6-bit channels as stored. On failure
    // model.load_error says why.
    bool ParseBytes(const u8* bytes, u32 length, VoxelModel& model);
};

// Makes the "voxels" group of "res.xml" create TResource<VoxelModel>
// descriptors in `registry` (models then load on their first activation).
// The program entry calls it during start-up, before registry.Initialize().
void RegisterVoxelResources(Resources& registry);

}  // namespace KX
