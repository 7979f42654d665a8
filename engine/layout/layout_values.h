// KX::Layout_Value, KX::Layout_Values — the animatable numbers of a layout
// item or key, and the interpolation shapes that move between them.
//
// A Layout_Values holds 17 groups (anchor, position, offset, scale, size, uv,
// colour, alpha, rotation, scissor, pixel rectangle, pie start and sweep,
// layout volume, music volume, master alpha, master rotation) stored one
// after the other in one array of Layout_Value; bit n of `flags` says that
// group n was written (by the file, or by completion at compile time).
// Group numbers and layouts are fixed by LayoutValueGroup and kGroupInfo.
// Each number may follow a layout variable (`variable` != 0): it then takes
// the variable's number whenever the values are resolved.
//
// Values are plain data; copying them allocates only when the picture text
// grows. Main thread only.
#pragma once

#include "engine/foundation/hash.h"
#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"

namespace KX {

class Layout;

// One animatable number: a constant or the number of a variable.
struct Layout_Value {
    float value = 0.0f;
    u32 variable = 0;  // name hash of the variable it follows; 0 = constant
};

// The groups of Layout_Values; the value is the bit number in `flags`.
enum LayoutValueGroup : int {
    Group_Anchor = 0,
    Group_Position = 1,
    Group_Offset = 2,
    Group_Scale = 3,
    Group_Size = 4,
    Group_UV = 5,
    Group_Color = 6,
    Group_Alpha = 7,
    Group_Rotation = 8,
    Group_Scissor = 9,
    Group_PicRect = 10,
    Group_StartAngle = 11,
    Group_EndAngle = 12,
    Group_Volume = 13,
    Group_MusicVolume = 14,
    Group_MasterAlpha = 15,
    Group_MasterRotation = 16,
};
constexpr int kLayoutGroupCount = 17;
constexpr int kLayoutValueCount = 37;

// Where group n starts in Layout_Values::v and how many numbers it has.
struct LayoutGroupInfo {
    int first;
    int count;
};
extern const LayoutGroupInfo kGroupInfo[kLayoutGroupCount];

// Interpolation shape names, as hashes.
constexpr u32 kInterpolationLerp = HashOf("lerp");
constexpr u32 kInterpolationSpline = HashOf("spline");

struct Layout_Values {
    // Every group at its default (anchor 0, scale 1, uv 0,0,1,1, colour
    // white, alpha 1, pixel rectangle unused, sweep 360, volumes 1, ...),
    // no flag set, empty picture text, final position 0.
    Layout_Values();

    // Number i of group g (precondition: g < kLayoutGroupCount, i below the
    // group's count).
    Layout_Value& At(int g, int i) { return v[kGroupInfo[g].first + i]; }
    const Layout_Value& At(int g, int i) const { return v[kGroupInfo[g].first + i]; }
    float Num(int g, int i = 0) const { return v[kGroupInfo[g].first + i].value; }
    bool Has(int g) const { return (flags >> g) & 1u; }
    void Mark(int g) { flags |= 1u << g; }

    // Copies numbers (values and bindings), picture text and final position
    // of `source`; flags stay as they are.
    void CopyNumbers(const Layout_Values& source);
    // Every group not set here takes the numbers of `source` (it stays
    // unmarked); an empty picture text takes `source`'s.
    void SetUnusedValues(const Layout_Values& source);
    // Groups not set here but set in both `earlier` and `later` become
    // earlier + f x (later - earlier), component by component, and are marked.
    void InterpolateUnused(const Layout_Values& earlier, const Layout_Values& later, float f);
    // The same for group `g` alone.
    void InterpolateUnusedGroup(int g, const Layout_Values& earlier, const Layout_Values& later, float f);
    // Moves this (the current values) towards `target` by `f` with the shape
    // `interpolation`; only groups set in `target` change. For "spline",
    // `after_next` and `after_after_next` are the values of the two keys
    // after the target (null when absent).
    void Interpolate(const Layout_Values& target, float f, u32 interpolation,
                     const Layout_Values* after_next, const Layout_Values* after_after_next);
    // Every number that follows a variable takes that variable's number
    // (atof of its text; the variable is created when missing).
    void UpdateVariableValues(Layout* layout);
    // Whether any number follows a variable.
    bool HasBindings() const;

    Layout_Value v[kLayoutValueCount];
    u32 flags = 0;
    TString picture;          // picture override ("$name" follows a variable)
    float final_position[3];  // where the item was drawn (kept with the values)
};

// The factor of the shape `interpolation` at linear progress f (0..1).
float ModifyInterpolationFactor(float f, u32 interpolation);
// Catmull-Rom value between p1 (f = 0) and p2 (f = 1) with outer points p0
// and p3, tension 0.5.
float CalcSplineValue(float p0, float p1, float p2, float p3, float f);

}  // namespace KX
