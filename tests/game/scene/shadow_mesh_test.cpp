// The shadow map as geometry: it covers every patch of the map that shows a
// shadow once, leaves out empty patches and the floor under bricks, and its
// vertex colours give the linear filter's picture (exactly wherever the
// filtered strength is linear, within the filter's twist at corners).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/scene/shadow_mesh.h"

namespace {

using Zubrik::SceneVertexList;
using Zubrik::ShadowMeshLayout;
using KX::u32;
namespace ShadowMesh = Zubrik::ShadowMesh;

constexpr u32 kBrick = 242u << 24, kRubble = 241u << 24, kFaint = 64u << 24;

const float* VertexOf(const SceneVertexList& list, u32 i) {
    return reinterpret_cast<const float*>(list.items + i * SceneVertexList::kStride);
}

// The strength (0 ... 255) OpenGL's linear filter reads at texel units
// (s, t) of a texture of the map's size with clamped edges: what the mesh
// is to show.
float Filtered(const u32* texels, const ShadowMeshLayout& layout, float s, float t) {
    const float x = s - 0.5f, y = t - 0.5f;
    const float fx0 = std::floor(x), fy0 = std::floor(y);
    const float wx = x - fx0, wy = y - fy0;
    auto clamp = [](float v, u32 count) {
        return static_cast<u32>(std::min(std::max(v, 0.0f), static_cast<float>(count - 1)));
    };
    const u32 xs[2] = {clamp(fx0, layout.columns), clamp(fx0 + 1.0f, layout.columns)};
    const u32 ys[2] = {clamp(fy0, layout.rows), clamp(fy0 + 1.0f, layout.rows)};
    auto at = [&](int dx, int dy) {
        return static_cast<float>(ShadowMesh::Strength(texels[ys[dy] * layout.columns + xs[dx]]));
    };
    const float low = at(0, 0) + (at(1, 0) - at(0, 0)) * wx;
    const float high = at(0, 1) + (at(1, 1) - at(0, 1)) * wx;
    return low + (high - low) * wy;
}

// A small map with texels set block by block.
struct Map {
    ShadowMeshLayout layout;
    std::vector<u32> texels;

    Map(u32 columns, u32 rows) : texels(columns * rows, 0) {
        layout.columns = columns;
        layout.rows = rows;
        layout.origin_x = -3.0f;
        layout.origin_y = 5.0f;
        layout.texel = 2.0f;
        layout.z = -0.5f;
    }
    void Fill(u32 x0, u32 y0, u32 x1, u32 y1, u32 value) {
        for (u32 y = y0; y < y1; ++y)
            for (u32 x = x0; x < x1; ++x)
                texels[y * layout.columns + x] = value;
    }
    u32 At(float s, float t) const {  // the texel holding texel unit (s, t), clamped
        const u32 x = std::min(static_cast<u32>(std::max(s, 0.0f)), layout.columns - 1);
        const u32 y = std::min(static_cast<u32>(std::max(t, 0.0f)), layout.rows - 1);
        return texels[y * layout.columns + x];
    }
};

// The grid coordinate below `v` in texel units: 0, the texel centres, the
// far edge.
float GridBelow(float v, u32 count) {
    if (v < 0.5f)
        return 0.0f;
    if (v >= count - 0.5f)
        return count - 0.5f;
    return std::floor(v - 0.5f) + 0.5f;
}
float GridAbove(float v, u32 count) {
    const float below = GridBelow(v, count);
    return below == 0.0f ? 0.5f : std::min(below + 1.0f, static_cast<float>(count));
}

// What the mesh shows at texel unit (s, t): how many triangles cover it and
// the interpolated alpha (x 255) of the last one.
struct Sample {
    int covers = 0;
    float strength = 0.0f;
};

Sample Probe(const Map& map, const SceneVertexList& mesh, float s, float t) {
    const ShadowMeshLayout& l = map.layout;
    const float px = l.origin_x + l.texel * s, py = l.origin_y + l.texel * t;
    Sample out;
    for (u32 k = 0; k + 2 < mesh.vertex_count; k += 3) {
        const float *a = VertexOf(mesh, k), *b = VertexOf(mesh, k + 1), *c = VertexOf(mesh, k + 2);
        const float d = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
        if (d == 0.0f)
            continue;
        const float wb = ((px - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (py - a[1])) / d;
        const float wc = ((b[0] - a[0]) * (py - a[1]) - (px - a[0]) * (b[1] - a[1])) / d;
        const float wa = 1.0f - wb - wc;
        if (wa < 0.0f || wb < 0.0f || wc < 0.0f)
            continue;
        ++out.covers;
        out.strength = 255.0f * (wa * a[8] + wb * b[8] + wc * c[8]);
    }
    return out;
}

// Checks the mesh of `map`, built with texels of `hidden_value` under
// bricks, on a fine grid of points, offset so that none lies on an edge of
// a patch or on a triangle's diagonal.
void ExpectShowsTheFilteredMap(const Map& map, u32 hidden_value, const SceneVertexList& mesh) {
    const ShadowMeshLayout& l = map.layout;
    ASSERT_EQ(mesh.vertex_count % 3, 0u) << "whole triangles";
    for (u32 i = 0; i < mesh.vertex_count; ++i) {
        const float* v = VertexOf(mesh, i);
        EXPECT_FLOAT_EQ(v[2], l.z);
        EXPECT_EQ(v[3] + v[4] + v[5] + v[6] + v[7], 0.0f) << "no texture, black";
    }
    for (float t = 0.0313f; t < l.rows; t += 0.125f)
        for (float s = 0.0571f; s < l.columns; s += 0.125f) {
            SCOPED_TRACE(testing::Message() << "at texel unit (" << s << ", " << t << ")");
            const float x0 = GridBelow(s, l.columns), x1 = GridAbove(s, l.columns);
            const float y0 = GridBelow(t, l.rows), y1 = GridAbove(t, l.rows);
            const u32 corners[4] = {map.At(x0, y0), map.At(x1, y0), map.At(x0, y1), map.At(x1, y1)};
            float f[4];
            bool shows = false, hidden = true;
            for (int k = 0; k < 4; ++k) {
                f[k] = Filtered(map.texels.data(), l, k % 2 ? x1 : x0, k / 2 ? y1 : y0);
                shows = shows || f[k] > 0.0f;
                hidden = hidden && corners[k] == hidden_value;
            }
            const Sample got = Probe(map, mesh, s, t);
            ASSERT_EQ(got.covers, shows && !hidden ? 1 : 0);
            if (!got.covers)
                continue;
            // A bilinear patch differs from two flat triangles by at most a
            // quarter of its twist.
            const float twist = std::fabs(f[0] - f[1] - f[2] + f[3]);
            EXPECT_NEAR(got.strength, Filtered(map.texels.data(), l, s, t),
                        twist / 4.0f + 1e-3f);
        }
}

// The reference itself, on a table of centres, halfway points and edges.
TEST(ShadowMesh, FilteredReadsTheMapAsALinearFilterWithClampedEdges) {
    Map map(4, 3);
    map.Fill(1, 1, 2, 2, kBrick);  // strength 242 at texel (1, 1)
    map.Fill(3, 0, 4, 1, kFaint);  // 64 at the corner texel (3, 0)
    struct Case {
        float s, t, want;
    } cases[] = {
        {1.5f, 1.5f, 242.0f},         // a texel centre
        {2.0f, 1.5f, 121.0f},         // halfway to the empty neighbour
        {2.0f, 2.0f, 60.5f},          // between four centres
        {3.9f, 0.1f, 64.0f},          // past the corner's centre: clamped
        {-5.0f, 1.5f, 0.0f},          // far outside, clamped to the edge
        {1.5f, 9.0f, 0.0f},
        {3.5f, 0.75f, 48.0f},         // a quarter of the way up to the empty row
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Filtered(map.texels.data(), map.layout, c.s, c.t), c.want)
            << "(" << c.s << ", " << c.t << ")";
}

TEST(ShadowMesh, CoversWhatShowsOnceWithTheFilteredStrengths) {
    struct Block {
        u32 x0, y0, x1, y1, value;
    };
    struct Case {
        const char* name;
        std::vector<Block> blocks;
    } cases[] = {
        {"nothing cast", {}},
        {"one texel", {{5, 4, 6, 5, kBrick}}},
        {"brick area: the floor under it is left out", {{3, 2, 9, 7, kBrick}}},
        {"rubble area: all of it shows", {{3, 2, 9, 7, kRubble}}},
        {"faint beside bricks", {{3, 2, 6, 5, kBrick}, {6, 2, 8, 5, kFaint}}},
        {"bricks in the map's corners",
         {{0, 0, 3, 3, kBrick}, {9, 6, 12, 9, kBrick}, {0, 7, 1, 9, kRubble}}},
        {"a checkerboard of strengths",
         {{2, 2, 3, 3, kBrick}, {3, 3, 4, 4, kRubble}, {4, 2, 5, 3, kFaint}, {3, 2, 4, 3, kFaint}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map map(12, 9);
        for (const Block& b : c.blocks)
            map.Fill(b.x0, b.y0, b.x1, b.y1, b.value);
        SceneVertexList mesh;
        ShadowMesh::Build(map.texels.data(), map.layout, kBrick, mesh);
        ExpectShowsTheFilteredMap(map, kBrick, mesh);
    }
}

TEST(ShadowMesh, StraightEdgesMergeIntoFewTriangles) {
    // A long bar of rubble: its inside, its two long edges and its two ends
    // merge; only the four corners stay single patches.
    Map map(40, 9);
    map.Fill(4, 3, 36, 6, kRubble);
    SceneVertexList mesh;
    ShadowMesh::Build(map.texels.data(), map.layout, kBrick, mesh);
    ExpectShowsTheFilteredMap(map, kBrick, mesh);
    EXPECT_EQ(mesh.vertex_count / 6, 9u) << "inside, four edges, four corners";

    // Built again from an emptied map, nothing is left.
    map.Fill(0, 0, 40, 9, 0);
    ShadowMesh::Build(map.texels.data(), map.layout, kBrick, mesh);
    EXPECT_EQ(mesh.vertex_count, 0u);
}

}  // namespace
