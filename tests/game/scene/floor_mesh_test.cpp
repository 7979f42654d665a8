// The floor's geometry: its pieces tile their regions without gaps or
// overlaps, stay on the floor, and take the duel's tint.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "game/scene/floor_mesh.h"

namespace {

using Zubrik::FloorMesh;
using Zubrik::SceneVertexList;

const float* VertexOf(const SceneVertexList& list, KX::u32 i) {
    return reinterpret_cast<const float*>(list.items + i * SceneVertexList::kStride);
}
const float* ColourOf(const SceneVertexList& list, KX::u32 i) {
    return VertexOf(list, i) + 5;
}

// Summed area of the triangles of `list` whose three vertices satisfy `keep`.
double Area(const SceneVertexList& list, const std::function<bool(const float*)>& keep) {
    double area = 0;
    for (KX::u32 t = 0; t + 2 < list.vertex_count; t += 3) {
        const float *a = VertexOf(list, t), *b = VertexOf(list, t + 1), *c = VertexOf(list, t + 2);
        if (!keep(a) || !keep(b) || !keep(c))
            continue;
        area += std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2;
    }
    return area;
}

TEST(FloorMesh, EveryVertexLiesOnTheFloorWithAColourInRange) {
    const FloorMesh mesh;
    const float e = FloorMesh::kHalf;
    for (const SceneVertexList* list : {&mesh.base, &mesh.overlay}) {
        ASSERT_GT(list->vertex_count, 0u);
        EXPECT_EQ(list->vertex_count % 3, 0u) << "whole triangles";
        for (KX::u32 i = 0; i < list->vertex_count; ++i) {
            const float* v = VertexOf(*list, i);
            EXPECT_GE(v[0], -e - 1e-4f);
            EXPECT_LE(v[0], e + 1e-4f);
            EXPECT_GE(v[1], -e - 1e-4f);
            EXPECT_LE(v[1], e + 1e-4f);
            EXPECT_EQ(v[2], FloorMesh::kZ);
            for (int c = 0; c < 4; ++c) {
                EXPECT_GE(ColourOf(*list, i)[c], 0.0f);
                EXPECT_LE(ColourOf(*list, i)[c], 1.0f);
            }
        }
    }
}

TEST(FloorMesh, PiecesTileTheirRegionsOnce) {
    const FloorMesh mesh;
    const float e = FloorMesh::kHalf;
    // The opaque base covers the whole floor exactly once.
    EXPECT_NEAR(Area(mesh.base, [](const float*) { return true; }), 4.0 * e * e, 1e-2);
    // The pit's stripes, light and dark, cover the band below the pit's top
    // edge (y = -44) exactly once: no gaps between stripes, none cut twice.
    const double pit = Area(mesh.overlay, [](const float* v) {
        const float* rgba = v + 5;
        return v[1] <= -44.0f + 1e-4f && rgba[0] > rgba[2];
    });
    EXPECT_NEAR(pit, 2.0 * e * (e - 44.0), 1e-2);
}

TEST(FloorMesh, TintScalesGreenAndBlueAndComesBack) {
    FloorMesh mesh;
    const FloorMesh calm;
    mesh.Tint(0.5f);
    for (KX::u32 i = 0; i < mesh.overlay.vertex_count; ++i) {
        const float *t = ColourOf(mesh.overlay, i), *c = ColourOf(calm.overlay, i);
        EXPECT_FLOAT_EQ(t[0], c[0]);
        EXPECT_FLOAT_EQ(t[1], c[1] * 0.5f);
        EXPECT_FLOAT_EQ(t[2], c[2] * 0.5f);
        EXPECT_FLOAT_EQ(t[3], c[3]);
    }
    mesh.Tint(1.0f);
    for (KX::u32 i = 0; i < mesh.base.vertex_count; ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(ColourOf(mesh.base, i)[c], ColourOf(calm.base, i)[c]);
}

}  // namespace
