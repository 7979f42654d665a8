// The dynamic voxel list of a world: bounded with eviction from the middle,
// ageing with swap-remove, and the geometry of the lit batch.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/voxel/voxel_space.h"

namespace {

using KX::u16;
using KX::u32;
using V3 = KX::Vector3D<KX::u32>;
using F3 = KX::Vector3D<float>;

// Logs its updates and its destruction by name.
struct Journal {
    std::vector<int> updated;
    std::vector<int> deleted;
    // The anim_factor each Update saw. The tests expect it to equal the step passed to
    // VoxelSpace2::Update.
    std::vector<float> steps_seen;
};

// Reports each Update and its own destruction to a shared Journal, so tests can see both the
// update order and which voxels the space deleted.
class TracedVoxel : public KX::DynamicVoxel {
public:
    TracedVoxel(Journal& journal, int name, float lifetime) : journal(journal), name(name) {
        life = lifetime;
    }
    ~TracedVoxel() override { journal.deleted.push_back(name); }
    void Update() override {
        journal.updated.push_back(name);
        journal.steps_seen.push_back(anim_factor);
    }
    Journal& journal;
    int name;
};

// This cast is valid only because every voxel these tests add is a TracedVoxel.
int NameAt(const KX::VoxelSpace2& space, u32 i) {
    return static_cast<const TracedVoxel*>(space.dynamic_voxels[i])->name;
}

class DynamicList : public testing::Test {
protected:
    void Make(u32 max) { ASSERT_TRUE(space.SetSize(V3(8, 8, 2), V3(8, 8, 2), max)); }
    // The space takes the new voxel and deletes it itself, as the Journal's deleted list shows.
    void Add(int name, float life) { space.AddDynamicVoxel(new TracedVoxel(journal, name, life)); }
    std::vector<int> Names() const {
        std::vector<int> names;
        for (u32 i = 0; i < space.dynamic_voxels.count; ++i)
            names.push_back(NameAt(space, i));
        return names;
    }
    Journal journal;
    KX::VoxelSpace2 space;
};

// When the list is full, adding deletes the voxel at index 2 of 4, shifts the later ones down and
// appends the new one. So 0 1 2 3 plus 4 gives 0 1 3 4, and adding 5 drops 3, which is now at
// index 2. A null pointer is ignored.
TEST_F(DynamicList, FullListEvictsTheMiddleVoxelAndKeepsOrder) {
    Make(4);
    for (int name = 0; name < 4; ++name)
        Add(name, 1.0f);
    Add(4, 1.0f);
    EXPECT_EQ(journal.deleted, std::vector<int>({2}));
    EXPECT_EQ(Names(), std::vector<int>({0, 1, 3, 4}));
    Add(5, 1.0f);
    EXPECT_EQ(Names(), std::vector<int>({0, 1, 4, 5}));
    space.AddDynamicVoxel(nullptr);
    EXPECT_EQ(space.dynamic_voxels.count, 4u);
}

// Update subtracts the step from life, calls the voxel's Update, and removes a voxel whose life is
// at or below zero by moving the last voxel into its slot. The moved voxel is handled in the same
// pass, giving the order 0, 2, 1 with no voxel stepped twice. Voxel 1 ends at 2.0 - 0.5 = 1.5.
TEST_F(DynamicList, UpdateAgesStepsOnceAndRetiresAtLifeZero) {
    Make(8);
    Add(0, 0.5f);   // exactly 0 after the step: dies
    Add(1, 2.0f);
    Add(2, 0.25f);  // below 0: dies
    space.Update(0.5f);
    EXPECT_EQ(journal.updated, std::vector<int>({0, 2, 1}));  // 2 moved into slot 0
    for (float step : journal.steps_seen)
        EXPECT_FLOAT_EQ(step, 0.5f);
    EXPECT_EQ(journal.deleted, std::vector<int>({0, 2}));
    EXPECT_EQ(Names(), std::vector<int>({1}));
    EXPECT_FLOAT_EQ(space.dynamic_voxels[0]->life, 1.5f);
}

// Voxel 0 ends at -0.1 and dies. Voxel 2 moves into slot 0 and is stepped once, so both survivors
// end at 5.0 - 0.2 = 4.8.
TEST_F(DynamicList, WhenTheFirstOfThreeDiesTheThirdTakesItsSlotAndIsStepped) {
    Make(8);
    Add(0, 0.1f);
    Add(1, 5.0f);
    Add(2, 5.0f);
    space.Update(0.2f);
    EXPECT_EQ(Names(), std::vector<int>({2, 1}));
    EXPECT_EQ(journal.updated, std::vector<int>({0, 2, 1}));
    EXPECT_FLOAT_EQ(space.dynamic_voxels[0]->life, 4.8f);
    EXPECT_FLOAT_EQ(space.dynamic_voxels[1]->life, 4.8f);
}

// Clear deletes from the last voxel to the first. Free, and the destructor of another space, also
// delete the voxels they hold.
TEST_F(DynamicList, ClearingFreeingAndDestroyingTheSpaceDeleteTheVoxels) {
    Make(8);
    Add(0, 1.0f);
    Add(1, 1.0f);
    space.Clear();
    EXPECT_EQ(journal.deleted, std::vector<int>({1, 0}));  // last first
    Add(2, 1.0f);
    space.Free();
    EXPECT_EQ(journal.deleted.back(), 2);
    {
        KX::VoxelSpace2 other;
        ASSERT_TRUE(other.SetSize(V3(4, 4, 1), V3(4, 4, 1), 2));
        other.AddDynamicVoxel(new TracedVoxel(journal, 3, 1.0f));
    }
    EXPECT_EQ(journal.deleted.back(), 3);
}

// Each slot holds the same 36-index, 12-triangle cube pattern, offset by 8 vertices per slot. For
// example, slot 1 uses 8 + cube[j].
TEST_F(DynamicList, IndexBufferIsTheCubePatternPerSlot) {
    Make(3);
    const u16 cube[36] = {2, 3, 0, 1, 2, 0, 4, 0, 3, 7, 4, 3, 2, 1, 5, 6, 2, 5,
                          1, 0, 4, 5, 1, 4, 7, 3, 2, 6, 7, 2, 4, 7, 6, 5, 4, 6};
    for (u32 slot = 0; slot < 3; ++slot)
        for (u32 j = 0; j < 36; ++j)
            ASSERT_EQ(space.dynamic_indices[slot * 36 + j], 8 * slot + cube[j]);
}

// A maximum of kMaxDynamicVoxels is accepted. One more is refused and leaves the space with no
// chunks.
TEST_F(DynamicList, MaxTooLargeFor16BitIndicesIsRefused) {
    EXPECT_TRUE(space.SetSize(V3(8, 8, 2), V3(8, 8, 2), KX::kMaxDynamicVoxels));
    EXPECT_FALSE(space.SetSize(V3(8, 8, 2), V3(8, 8, 2), KX::kMaxDynamicVoxels + 1));
    EXPECT_EQ(space.num_chunks, 0u);
}

void ExpectNear(const float* got, const F3& want, const char* what) {
    EXPECT_NEAR(got[0], want.x, 1e-5f) << what;
    EXPECT_NEAR(got[1], want.y, 1e-5f) << what;
    EXPECT_NEAR(got[2], want.z, 1e-5f) << what;
}

// A voxel at (1,1,1) with half size 0.5 has corners 0 to 3 on z = 1.5 and 4 to 7 on z = 0.5. Each
// face normal is scaled componentwise by (2,3,4) and stored on one corner; the front normal, for
// instance, becomes (0,0,4) on corner 0. The colour word is copied byte by byte, lowest byte
// first.
TEST(DynamicVoxelGeometry, UnrotatedVoxelCoversItsCubeWithFaceNormalsOnShadingCorners) {
    KX::DynamicVoxel voxel;
    voxel.pos = F3(1.0f, 1.0f, 1.0f);
    voxel.half_size = 0.5f;
    voxel.angle = 0.0f;
    voxel.color = 0x80C04020;  // bytes 20 40 C0 80
    KX::DynamicVoxelVertex v[8];
    KX::WriteDynamicVoxelVertices(voxel, F3(2.0f, 3.0f, 4.0f), v);
    const F3 corners[8] = {{0.5f, 0.5f, 1.5f}, {1.5f, 0.5f, 1.5f}, {1.5f, 1.5f, 1.5f},
                           {0.5f, 1.5f, 1.5f}, {0.5f, 0.5f, 0.5f}, {1.5f, 0.5f, 0.5f},
                           {1.5f, 1.5f, 0.5f}, {0.5f, 1.5f, 0.5f}};
    for (int i = 0; i < 8; ++i) {
        ExpectNear(v[i].position, corners[i], "corner");
        EXPECT_EQ(v[i].color[0], 0x20);
        EXPECT_EQ(v[i].color[1], 0x40);
        EXPECT_EQ(v[i].color[2], 0xC0);
        EXPECT_EQ(v[i].color[3], 0x80);
    }
    struct Shade {
        int corner;
        F3 normal;
        const char* face;
    };
    const Shade shades[] = {{0, {0, 0, 4}, "front"}, {2, {0, 3, 0}, "up"},    {5, {2, 0, 0}, "right"},
                            {6, {0, 0, -4}, "back"}, {4, {0, -3, 0}, "down"}, {3, {-2, 0, 0}, "left"}};
    for (const Shade& s : shades)
        ExpectNear(v[s.corner].normal, s.normal, s.face);
}

// The angle is in degrees, and a positive turn about +z takes +x to +y.
TEST(DynamicVoxelGeometry, RotationFollowsTheRightHandRule) {
    KX::DynamicVoxel voxel;
    voxel.pos = F3(10.0f, 0.0f, 0.0f);
    voxel.half_size = 1.0f;
    voxel.axis = F3(0.0f, 0.0f, 1.0f);
    voxel.angle = 90.0f;
    KX::DynamicVoxelVertex v[8];
    KX::WriteDynamicVoxelVertices(voxel, F3(1.0f, 1.0f, 1.0f), v);
    // (-1, -1, 1) turned 90 degrees about +z is (1, -1, 1).
    ExpectNear(v[0].position, F3(11.0f, -1.0f, 1.0f), "corner 0");
    // The right face (+x) now looks along +y.
    ExpectNear(v[5].normal, F3(0.0f, 1.0f, 0.0f), "right normal");
    ExpectNear(v[0].normal, F3(0.0f, 0.0f, 1.0f), "front normal");
}

// One cube of 8 vertices is written per voxel and the count is returned. Voxel 2 sits at x = 8, so
// its corner 2 lies at (8.5, 0.5, 0.5). Voxel 1's front normal is halved by the light scale.
TEST_F(DynamicList, BuildDynamicVerticesWritesOneCubePerVoxel) {
    Make(4);
    space.dynamic_light_scale = F3(0.5f, 0.5f, 0.5f);
    for (int i = 0; i < 3; ++i) {
        auto* voxel = new TracedVoxel(journal, i, 1.0f);
        voxel->pos = F3(float(i) * 4.0f, 0.0f, 0.0f);
        space.AddDynamicVoxel(voxel);
    }
    EXPECT_EQ(space.BuildDynamicVertices(), 3u);
    ExpectNear(space.dynamic_vertices[2 * 8 + 2].position, F3(8.5f, 0.5f, 0.5f), "voxel 2 corner 2");
    ExpectNear(space.dynamic_vertices[8 + 0].normal, F3(0.0f, 0.0f, 0.5f), "scaled front normal");
}

}  // namespace
