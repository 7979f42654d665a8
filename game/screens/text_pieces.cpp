/*
 * Pieces are built with placement new into a fixed ring of slots. A piece's destructor hands its
 * slot back through Release, and its empty operator delete keeps the world's delete from freeing
 * pool memory.
 */
#include "game/screens/text_pieces.h"

#include <cstdint>
#include <new>

namespace Zubrik {

namespace {

// How fast a piece flies towards the viewer (voxels per second) and how
// much of its spin brakes its rise (per degree).
constexpr float kTowardsViewer = 100.0f;
constexpr float kRiseBrakePerSpin = 0.05f;

}  // namespace

TextDynamicVoxel::~TextDynamicVoxel() {
    pool.Release(slot);
}

void TextDynamicVoxel::Update() {
    const float s = anim_factor;
    angle += spin * s;
    pos.y += rise * s;
    pos.z += kTowardsViewer * s;
    // A faster spin brakes the rise more: at a spin of 90, the rise loses 4.5 voxels per second
    // for each second that passes.
    rise -= kRiseBrakePerSpin * spin * s;
}

TextPiecePool::TextPiecePool() : slots(new Slot[kSlots]), live(new bool[kSlots]()) {}

TextPiecePool::~TextPiecePool() = default;

TextDynamicVoxel* TextPiecePool::Take() {
    // The ring does not search for a free slot: if the next slot is still alive, Take fails even
    // when other slots are free.
    if (live[next])
        return nullptr;
    // Placement new runs the constructor inside the slot's bytes; Slot's alignas matches the
    // piece's alignment.
    TextDynamicVoxel* piece = ::new (static_cast<void*>(slots[next].bytes)) TextDynamicVoxel(*this, next);
    live[next] = true;
    ++live_count;
    next = (next + 1) % kSlots;
    return piece;
}

void TextPiecePool::Release(u32 slot) {
    if (slot < kSlots && live[slot]) {
        live[slot] = false;
        --live_count;
    }
}

bool TextPiecePool::Owns(const void* p, u32* slot) const {
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(slots[0].bytes);
    if (address < first || address >= first + sizeof(Slot) * kSlots)
        return false;
    const std::size_t offset = address - first;
    // Only the exact start of a slot counts, so a pointer into the middle of a piece is rejected.
    if (offset % sizeof(Slot) != 0)
        return false;
    if (slot)
        *slot = static_cast<u32>(offset / sizeof(Slot));
    return true;
}

}  // namespace Zubrik
