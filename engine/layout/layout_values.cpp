/*
 * Stores each layout item's animatable numbers as 17 groups laid end to end in one array, with one
 * flag bit per group, and moves them between keys. SetUnusedValues fills unset groups from a
 * neighbour, and InterpolateUnused blends them between two keys. Interpolate steps the current
 * values toward a target key each frame, either with a factor shaped by ModifyInterpolationFactor
 * or along a Catmull-Rom curve through the following keys. UpdateVariableValues then overwrites
 * bound numbers with their variables' text read as numbers.
 */
#include "engine/layout/layout_values.h"

#include <cmath>
#include <cstdlib>

#include "engine/layout/layout.h"

namespace KX {

// Each entry starts where the previous one ends, so the groups tile v without gaps; the last
// entry, {36, 1}, ends at index 37, which is kLayoutValueCount.
const LayoutGroupInfo kGroupInfo[kLayoutGroupCount] = {
    {0, 3},  {3, 3},  {6, 3},  {9, 1},  {10, 3}, {13, 4}, {17, 4}, {21, 1}, {22, 1},
    {23, 4}, {27, 4}, {31, 1}, {32, 1}, {33, 1}, {34, 1}, {35, 1}, {36, 1},
};

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr u32 kWave = HashOf("wave");
constexpr u32 kSqr = HashOf("sqr");
constexpr u32 kSin = HashOf("sin");
constexpr u32 kCos = HashOf("cos");
constexpr u32 kMirrorWave = HashOf("mirror_wave");
constexpr u32 kCos2 = HashOf("cos2");
constexpr u32 kSin2 = HashOf("sin2");
constexpr u32 kHard = HashOf("hard");
}  // namespace

// Only defaults other than zero are written; every other number keeps the zero from Layout_Value's
// initialiser. PicRect starts at -1 because a negative first number marks the pixel rectangle as
// unused.
Layout_Values::Layout_Values() {
    At(Group_Scale, 0).value = 1.0f;
    At(Group_UV, 2).value = 1.0f;
    At(Group_UV, 3).value = 1.0f;
    for (int i = 0; i < 4; ++i)
        At(Group_Color, i).value = 1.0f;
    At(Group_Alpha, 0).value = 1.0f;
    At(Group_PicRect, 0).value = -1.0f;
    At(Group_EndAngle, 0).value = 360.0f;
    At(Group_Volume, 0).value = 1.0f;
    At(Group_MusicVolume, 0).value = 1.0f;
    At(Group_MasterAlpha, 0).value = 1.0f;
    final_position[0] = final_position[1] = final_position[2] = 0.0f;
}

void Layout_Values::CopyNumbers(const Layout_Values& source) {
    for (int i = 0; i < kLayoutValueCount; ++i)
        v[i] = source.v[i];
    if (picture != source.picture)
        picture = source.picture;
    for (int i = 0; i < 3; ++i)
        final_position[i] = source.final_position[i];
}

// Unlike InterpolateUnused, this copies bindings as well and leaves the groups unmarked, so Has(g)
// still reports them as unset afterwards.
void Layout_Values::SetUnusedValues(const Layout_Values& source) {
    for (int g = 0; g < kLayoutGroupCount; ++g) {
        if (Has(g))
            continue;
        const LayoutGroupInfo& info = kGroupInfo[g];
        for (int i = 0; i < info.count; ++i)
            v[info.first + i] = source.v[info.first + i];
    }
    if (picture.IsEmpty() && !source.picture.IsEmpty())
        picture = source.picture;
}

void Layout_Values::InterpolateUnused(const Layout_Values& earlier, const Layout_Values& later,
                                      float f) {
    for (int g = 0; g < kLayoutGroupCount; ++g)
        InterpolateUnusedGroup(g, earlier, later, f);
}

void Layout_Values::InterpolateUnusedGroup(int g, const Layout_Values& earlier, const Layout_Values& later,
                                           float f) {
    if (Has(g) || !earlier.Has(g) || !later.Has(g))
        return;
    const LayoutGroupInfo& info = kGroupInfo[g];
    for (int i = 0; i < info.count; ++i) {
        const float a = earlier.v[info.first + i].value;
        v[info.first + i].value = a + f * (later.v[info.first + i].value - a);
        // The blended number is a constant, so any binding is dropped; Mark then keeps later
        // passes from blending the group again.
        v[info.first + i].variable = 0;
    }
    Mark(g);
}

void Layout_Values::Interpolate(const Layout_Values& target, float f, u32 interpolation,
                                const Layout_Values* after_next,
                                const Layout_Values* after_after_next) {
    // The current values act as p0, the target as p1 and the next keys as p2 and p3; a missing key
    // is replaced by the last one given. CalcSplineValue meets the same ends as the clamps: at f =
    // 1 its polynomial reduces to 0.5 × 2 × p2 = p2.
    if (interpolation == kInterpolationSpline) {
        const Layout_Values& p1 = target;
        const Layout_Values& p2 = after_next ? *after_next : target;
        const Layout_Values& p3 = after_after_next ? *after_after_next : p2;
        for (int g = 0; g < kLayoutGroupCount; ++g) {
            if (!target.Has(g))
                continue;
            const LayoutGroupInfo& info = kGroupInfo[g];
            for (int i = info.first; i < info.first + info.count; ++i) {
                float& c = v[i].value;
                if (f <= 0.0f)
                    c = p1.v[i].value;
                else if (f >= 1.0f)
                    c = p2.v[i].value;
                else
                    c = CalcSplineValue(c, p1.v[i].value, p2.v[i].value, p3.v[i].value, f);
            }
        }
        return;
    }
    // These shapes blend from the current value, not from a start value: with v = 0, target 10 and
    // factor 0.5, one call gives 5 and a second gives 7.5.
    const float g_factor = ModifyInterpolationFactor(f, interpolation);
    for (int g = 0; g < kLayoutGroupCount; ++g) {
        if (!target.Has(g))
            continue;
        const LayoutGroupInfo& info = kGroupInfo[g];
        for (int i = info.first; i < info.first + info.count; ++i)
            v[i].value += g_factor * (target.v[i].value - v[i].value);
    }
}

void Layout_Values::UpdateVariableValues(Layout* layout) {
    for (int g = 0; g < kLayoutGroupCount; ++g) {
        if (!Has(g))
            continue;
        const LayoutGroupInfo& info = kGroupInfo[g];
        // Only numbers in set groups are refreshed, and atof reads text that is not a number as 0.
        for (int i = info.first; i < info.first + info.count; ++i)
            if (v[i].variable)
                v[i].value = static_cast<float>(std::atof(layout->FindVariable(v[i].variable)->text.c_str()));
    }
}

bool Layout_Values::HasBindings() const {
    for (int i = 0; i < kLayoutValueCount; ++i)
        if (v[i].variable)
            return true;
    return false;
}

float ModifyInterpolationFactor(float f, u32 interpolation) {
    switch (interpolation) {
    case kWave:
        if (f > 0.5f)
            return (std::sin((f - 0.5f) * kPi) + 1.0f) * 0.5f;
        return (1.0f - std::cos(kPi * f)) * 0.5f;
    case kSqr:
        return f * f;
    case kSin:
        return std::sin(f * kHalfPi);
    case kCos:
        return 1.0f - std::cos(f * kHalfPi);
    case kMirrorWave:
        if (f <= 0.5f)
            return 0.5f * std::sin(kPi * f);
        return 1.0f - 0.5f * std::sin(kPi * (1.0f - f));
    case kCos2:
        return 1.0f - std::cos(f * f * kHalfPi);
    case kSin2:
        return std::sin(f * f * kHalfPi);
    case kHard:
        // Hard stays at 0 until f reaches 0.99999, then jumps to 1.
        return f < 0.99999f ? 0.0f : 1.0f;
    default:
        return f;
    }
}

float CalcSplineValue(float p0, float p1, float p2, float p3, float f) {
    const float f2 = f * f;
    const float f3 = f2 * f;
    return 0.5f * (2.0f * p1 + (p2 - p0) * f + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * f2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * f3);
}

}  // namespace KX
