/*
 * Holds a dense box of packed 32-bit voxel values and fills it from PNG images or slab voxel
 * files. CreateFromData picks a parser by file type. Each parser checks the extents against the
 * file model limits, sizes the model through SetSize, then converts pixels or palette indices into
 * values. Slab results are then reoriented and rescaled by PatchBadSlabVox. Parsers report failure
 * through the model's load_error.
 */
#include "engine/voxel/voxel_model.h"

#include <new>
#include <utility>
#include <vector>

#include "engine/foundation/files.h"
#include "engine/render/image_decode.h"
#include "engine/resources/resources.h"

namespace KX {

namespace {

constexpr u32 kSlabHeaderBytes = 12;
constexpr u32 kSlabPaletteBytes = 768;
constexpr u8 kSlabEmptyIndex = 255;

u32 ReadLittleEndian32(const u8* p) {
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}

// Whether a model of `x` x `y` x `z` read from a file may be built; if not,
// `error` says why. Each extent is checked before the product, so the
// product cannot wrap.
bool FileModelSizeAllowed(u32 x, u32 y, u32 z, TString& error) {
    if (x > kMaxFileModelExtent || y > kMaxFileModelExtent || z > kMaxFileModelExtent) {
        error.Printf("the model is %u x %u x %u voxels; at most %u are allowed along each axis", x, y, z,
                     kMaxFileModelExtent);
        return false;
    }
    if (u64(x) * y * z > kMaxFileModelVoxels) {
        error.Printf("the model is %u x %u x %u voxels; at most %u voxels are allowed", x, y, z,
                     kMaxFileModelVoxels);
        return false;
    }
    return true;
}

}  // namespace

VoxelModel::VoxelModel(u32 id) : resource_id(id) {}

VoxelModel::~VoxelModel() { delete[] data; }

bool VoxelModel::SetSize(const Vector3D<u32>& new_size) {
    // An unchanged size keeps the contents; the count == 0 test covers sizes with a zero extent,
    // where data is null by design.
    if (new_size == size && (data || count == 0))
        return true;
    // Everything is reset before validating, so every failure below leaves an empty model rather
    // than a stale size over freed data.
    delete[] data;
    data = nullptr;
    count = 0;
    size = Vector3D<u32>();
    // Taken in 64 bits; 1024 x 1024 x 1024 exceeds kMaxModelVoxels and is refused before any
    // allocation.
    const u64 voxels = u64(new_size.x) * new_size.y * new_size.z;
    if (voxels > kMaxModelVoxels)
        return false;
    if (voxels > 0) {
        data = new (std::nothrow) u32[voxels];
        if (!data)
            return false;
    }
    count = static_cast<u32>(voxels);
    size = new_size;
    return true;
}

void VoxelModel::Fill(u32 value) {
    for (u32 i = 0; i < count; ++i)
        data[i] = value;
}

void VoxelModel::SetSolidAlpha(u8 alpha) {
    // Only values whose ID byte is non-zero are touched, and only that byte changes, so colours
    // survive.
    for (u32 i = 0; i < count; ++i)
        if (data[i] >> 24)
            data[i] = (data[i] & 0x00FFFFFFu) | (u32(alpha) << 24);
}

void VoxelModel::SetSolidAlpha(const Vector3D<u32>& pos, u8 alpha) {
    u32& value = data[pos.x + size.x * (pos.y + size.y * pos.z)];
    if (value >> 24)
        value = (value & 0x00FFFFFFu) | (u32(alpha) << 24);
}

void VoxelModel::Swap(VoxelModel& other) {
    std::swap(data, other.data);
    std::swap(count, other.count);
    std::swap(size, other.size);
    std::swap(resource_id, other.resource_id);
}

void VoxelModel::ApplyParameters(const ResourceParameter*, u32) {}

bool VoxelModel::CreateFromData(const FileData& file) {
    // Cleared first, so an error left by an earlier load does not outlive a successful one.
    load_error.Clear();
    switch (file.type) {
    case FileType::PNG:
        return PngVoxParser().Parse(file, *this);
    case FileType::VOX:
        if (!SlabVoxParser().Parse(file, *this))
            return false;
        // PatchBadSlabVox fails only when its new buffer cannot be allocated, hence the single
        // message.
        if (PatchBadSlabVox())
            return true;
        load_error = "out of memory";
        return false;
    default:
        load_error = "not a voxel model file (.png or .vox)";
        return false;
    }
}

bool VoxelModel::PatchBadSlabVox() {
    const Vector3D<u32> old = size;
    // The turned box has the same volume; with count 0 some extent is 0 and the loops never run.
    u32* turned = count ? new (std::nothrow) u32[count] : nullptr;
    if (count && !turned)
        return false;
    // New size (sz, sx, sy): (x, y, z) -> (z, sx - 1 - x, y).
    const u32 nx = old.z, ny = old.x;
    for (u32 z = 0; z < old.z; ++z)
        for (u32 y = 0; y < old.y; ++y)
            for (u32 x = 0; x < old.x; ++x) {
                // Worked example: old size (2, 3, 4) becomes (4, 2, 3), so nx = 4 and ny = 2; the
                // voxel at (0, 1, 2) goes to (2, 1, 1), index 2 + 4 * (1 + 2 * 1) = 14.
                const u32 v = data[x + old.x * (y + old.y * z)];
                const u32 to = z + nx * ((old.x - 1 - x) + ny * y);
                // The mask keeps the low six bits of each channel, so shifting the whole value by
                // 2 cannot carry into the next byte: 63 becomes 252. Non-empty voxels get ID byte
                // 255; 0 stays empty.
                turned[to] = v ? (((v & 0x003F3F3Fu) << 2) | 0xFF000000u) : 0;
            }
    delete[] data;
    data = turned;
    size = Vector3D<u32>(old.z, old.x, old.y);
    resource_id = 0;
    return true;
}

bool PngVoxParser::Parse(const FileData& file, VoxelModel& model) {
    return file.type == FileType::PNG && ParseBytes(file.data, file.size, model);
}

bool PngVoxParser::ParseBytes(const u8* bytes, u32 length, VoxelModel& model) {
    std::vector<unsigned char> pixels;
    unsigned long width = 0, height = 0;
    if (decodePNG(pixels, width, height, bytes, length) != ImageDecode_Ok) {
        model.load_error = "not a PNG image that can be decoded";
        return false;
    }
    // unsigned long can be 64 bits wide, so extents beyond u32 are refused before the casts below.
    if (width > 0xFFFFFFFFul || height > 0xFFFFFFFFul ||
        !FileModelSizeAllowed(static_cast<u32>(width), static_cast<u32>(height), 1, model.load_error))
        return false;
    if (!model.SetSize(Vector3D<u32>(static_cast<u32>(width), static_cast<u32>(height), 1))) {
        model.load_error = "out of memory";
        return false;
    }
    const u32 w = static_cast<u32>(width), h = static_cast<u32>(height);
    for (u32 r = 0; r < h; ++r) {
        // The decoder yields rows top to bottom, four bytes per pixel in R, G, B, A order; with
        // height 4, image row 0 lands in model row 3, so model y grows upwards.
        const unsigned char* p = pixels.data() + size_t(r) * w * 4;
        u32* out = model.data + size_t(h - 1 - r) * w;
        for (u32 c = 0; c < w; ++c, p += 4)
            out[c] = p[3] ? (u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24) : 0;
    }
    return true;
}

bool SlabVoxParser::Parse(const FileData& file, VoxelModel& model) {
    return file.type == FileType::VOX && ParseBytes(file.data, file.size, model);
}

bool SlabVoxParser::ParseBytes(const u8* bytes, u32 length, VoxelModel& model) {
    if (!bytes || length <= kSlabHeaderBytes) {
        model.load_error = "the file is too short for a slab voxel header";
        return false;
    }
    const u32 d0 = ReadLittleEndian32(bytes);
    const u32 d1 = ReadLittleEndian32(bytes + 4);
    const u32 d2 = ReadLittleEndian32(bytes + 8);
    // Sizes and length are checked before allocating, so that a damaged
    // header can neither ask for gigabytes nor make the product wrap.
    if (!FileModelSizeAllowed(d0, d1, d2, model.load_error))
        return false;
    const u64 voxels = u64(d0) * d1 * d2;
    // Example: a 2 x 2 x 2 file must be exactly 12 + 8 + 768 = 788 bytes; with the extents capped
    // this sum cannot overflow 64 bits.
    const u64 expected = kSlabHeaderBytes + voxels + kSlabPaletteBytes;
    if (u64(length) != expected) {
        model.load_error.Printf("the file holds %u bytes, but a %u x %u x %u slab file has %llu", length, d0, d1,
                                d2, static_cast<unsigned long long>(expected));
        return false;
    }
    if (!model.SetSize(Vector3D<u32>(d0, d1, d2))) {
        model.load_error = "out of memory";
        return false;
    }
    const u8* index = bytes + kSlabHeaderBytes;
    const u8* palette = index + voxels;
    for (u32 i = 0; i < model.count; ++i) {
        const u8 entry = index[i];
        if (entry == kSlabEmptyIndex) {
            model.data[i] = 0;
            continue;
        }
        // Index 254, the largest non-empty one, reads bytes 762 to 764 of the 768-byte palette.
        // Channels stay 6-bit here; PatchBadSlabVox widens them.
        const u8* rgb = palette + 3u * entry;
        model.data[i] = u32(rgb[0]) | u32(rgb[1]) << 8 | u32(rgb[2]) << 16 | 0xFF000000u;
    }
    return true;
}

void RegisterVoxelResources(Resources& registry) {
    registry.SetFactory(ResourceType::VoxelModel, &CreateTResource<VoxelModel>);
}

}  // namespace KX
