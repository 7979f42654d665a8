// Zubrik::TextDynamicVoxel and Zubrik::TextPiecePool — the pieces the title
// lettering breaks into when it is shot.
//
// A piece is a dynamic voxel of the title's voxel world: the world moves,
// ages, draws and finally deletes it. Its memory, though, belongs to a ring
// pool of kSlots slots made once with the title: a new piece takes the next
// slot (the index wraps), and deleting a piece only ends its life there
// (runs its destructor, marks the slot free) and never frees memory. So
// shooting the lettering allocates nothing.
//
// Lifetime: the pool must outlive every world its pieces were given to
// (destroy or clear those worlds first). Main thread only.
#pragma once

#include <cstddef>
#include <memory>

#include "engine/voxel/dynamic_voxel.h"
#include "game/base/game_types.h"

namespace Zubrik {

class TextPiecePool;

class TextDynamicVoxel : public KX::DynamicVoxel {
public:
    // Frees the pool slot (the memory stays the pool's).
    ~TextDynamicVoxel() override;
    // One step of anim_factor seconds: turns by spin, rises and flies
    // towards the viewer (100 voxels per second), the rise slowing with the
    // spin.
    void Update() override;

    // The pool owns the memory: deleting a piece (as its world does) only
    // runs the destructor.
    static void operator delete(void*) noexcept {}

    float spin = 0.0f;  // degrees per second
    float rise = 0.0f;  // voxels per second, upwards

private:
    friend class TextPiecePool;
    TextDynamicVoxel(TextPiecePool& pool, u32 slot) : pool(pool), slot(slot) {}
    TextPiecePool& pool;
    u32 slot;
};

class TextPiecePool {
public:
    static constexpr u32 kSlots = 4096;

    // Reserves the memory of every slot; nothing is allocated afterwards.
    TextPiecePool();
    ~TextPiecePool();
    TextPiecePool(const TextPiecePool&) = delete;
    TextPiecePool& operator=(const TextPiecePool&) = delete;

    // A fresh piece (default fields, life 0) in the next slot, the index
    // wrapping after the last; null when that slot's piece is still alive
    // (a world holding more than kSlots pieces), in which case the index
    // stays. The caller hands it to a world, which deletes it.
    TextDynamicVoxel* Take();

    // The slot the next Take uses.
    u32 NextSlot() const { return next; }
    // Pieces whose life has not ended.
    u32 Live() const { return live_count; }
    // Whether `p` points into slot memory of this pool, and which slot.
    bool Owns(const void* p, u32* slot) const;

private:
    friend class TextDynamicVoxel;
    struct alignas(TextDynamicVoxel) Slot {
        unsigned char bytes[sizeof(TextDynamicVoxel)];
    };
    // Marks `slot` free (the piece in it was destroyed).
    void Release(u32 slot);
    std::unique_ptr<Slot[]> slots;
    std::unique_ptr<bool[]> live;
    u32 next = 0;
    u32 live_count = 0;
};

}  // namespace Zubrik
