#include "game/scene/shadow_mesh.h"

#include <algorithm>
#include <vector>

namespace Zubrik {
namespace ShadowMesh {

namespace {

// The mesh's vertices form a grid of (columns + 2) x (rows + 2) points: the
// map's lower edge, the texel centres, the upper edge. Along one axis, point
// `i` of `count` texels lies at texel unit Position(i, count) and takes its
// strength from texel TexelOf(i, count): a centre's own texel, or the edge
// texel beside an edge, which the clamped filter continues.
float Position(u32 i, u32 count) {
    if (i == 0)
        return 0.0f;
    if (i > count)
        return static_cast<float>(count);
    return static_cast<float>(i) - 0.5f;
}

u32 TexelOf(u32 i, u32 count) { return i == 0 ? 0 : std::min(i - 1, count - 1); }

// A rectangle of patches [x0, x1) x [y0, y1) on the grid whose strength is
// linear along x and along y: corner strengths s[dy][dx].
struct Rect {
    u32 x0, x1, y0, y1;
    u32 s[2][2];
};

struct Writer {
    const ShadowMeshLayout& layout;
    SceneVertexList& out;

    void Vertex(u32 i, u32 j, u32 strength) {
        const float p[3] = {layout.origin_x + layout.texel * Position(i, layout.columns),
                            layout.origin_y + layout.texel * Position(j, layout.rows), layout.z};
        const float uv[2] = {0.0f, 0.0f};
        const float c[4] = {0.0f, 0.0f, 0.0f, static_cast<float>(strength) / 255.0f};
        out.Vertex_3vp2vt4vc(p, uv, c);
    }

    // Two triangles split along the diagonal whose ends differ least, which
    // keeps a lone corner's fade round; for a rectangle linear along an axis
    // either split is exact.
    void Rectangle(const Rect& r) {
        const u32 (&s)[2][2] = r.s;
        const u32 d_rising = s[0][0] > s[1][1] ? s[0][0] - s[1][1] : s[1][1] - s[0][0];
        const u32 d_falling = s[0][1] > s[1][0] ? s[0][1] - s[1][0] : s[1][0] - s[0][1];
        const u32 order[2][6][2] = {
            {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}},  // split (1, 0) - (0, 1)
            {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}},  // split (0, 0) - (1, 1)
        };
        const u32 xs[2] = {r.x0, r.x1}, ys[2] = {r.y0, r.y1};
        for (const auto& c : order[d_rising < d_falling ? 1 : 0])
            Vertex(xs[c[0]], ys[c[1]], s[c[1]][c[0]]);
    }
};

bool SameCorners(const Rect& a, const Rect& b) {
    return a.s[0][0] == b.s[0][0] && a.s[0][1] == b.s[0][1] && a.s[1][0] == b.s[1][0] &&
           a.s[1][1] == b.s[1][1];
}

}  // namespace

void Build(const u32* texels, const ShadowMeshLayout& layout, u32 hidden_value,
           SceneVertexList& out) {
    out.vertex_count = 0;
    out.write_offset = 0;
    const u32 nx = layout.columns + 2, ny = layout.rows + 2;
    auto texel = [&](u32 i, u32 j) {
        return texels[TexelOf(j, layout.rows) * layout.columns + TexelOf(i, layout.columns)];
    };
    // Patches merge into rectangles along which the strength stays linear:
    // - even ones (one strength) into row runs, and equal runs of following
    //   rows into taller rectangles;
    // - ones that change only along y (a shadow's lower or upper edge) into
    //   row runs;
    // - ones that change only along x (a left or right edge) into column
    //   runs;
    // - the others (corners) stay alone.
    std::vector<Rect> done, open, next;
    std::vector<Rect> columns(nx);  // open column runs; y1 == 0: none
    // Most of the map is empty: rows of patches over two empty texel rows
    // are skipped whole.
    std::vector<bool> row_casts(layout.rows);
    for (u32 y = 0; y < layout.rows; ++y) {
        const u32* row = texels + y * layout.columns;
        row_casts[y] = std::any_of(row, row + layout.columns, [](u32 t) { return t != 0; });
    }
    for (u32 j = 0; j + 1 < ny; ++j) {
        next.clear();
        const bool empty =
            !row_casts[TexelOf(j, layout.rows)] && !row_casts[TexelOf(j + 1, layout.rows)];
        for (u32 i = 0; !empty && i + 1 < nx; ++i) {
            const u32 corner[2][2] = {{texel(i, j), texel(i + 1, j)},
                                      {texel(i, j + 1), texel(i + 1, j + 1)}};
            Rect patch{i, i + 1, j, j + 1,
                       {{Strength(corner[0][0]), Strength(corner[0][1])},
                        {Strength(corner[1][0]), Strength(corner[1][1])}}};
            const u32 (&s)[2][2] = patch.s;
            const bool hidden = corner[0][0] == hidden_value && corner[0][1] == hidden_value &&
                                corner[1][0] == hidden_value && corner[1][1] == hidden_value;
            const bool flat_x = s[0][0] == s[0][1] && s[1][0] == s[1][1];
            const bool flat_y = s[0][0] == s[1][0] && s[0][1] == s[1][1];
            if (hidden || (flat_x && flat_y && s[0][0] == 0))
                continue;
            if (flat_x) {
                if (!next.empty() && next.back().x1 == i && SameCorners(next.back(), patch))
                    ++next.back().x1;
                else
                    next.push_back(patch);
            } else if (flat_y) {
                Rect& c = columns[i];
                if (c.y1 == j && SameCorners(c, patch)) {
                    ++c.y1;
                    continue;
                }
                if (c.y1 != 0)
                    done.push_back(c);
                c = patch;
            } else {
                done.push_back(patch);
            }
        }
        // Even runs grow down into the next row; runs that change along y
        // are finished with their row.
        for (const Rect& r : open) {
            const bool even = r.s[0][0] == r.s[1][0];
            auto same = std::find_if(next.begin(), next.end(), [&](const Rect& n) {
                return even && n.x0 == r.x0 && n.x1 == r.x1 && SameCorners(n, r);
            });
            if (same != next.end())
                same->y0 = r.y0;
            else
                done.push_back(r);
        }
        open.swap(next);
    }
    done.insert(done.end(), open.begin(), open.end());
    for (const Rect& c : columns)
        if (c.y1 != 0)
            done.push_back(c);
    const u32 needed = static_cast<u32>(done.size() * 6);
    if (needed > out.capacity)
        out.Allocate(std::max(needed, 2 * out.capacity));
    Writer w{layout, out};
    for (const Rect& r : done)
        w.Rectangle(r);
}

}  // namespace ShadowMesh
}  // namespace Zubrik
