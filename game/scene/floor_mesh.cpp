#include "game/scene/floor_mesh.h"

#include <algorithm>
#include <cmath>

namespace Zubrik {

namespace {

// All lengths are in the background's space (three world units to one).
constexpr float kHalf = FloorMesh::kHalf;

struct Rgb {
    float r, g, b;
};

constexpr Rgb Hex(u32 v) {
    return {static_cast<float>((v >> 16) & 255) / 255.0f, static_cast<float>((v >> 8) & 255) / 255.0f,
            static_cast<float>(v & 255) / 255.0f};
}

Rgb Mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The deep blue from the far edge (y = kHalf) to the near edge.
constexpr Rgb kFarBlue = Hex(0x1B2450), kNearBlue = Hex(0x0E1230);
// The lighter panel behind the bricks, mixed in at kPanelMix, between the
// bricks' top edge and the bottom of their lowest row.
constexpr Rgb kPanel = Hex(0x26306A);
constexpr float kPanelMix = 0.45f, kPanelTop = 40.0f, kPanelBottom = -16.0f;
// The grid: 13 columns and 26 rows edge to edge, each line a band of
// kLineMix, `width` across.
constexpr Rgb kLine = Hex(0x3A4A8C);
constexpr float kLineMix = 0.55f;
constexpr int kColumns = 13, kRows = 26;
constexpr float kColumnLineWidth = 0.35f, kRowLineWidth = 0.29f;
// The rail the paddle runs on: a cyan glow kRailMix * exp(-d² / kRailSpread)
// at distance d from its centre, taken at kRailSteps and linear between
// (few and wide strips, as with the grid).
constexpr Rgb kRail = Hex(0x4DD0E1);
constexpr float kRailY = -36.0f, kRailMix = 0.55f, kRailSpread = 0.252f;
constexpr float kRailSteps[] = {0.0f, 0.35f, 1.0f};
// The pit below the paddle: red mixed in up to kPitMix, reached over
// kPitFade below its top edge; diagonal stripes of kStripeWidth alternate
// full and kDarkStripe brightness.
constexpr Rgb kPit = Hex(0x6A1B2A);
constexpr float kPitTop = -44.0f, kPitFade = 2.46f, kPitMix = 0.8f;
constexpr float kDarkStripe = 0.7f;
// The stripes run along lines of constant x / kStripeX - y / kStripeY; one
// stripe spans 12 units of that measure.
constexpr float kStripeX = 0.24923f, kStripeY = 0.20498f, kStripeWidth = 12.0f;

// Vertices gathered as position (x, y) and RGBA.
struct Gathered {
    std::vector<float> xy;
    std::vector<float> rgba;
    void Add(float x, float y, Rgb c, float a) {
        xy.insert(xy.end(), {x, y});
        rgba.insert(rgba.end(), {c.r, c.g, c.b, a});
    }
    // Two triangles over the rectangle [x[0], x[1]] x [y[0], y[1]]; the
    // corner (x[i], y[j]) gets colour c[i][j] and alpha a[i][j].
    void Quad(const float (&x)[2], const float (&y)[2], const Rgb (&c)[2][2], const float (&a)[2][2]) {
        const int corners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& k : corners)
            Add(x[k[0]], y[k[1]], c[k[0]][k[1]], a[k[0]][k[1]]);
    }
    u32 Count() const { return static_cast<u32>(xy.size() / 2); }
};

// The base colour at depth `y`, inside the brick panel or not.
Rgb BaseColour(float y, bool panel) {
    const Rgb c = Mix(kFarBlue, kNearBlue, (kHalf - y) / (2.0f * kHalf));
    return panel ? Mix(c, kPanel, kPanelMix) : c;
}

void BuildBase(Gathered& out) {
    const float ys[4] = {kHalf, kPanelTop, kPanelBottom, -kHalf};
    for (int i = 0; i < 3; ++i) {
        const float top = ys[i], bottom = ys[i + 1];
        const bool panel = i == 1;
        const Rgb t = BaseColour(top, panel), b = BaseColour(bottom, panel);
        out.Quad({-kHalf, kHalf}, {bottom, top}, {{b, t}, {b, t}}, {{1, 1}, {1, 1}});
    }
}

// One band of kLineMix per grid line, `width` across, cut at the floor's
// edges.
void BuildGridLines(Gathered& out) {
    const float column = 2.0f * kHalf / kColumns, row = 2.0f * kHalf / kRows;
    const Rgb c[2][2] = {{kLine, kLine}, {kLine, kLine}};
    const float a[2][2] = {{kLineMix, kLineMix}, {kLineMix, kLineMix}};
    for (int j = 0; j <= kRows; ++j) {
        const float y = kHalf - j * row;
        out.Quad({-kHalf, kHalf}, {std::max(y - kRowLineWidth / 2, -kHalf), std::min(y + kRowLineWidth / 2, kHalf)}, c, a);
    }
    for (int k = 0; k <= kColumns; ++k) {
        const float x = -kHalf + k * column;
        out.Quad({std::max(x - kColumnLineWidth / 2, -kHalf), std::min(x + kColumnLineWidth / 2, kHalf)}, {-kHalf, kHalf}, c, a);
    }
}

void BuildRail(Gathered& out) {
    constexpr int n = sizeof(kRailSteps) / sizeof(kRailSteps[0]);
    for (int side : {-1, 1})
        for (int i = 0; i + 1 < n; ++i) {
            const float d0 = kRailSteps[i], d1 = kRailSteps[i + 1];
            const float a0 = kRailMix * std::exp(-d0 * d0 / kRailSpread);
            const float a1 = kRailMix * std::exp(-d1 * d1 / kRailSpread);
            float y0 = kRailY + side * d0, y1 = kRailY + side * d1;
            float b0 = a0, b1 = a1;
            if (y0 > y1) {
                std::swap(y0, y1);
                std::swap(b0, b1);
            }
            out.Quad({-kHalf, kHalf}, {y0, y1}, {{kRail, kRail}, {kRail, kRail}}, {{b0, b1}, {b0, b1}});
        }
}

// The pit's mix at depth `y`: rising linearly from 0 at its top edge to
// kPitMix at kPitFade below it.
float PitMix(float y) {
    const float t = std::clamp((kPitTop - y) / kPitFade, 0.0f, 1.0f);
    return kPitMix * t;
}

// Measure across the stripes at (x, y).
float StripeMeasure(float x, float y) { return (x + kHalf) / kStripeX + (kHalf - y) / kStripeY; }

// Keeps the part of the convex polygon `poly` (x, y pairs) where
// sign * (StripeMeasure - limit) >= 0.
std::vector<float> ClipStripe(const std::vector<float>& poly, float limit, float sign) {
    std::vector<float> out;
    const size_t n = poly.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        const float* p = &poly[2 * i];
        const float* q = &poly[2 * ((i + 1) % n)];
        const float fp = sign * (StripeMeasure(p[0], p[1]) - limit);
        const float fq = sign * (StripeMeasure(q[0], q[1]) - limit);
        if (fp >= 0)
            out.insert(out.end(), {p[0], p[1]});
        if ((fp >= 0) != (fq >= 0)) {
            const float t = fp / (fp - fq);
            out.insert(out.end(), {p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t});
        }
    }
    return out;
}

void BuildPit(Gathered& out) {
    // The fade and the full mix are separate bands, so the mix is linear
    // within every polygon.
    const float bands[3] = {kPitTop, kPitTop - kPitFade, -kHalf};
    const int first = static_cast<int>(std::floor(StripeMeasure(-kHalf, kPitTop) / kStripeWidth));
    const int last = static_cast<int>(std::ceil(StripeMeasure(kHalf, -kHalf) / kStripeWidth));
    for (int b = 0; b < 2; ++b) {
        const float top = bands[b], bottom = bands[b + 1];
        for (int m = first; m <= last; ++m) {
            const std::vector<float> band = {-kHalf, bottom, kHalf, bottom, kHalf, top, -kHalf, top};
            const std::vector<float> poly =
                ClipStripe(ClipStripe(band, m * kStripeWidth, 1.0f), (m + 1) * kStripeWidth, -1.0f);
            if (poly.size() < 6)
                continue;
            const bool dark = (m % 2 + 2) % 2 == 1;
            const Rgb c = dark ? Rgb{kPit.r * kDarkStripe, kPit.g * kDarkStripe, kPit.b * kDarkStripe} : kPit;
            const size_t n = poly.size() / 2;
            for (size_t i = 1; i + 1 < n; ++i)
                for (size_t k : {size_t{0}, i, i + 1})
                    out.Add(poly[2 * k], poly[2 * k + 1], c, PitMix(poly[2 * k + 1]));
        }
    }
}

void Store(const Gathered& g, SceneVertexList& list) {
    list.Allocate(g.Count());
    for (u32 i = 0; i < g.Count(); ++i) {
        const float p[3] = {g.xy[2 * i], g.xy[2 * i + 1], FloorMesh::kZ}, uv[2] = {0.0f, 0.0f};
        list.Vertex_3vp2vt4vc(p, uv, &g.rgba[4 * i]);
    }
}

}  // namespace

FloorMesh::FloorMesh() {
    Gathered base_vertices, overlay_vertices;
    BuildBase(base_vertices);
    // The order is the order of mixing: lines, then the rail over them,
    // then the pit over both.
    BuildGridLines(overlay_vertices);
    BuildRail(overlay_vertices);
    BuildPit(overlay_vertices);
    Store(base_vertices, base);
    Store(overlay_vertices, overlay);
    colours_ = base_vertices.rgba;
    colours_.insert(colours_.end(), overlay_vertices.rgba.begin(), overlay_vertices.rgba.end());
}

void FloorMesh::Tint(float tint) {
    size_t k = 0;
    for (SceneVertexList* list : {&base, &overlay})
        for (u32 i = 0; i < list->vertex_count; ++i, k += 4) {
            float* c = reinterpret_cast<float*>(list->items + i * SceneVertexList::kStride +
                                                SceneVertexList::kPositionSize + SceneVertexList::kTexCoordSize);
            c[1] = colours_[k + 1] * tint;
            c[2] = colours_[k + 2] * tint;
        }
}

}  // namespace Zubrik
