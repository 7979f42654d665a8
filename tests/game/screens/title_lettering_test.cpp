// The title's lettering without a display: holes of radius 2 where the
// pointer aims, the lettering whole again on the next pass, and the pieces
// living in the title's ring pool.
#include "game/screens/title_lettering.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/voxel/voxel_model.h"
#include "game/screens/text_pieces.h"

namespace {

using KX::u32;
using Zubrik::TextDynamicVoxel;
using Zubrik::TextPiecePool;
using Zubrik::TitleLettering;

constexpr u32 kModelWidth = 304, kModelHeight = 16;

// A model as wide as the lettering, every voxel set to `color`.
void FillModel(KX::VoxelModel& model, u32 color) {
    ASSERT_TRUE(model.SetSize({kModelWidth, kModelHeight, 1}));
    for (u32 y = 0; y < kModelHeight; ++y)
        for (u32 x = 0; x < kModelWidth; ++x)
            model.Set(x, y, 0, color);
}

class TitleLetteringTest : public ::testing::Test {
protected:
    void SetUp() override {
        FillModel(back, 0xFF0000FFu);
        FillModel(front, 0xFF00FF00u);
        ASSERT_TRUE(lettering.Create(&back, &front));
        lettering.Update(0.0f);  // the first pass writes the lettering
    }
    // The value the lettering has at (x, y, z) when it is whole.
    static u32 Whole(int x, int y, int z) {
        if (x < 16 || x >= 16 + static_cast<int>(kModelWidth) || y < 0 || y >= static_cast<int>(kModelHeight))
            return 0;
        return z == 0 ? 0xFF0000FFu : 0xFF00FF00u;
    }
    // Voxels that differ from the whole lettering.
    u32 Missing() const {
        u32 n = 0;
        for (int z = 0; z < 2; ++z)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 320; ++x)
                    n += lettering.world.Get({static_cast<u32>(x), static_cast<u32>(y), static_cast<u32>(z)}) !=
                         Whole(x, y, z);
        return n;
    }

    KX::VoxelModel back, front;
    TextPiecePool pool;
    TitleLettering lettering{pool};
};

TEST_F(TitleLetteringTest, APassStartsAtItsBeginningWithTheLetteringWhole) {
    EXPECT_FLOAT_EQ(TitleLettering::kScrollStart, lettering.scroll);
    EXPECT_EQ(0u, Missing());
    lettering.Update(0.5f);
    EXPECT_FLOAT_EQ(TitleLettering::kScrollStart + 20.0f, lettering.scroll);
}

// A shot removes exactly the voxels of both layers within distance 2 of the
// aimed voxel (z = 0), and nothing outside the world.
TEST_F(TitleLetteringTest, AShotMakesASphericalHoleOfRadiusTwo) {
    struct Case {
        const char* what;
        int x, y;  // the voxel aimed at
        u32 removed;
    };
    // Layer z = 0: the 13 voxels of the disc of radius 2; layer z = 1: the 9
    // with dx^2 + dy^2 <= 3.
    const Case cases[] = {
        {"inside", 100, 8, 13 + 9},
        {"on the bottom row", 100, 0, 9 + 6},      // rows 0..2 only
        {"at the left end of the lettering", 16, 8, 9 + 6},
        {"above the lettering", 100, 17, 1 + 0},   // only (100, 15) is within 2 of (100, 17)
        {"far outside", 100, 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        lettering.world.MakeHole({c.x, c.y, 0}, TitleLettering::kHoleRadius, true);
        EXPECT_EQ(c.removed, Missing());
        for (int z = 0; z < 2; ++z)
            for (int y = c.y - 3; y <= c.y + 3; ++y)
                for (int x = c.x - 3; x <= c.x + 3; ++x) {
                    if (x < 0 || y < 0 || y >= 16)
                        continue;
                    const int d2 = (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) + z * z;
                    const u32 expected = d2 <= 4 ? 0u : Whole(x, y, z);
                    EXPECT_EQ(expected, lettering.world.Get({static_cast<u32>(x), static_cast<u32>(y),
                                                             static_cast<u32>(z)}))
                        << x << "," << y << "," << z;
                }
        lettering.Destroy();
    }
}

// The pointer's position maps onto the voxel the shot removes.
TEST_F(TitleLetteringTest, TheShotGoesWhereThePointerAims) {
    struct Case {
        float tx, ty, aspect;
    };
    const Case cases[] = {{0.5f, 0.8f, 4.0f / 3.0f}, {0.3f, 0.85f, 16.0f / 9.0f}, {0.7f, 0.75f, 1.25f}};
    lettering.Update(3.0f);  // the line has come into view
    for (const Case& c : cases) {
        const KX::Vector3D<int> aim = lettering.AimedVoxel(c.tx, c.ty, c.aspect);
        ASSERT_GE(aim.y, 0);
        ASSERT_LT(aim.y, 16);
        lettering.Shoot(c.tx, c.ty, c.aspect);
        EXPECT_EQ(0u, lettering.world.Get({static_cast<u32>(aim.x), static_cast<u32>(aim.y), 0}));
        EXPECT_EQ(0u, lettering.world.Get({static_cast<u32>(aim.x), static_cast<u32>(aim.y), 1}));
    }
}

// Every voxel a view can aim at lies in the part of the line that is drawn,
// also in windows wider than 16:9, whose left edge shows line left of the
// scroll position.
TEST_F(TitleLetteringTest, TheDrawnPartCoversTheWholeView) {
    const float aspects[] = {1.25f, 4.0f / 3.0f, 16.0f / 9.0f, 2560.0f / 1080.0f, 32.0f / 9.0f};
    lettering.Update(3.0f);
    for (const float aspect : aspects) {
        float margin = -1.0f, width = -1.0f;
        TitleLettering::VisibleSpan(aspect, margin, width);
        EXPECT_GE(margin, 0.0f) << aspect;
        const float first = lettering.scroll - margin, last = first + width;
        for (const float ty : {0.7f, 0.8f, 0.9f}) {
            EXPECT_GE(static_cast<float>(lettering.AimedVoxel(0.0f, ty, aspect).x), first) << aspect;
            EXPECT_LT(static_cast<float>(lettering.AimedVoxel(1.0f, ty, aspect).x), last) << aspect;
        }
    }
}

TEST_F(TitleLetteringTest, TheLetteringIsWholeAgainOnTheNextPass) {
    lettering.Update(3.0f);
    for (int x = 20; x < 300; x += 3)
        lettering.world.MakeHole({x, 8, 0}, TitleLettering::kHoleRadius, true);
    ASSERT_GT(Missing(), 1000u);
    const u32 live = pool.Live();
    ASSERT_GT(live, 0u);
    // To the end of the pass: the pieces die on the way, nothing is renewed.
    while (lettering.scroll < TitleLettering::kScrollEnd)
        lettering.Update(0.25f);
    EXPECT_GT(Missing(), 1000u);
    lettering.Update(1.0f / 60.0f);
    EXPECT_EQ(0u, Missing());
    EXPECT_NEAR(TitleLettering::kScrollStart, lettering.scroll, 1.0f);
    // Renewing took no voxel away: no piece was made by it.
    EXPECT_EQ(0u, pool.Live());
}

TEST_F(TitleLetteringTest, EveryPieceComesFromThePoolAndLeavesWithItsLife) {
    lettering.Update(3.0f);
    for (int x = 20; x < 300; x += 2)
        lettering.world.MakeHole({x, 8, 0}, TitleLettering::kHoleRadius, true);
    const KX::VoxelSpace2& world = lettering.world;
    ASSERT_EQ(world.max_dynamic_voxels, world.dynamic_voxels.count);  // the world holds as many as it can
    EXPECT_EQ(world.dynamic_voxels.count, pool.Live());
    for (u32 i = 0; i < world.dynamic_voxels.count; ++i) {
        const TextDynamicVoxel* piece = dynamic_cast<const TextDynamicVoxel*>(world.dynamic_voxels[i]);
        ASSERT_NE(nullptr, piece);
        EXPECT_TRUE(pool.Owns(piece, nullptr));
        EXPECT_TRUE(piece->half_size == 0.5f || piece->half_size == 0.25f);
        EXPECT_GE(piece->life, 0.2f - 1e-6f);
        EXPECT_LE(piece->life, 0.5f);
        EXPECT_GE(piece->spin, 900.0f);
        EXPECT_LE(piece->spin, 1700.0f);
    }
    // A piece flies up and towards the viewer.
    const TextDynamicVoxel* first = dynamic_cast<const TextDynamicVoxel*>(world.dynamic_voxels[0]);
    const float y = first->pos.y, z = first->pos.z;
    lettering.Update(0.01f);
    EXPECT_GT(first->pos.z, z);
    EXPECT_GT(first->pos.y, y);
    for (int i = 0; i < 60; ++i)
        lettering.Update(0.01f);
    EXPECT_EQ(0u, world.dynamic_voxels.count);
    EXPECT_EQ(0u, pool.Live());
}

TEST(TextPiecePool, TheRingWrapsOntoTheSameMemory) {
    TextPiecePool pool;
    std::vector<const void*> first_round;
    struct Step {
        u32 takes;
        u32 expected_next;
    };
    // Each piece dies at once: the next round finds its slot free.
    const Step steps[] = {{1, 1}, {TextPiecePool::kSlots - 2, TextPiecePool::kSlots - 1}, {1, 0}, {5, 5}};
    u32 taken = 0;
    for (const Step& s : steps) {
        for (u32 i = 0; i < s.takes; ++i, ++taken) {
            TextDynamicVoxel* piece = pool.Take();
            ASSERT_NE(nullptr, piece);
            u32 slot = 0;
            ASSERT_TRUE(pool.Owns(piece, &slot));
            EXPECT_EQ(taken % TextPiecePool::kSlots, slot);
            if (taken < TextPiecePool::kSlots)
                first_round.push_back(piece);
            else
                EXPECT_EQ(first_round[slot], piece);  // the same memory again
            EXPECT_EQ(1u, pool.Live());
            delete piece;  // as a world deletes it: only its life ends
            EXPECT_EQ(0u, pool.Live());
        }
        EXPECT_EQ(s.expected_next, pool.NextSlot());
    }
}

TEST(TextPiecePool, ALiveSlotIsNeverTakenTwice) {
    TextPiecePool pool;
    std::vector<TextDynamicVoxel*> pieces;
    for (u32 i = 0; i < TextPiecePool::kSlots; ++i)
        pieces.push_back(pool.Take());
    EXPECT_EQ(TextPiecePool::kSlots, pool.Live());
    EXPECT_EQ(nullptr, pool.Take());  // slot 0 is still alive
    EXPECT_EQ(0u, pool.NextSlot());
    delete pieces[0];
    TextDynamicVoxel* again = pool.Take();
    EXPECT_EQ(pieces[0], again);
    pieces[0] = again;
    for (TextDynamicVoxel* p : pieces)
        delete p;
    EXPECT_EQ(0u, pool.Live());
}

TEST(TextPiecePool, OnlyItsOwnSlotsBelongToIt) {
    TextPiecePool pool, other;
    TextDynamicVoxel* piece = other.Take();
    int local = 0;
    EXPECT_FALSE(pool.Owns(piece, nullptr));
    EXPECT_FALSE(pool.Owns(&local, nullptr));
    EXPECT_TRUE(other.Owns(piece, nullptr));
    EXPECT_FALSE(other.Owns(reinterpret_cast<const char*>(piece) + 1, nullptr));
    delete piece;
}

}  // namespace
