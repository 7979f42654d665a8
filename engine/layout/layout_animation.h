// Animations of a layout: scenes of animation items moving along conditional
// keyframe timelines.
//
// Design
//   A Layout_Animation holds animation items in file order (the order of
//   updating) and, separately, the order of drawing. Each animation item has
//   a branch list (Layout_If_Sections); a branch (Layout_If) is a condition
//   on a layout variable, a list of keys (Layout_Key) and nested branches.
//   Every frame the item picks the first conditional branch that holds (else
//   the last unconditional one), finds the key the branch time has reached
//   and interpolates its values towards the next key.
//
//   Compile completes the keys once: times from the file's deltas, groups a
//   key does not set filled in from its neighbours, so that each frame is one
//   key search, one copy and one interpolation per item.
//
// Ownership: an animation owns its animation items; an item owns its
// branches; a branch owns its keys and nested branches. Item definitions are
// owned by the layout and only referenced. Main thread only.
#pragma once

#include "engine/foundation/array.h"
#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"
#include "engine/layout/layout_item.h"
#include "engine/layout/layout_values.h"
#include "engine/layout/layout_variable.h"

namespace KX {

class Layout;
class Layout_AnimationItem;
class Layout_If;
class Input;

class Layout_Key {
public:
    Layout_Key(float delta_seconds, u32 interpolation_hash)
        : delta(delta_seconds), interpolation(interpolation_hash) {}
    // Appends a setvar / modvar action (name hashed; a name starting with
    // "!" is a particle command). Most kMaxKeyActions per key.
    void AddSetVar(const char* name, const char* expression);
    // Start and end from the neighbours (see Layout_If::Compile).
    void CompileTimes(const Layout_Key* previous, const Layout_Key* next);

    float delta;
    float start = 0.0f;
    float end = 0.0f;
    u32 interpolation;
    float jump = 0.0f;
    Layout_Values values;
    TString callback_text;
    Array<Layout_Variable*, DeletePolicy_Delete> set_variables;
    float smooth_time = 0.0f;
    bool to_front = false;
    bool halt_music = false;
    u32 sound = 0;
    TString music;
    TString change_animation;
    u32 wait_variable = 0;
    TString wait_value;
};
constexpr u32 kMaxKeyActions = 64;

class Layout_If_Sections {
public:
    explicit Layout_If_Sections(Layout_AnimationItem* owner) : item(owner) {}
    // Appends a branch; `variable` 0 = unconditional.
    Layout_If* AddIf(u32 variable, const char* value, int comparison, Layout_If* parent);
    void Compile();
    // Selects and evaluates a branch at animation time t; false when none is
    // active.
    bool Update(float t, float dt);
    void Reset();
    void CopyTimings(const Layout_If_Sections& other);
    // Fires event `id` on the current (else the first) branch.
    bool ApplyEventVariable(int id);
    // The branch whose actions fire events: the current, else the first.
    Layout_If* EventBranch() const;

    Array<Layout_If*, DeletePolicy_Delete> branches;
    Layout_If* current = nullptr;
    Layout_AnimationItem* item;
};

class Layout_If {
public:
    Layout_If(Layout_AnimationItem* owner, Layout_If* parent_branch);
    Layout_Key* AddKey(float delta, u32 interpolation);
    void Compile();
    void Update(float t, float dt);
    void Reset();
    void CopyTimings(const Layout_If& other);
    bool ApplyEventVariable(int id, Layout* layout);
    bool Holds(Layout* layout) const;

    u32 variable = 0;
    TString value;
    int comparison = LayoutIf_Equal;
    float time_origin = 0.0f;
    bool restart = false;
    bool continue_time = false;
    float branch_time = 0.0f;
    Layout_EventsContainer events;
    u32 event_sounds[kLayoutEventCount] = {};
    Layout_AnimationItem* item;
    Array<Layout_Key*, DeletePolicy_Delete> keys;
    Layout_Key* last_key = nullptr;
    Layout_Values blend_store;
    bool blend_remembered = false;
    float blend_remaining = 0.0f;
    float blend_duration = 0.0f;
    Layout_If_Sections branches;
    Layout_If* parent;

private:
    // The steps of Update. SettleKey finds the key in force at `t` (moving
    // `t` over the keys' jumps and setting the keys' variables); false when
    // the update is complete (a branch took over, or a key waits for a
    // variable). BlendOrApplyKey gives the item `key`'s values, blended in or
    // interpolated towards the next key; true while a blend is under way
    // (the update is then complete).
    bool SettleKey(float& t, float dt, Layout_Key*& key);
    bool BlendOrApplyKey(Layout_Key* key, float t, float dt);
    // The item's layout-wide values (master alpha, volumes) and its
    // inside/outside events.
    void ApplyLayoutValuesAndEvents();
    void RunArrival(Layout_Key* key);
    // Gives every key a group it does not set but its neighbours do: the
    // value between the key before and the next key that sets the group, by
    // the keys' start times. Linear in the number of keys.
    void FillGapsBetweenKeys();
};

// Bits of Layout_AnimationItem::state_flags.
enum : u32 {
    StateFlag_Clickable = 0x40,
    StateFlag_TouchMustStay = 0x80,
    StateFlag_HitTest = 0x100,
    StateFlag_Focusable = 0x200,
    StateFlag_HighlightAfter = 0x400,
    StateFlag_Dragging = 0x800,
    StateFlag_LayoutValues = 0x1000,
};

class Layout_AnimationItem : public Layout_Object {
public:
    Layout_AnimationItem(Layout* owner, u32 name_hash, Layout_Item* definition);

    // Evaluates the branches at animation time t and aligns the position to
    // the view; advances the item's particle effect by dt.
    void Update(float t, float dt);
    void Compile();
    void Reset();
    void CopyTimings(const Layout_AnimationItem& other);
    bool ApplyEventVariable(int id);
    // Draws the callback, then the item definition with these values;
    // `offset` (may be null) is added to the final position (highlights).
    void Render(const float* offset);
    // The hit rectangle x1, y1, x2, y2 in layout units.
    void HitRect(float rect[4]) const;
    bool IsVisible() const;
    bool Has(u32 flag) const { return (state_flags & flag) != 0; }
    // The current values' position + offset, aligned to the view.
    void AlignedPosition(float out[3]) const;

    Layout_Item* item;
    Layout_If_Sections branches;
    u32 state_flags = StateFlag_TouchMustStay | StateFlag_HitTest | StateFlag_Focusable;
    u32 editable = 0;
    u32 input_action = 0;
    u32 focus_highlight = 0;
    Layout_Values current_values;
    float final_position[3] = {0, 0, 0};
    float drag_start[2] = {0, 0};   // grab offset: final position - touch point
    float drag_last[2] = {0, 0};    // last touch point (layout units)
    float drag_delta[2] = {0, 0};
    Layout_AnimationItem* parent = nullptr;
    TString callback_text;
    u32 tutorial_id = 0;
    u32 event_sounds[kLayoutEventCount] = {};
    Layout_EventsContainer events;
    float branch_time = 0.0f;
};

// One tracked touch of an animation.
struct Layout_TouchSlot {
    int id = 0;
    Layout_AnimationItem* item = nullptr;
    float rect[4] = {0, 0, 0, 0};
};
constexpr int kLayoutTouchSlots = 10;

class Layout_Animation {
public:
    Layout_Animation(Layout* owner, u32 name_hash);

    void Update(float time, float dt, Input* input);
    void Render();
    void Compile();
    void Reset();
    void CopyTimings(const Layout_Animation& other);
    Layout_AnimationItem* GetAnimationItemByName(const char* name) const;
    Layout_AnimationItem* GetAnimationItemByNameHash(u32 hash) const;
    // Drawing-order moves.
    void MoveBehind(Layout_AnimationItem* item, Layout_AnimationItem* other);
    void MoveInFront(Layout_AnimationItem* item, Layout_AnimationItem* other);
    void ToFront(Layout_AnimationItem* item);
    int IndexOf(Layout_AnimationItem* item) const;
    // Focus: giving it to another item closes the editor of a different
    // edited item.
    void SetFocusedItem(Layout_AnimationItem* item);
    // Walks the item list from the focused item (direction -1 backwards,
    // +1 forwards, 0 from the start) to the next item that can take the focus.
    void FocusNext(int direction);
    // Focuses the nearest candidate in the direction `angle` (degrees: 0 up,
    // 90 right, 180 down, -90 left), else walks the list. Without a focused
    // item it focuses from the edge the arrow comes from (FocusFromEdge).
    void FindNearestFocusItemFromCurrent(float angle);
    // Focuses the visible, clickable, focusable item at the edge opposite to
    // `angle`: for right the leftmost, left the rightmost, down the topmost,
    // up the bottommost; the first in the list on a tie. Walks the list when
    // there is none.
    void FocusFromEdge(float angle);
    // The topmost visible item that takes touches at (x, y) in layout
    // coordinates, as a new touch there would find it (clickable or not: an
    // item that only absorbs touches counts); null when none.
    Layout_AnimationItem* TouchedItemAt(float x, float y) const;

    u32 name;
    Layout* layout;
    Array<Layout_AnimationItem*, DeletePolicy_Delete> items;
    Array<Layout_AnimationItem*, DeletePolicy_NoDelete> drawing_order;
    float entry_time = 0.0f;
    float start_delay = 0.0f;
    float time = 0.0f;
    Layout_AnimationItem* focused_item = nullptr;
    Layout_AnimationItem* edited_item = nullptr;
    Layout_TouchSlot touch_slots[kLayoutTouchSlots];

private:
    void UpdateTouches(Input* input);
    void UpdateNavigation(Input* input);
    void Click(Layout_AnimationItem* item);
};

}  // namespace KX
