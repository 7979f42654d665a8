/*
 * Runs keyframed layout animations. Each animation item owns a list of conditional branches, and
 * each branch holds a timeline of keys plus its own nested branches. Layout_Animation::Update
 * passes time to every item; the item's branch list picks the branch whose variable test holds,
 * and that branch settles on a key through jumps and waits, then blends or interpolates key values
 * into the item's current_values. Positions are then aligned to the view and shifted by parent
 * chains, before touches and navigation move focus, clicks and drags. Compile must run before
 * Update so key times and unset groups are filled in.
 */
#include "engine/layout/layout_animation.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/app/input.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/process.h"
#include "engine/foundation/utils.h"
#include "engine/layout/layout.h"

namespace KX {

namespace {
// The first three hashes are matched against an item's pos_halign and pos_valign, the last three
// against its input_action.
constexpr u32 kRight = HashOf("right");
constexpr u32 kCenter = HashOf("center");
constexpr u32 kBottom = HashOf("bottom");
constexpr u32 kPause = HashOf("pause");
constexpr u32 kCancel = HashOf("cancel");
constexpr u32 kOkay = HashOf("okay");
// Most evaluation restarts one frame of a branch may take through jumps.
constexpr int kMaxJumps = 8;
}  // namespace

// ---- keys --------------------------------------------------------------------

void Layout_Key::AddSetVar(const char* var_name, const char* expression) {
    // A full action list drops the new action silently, and a failed Add deletes it, so callers
    // never own the variable.
    if (set_variables.count >= kMaxKeyActions)
        return;
    Layout_Variable* v = new Layout_Variable;
    v->name = GenerateHashFromString(var_name ? var_name : "");
    // Only the flag is set here; a name starting with '!' marks the variable as a command.
    v->command = var_name && var_name[0] == '!';
    v->text = expression ? expression : "";
    if (!set_variables.Add(v))
        delete v;
}

// Deltas are gaps between keys. With deltas 0, 1.0 and 0.5, key 0 gets start 0 and end 1, key 1
// gets start 1 and end 1.5, and the last key gets start = end = 1.5. Keys must be compiled in
// order, because start reads the previous key's end.
void Layout_Key::CompileTimes(const Layout_Key* previous, const Layout_Key* next) {
    start = previous ? previous->end : delta;
    end = next ? start + next->delta : start;
}

// ---- branch lists ---------------------------------------------------------------

Layout_If* Layout_If_Sections::AddIf(u32 variable, const char* value, int comparison, Layout_If* parent) {
    Layout_If* b = new Layout_If(item, parent);
    b->variable = variable;
    b->value = value ? value : "";
    b->comparison = comparison;
    // A new branch starts with the actions collected so far.
    if (parent) {
        // The copy is taken at creation, so events added to the parent afterwards do not reach
        // this branch.
        b->events.Copy(parent->events);
        std::memcpy(b->event_sounds, parent->event_sounds, sizeof(b->event_sounds));
    } else if (item) {
        b->events.Copy(item->events);
        std::memcpy(b->event_sounds, item->event_sounds, sizeof(b->event_sounds));
    }
    // Returns nullptr when the list is full, so callers must check the result.
    if (!branches.Add(b)) {
        delete b;
        return nullptr;
    }
    return b;
}

void Layout_If_Sections::Compile() {
    for (u32 i = 0; i < branches.count; ++i)
        branches[i]->Compile();
}

// Before the first Update picks a branch, events go to the first listed branch even if its
// condition does not hold.
Layout_If* Layout_If_Sections::EventBranch() const {
    if (current)
        return current;
    return branches.count ? branches[0] : nullptr;
}

bool Layout_If_Sections::ApplyEventVariable(int id) {
    Layout_If* b = EventBranch();
    return b && item ? b->ApplyEventVariable(id, item->layout) : false;
}

// Picks the first conditional branch, in list order, whose test holds. A branch with variable 0 is
// the unconditional fallback; if several precede the chosen one, the last of them wins. Returning
// false lets an enclosing branch keep running its own timeline, while true means a branch here
// took over this frame.
bool Layout_If_Sections::Update(float t, float dt) {
    Layout* layout = item->layout;
    Layout_If* chosen = nullptr;
    Layout_If* fallback = nullptr;
    for (u32 i = 0; i < branches.count; ++i) {
        Layout_If* b = branches[i];
        if (b->variable == 0) {
            fallback = b;
            continue;
        }
        if (b->Holds(layout)) {
            chosen = b;
            break;
        }
    }
    if (!chosen)
        chosen = fallback;
    if (!chosen) {
        current = nullptr;
        return false;
    }
    // Only a switch away from an active branch blends, over chosen->branch_time; the very first
    // selection snaps to the new values.
    if (chosen != current) {
        if (current && chosen->branch_time > 0.0f) {
            chosen->blend_store.CopyNumbers(item->current_values);
            chosen->blend_remaining = chosen->blend_duration = chosen->branch_time;
        } else {
            chosen->blend_remaining = 0.0f;
        }
        chosen->blend_remembered = false;
        current = chosen;
        // Otherwise time_origin keeps the value from when this branch was last active.
        if (chosen->restart) {
            chosen->Compile();
            chosen->time_origin = t;
        } else if (chosen->continue_time) {
            chosen->time_origin = -item->branch_time;
        }
    }
    current->Update(t, dt);
    return true;
}

void Layout_If_Sections::Reset() {
    current = nullptr;
    for (u32 i = 0; i < branches.count; ++i)
        branches[i]->Reset();
}

// Branches are matched by position, so nothing is copied when the counts differ. The current
// branch is mapped by index.
void Layout_If_Sections::CopyTimings(const Layout_If_Sections& other) {
    if (branches.count != other.branches.count)
        return;
    current = nullptr;
    for (u32 i = 0; i < branches.count; ++i) {
        branches[i]->CopyTimings(*other.branches[i]);
        if (other.current == other.branches[i])
            current = branches[i];
    }
}

// ---- branches --------------------------------------------------------------------

Layout_If::Layout_If(Layout_AnimationItem* owner, Layout_If* parent_branch)
    : item(owner), branches(owner), parent(parent_branch) {}

Layout_Key* Layout_If::AddKey(float delta, u32 interpolation) {
    Layout_Key* k = new Layout_Key(delta, interpolation);
    if (!keys.Add(k)) {
        delete k;
        return nullptr;
    }
    return k;
}

bool Layout_If::Holds(Layout* layout) const {
    return layout->CompareVariable(variable, value, comparison);
}

// Order matters. The item's values are reset from its definition, key 0 takes unset groups from
// them, and key times are computed before FillGapsBetweenKeys, which reads start times. Sounds and
// music are buffered ahead of playback, and nested branches compile last.
void Layout_If::Compile() {
    Layout* layout = item->layout;
    if (item->item)
        item->current_values.CopyNumbers(item->item->values);
    const u32 n = keys.count;
    if (n > 0)
        keys[0]->values.SetUnusedValues(item->current_values);
    for (u32 i = 0; i < n; ++i) {
        Layout_Key* k = keys[i];
        k->CompileTimes(i > 0 ? keys[i - 1] : nullptr, i + 1 < n ? keys[i + 1] : nullptr);
        if (k->sound)
            layout->BufferSound(k->sound);
        if (!k->music.IsEmpty()) {
            const TString& m = layout->ReturnStringOrVarContent(k->music);
            if (!m.IsEmpty())
                layout->BufferMusic(GenerateHashFromString(m.c_str()));
        }
    }
    FillGapsBetweenKeys();
    for (u32 i = 1; i < n; ++i)
        keys[i]->values.SetUnusedValues(keys[i - 1]->values);
    for (int e = 0; e < kLayoutEventCount; ++e)
        if (event_sounds[e])
            layout->BufferSound(event_sounds[e]);
    branches.Compile();
}

// Fills a group that a middle key leaves unset by interpolating between the previous key and the
// next key that sets it. For keys starting at 0, 1 and 3 with group g set on keys 0 and 2, key 1
// gets f = (1-0)/(3-0) = 0.333. The previous key may itself have been filled one step earlier, so
// a run of unset keys is filled from left to right. With fewer than 3 keys, or when no later key
// sets the group, nothing changes.
void Layout_If::FillGapsBetweenKeys() {
    const u32 n = keys.count;
    if (n < 3)
        return;
    // next[g]: the first key after the current one that sets group g as
    // written (keys after the current one are not filled yet), n for none.
    // Walking the keys backwards keeps it current in constant time per key,
    // so a long list costs linear work, not one scan of the rest per key.
    std::vector<std::array<u32, kLayoutGroupCount>> next_setting(n);
    std::array<u32, kLayoutGroupCount> next;
    next.fill(n);
    // Reverse loop that stays safe for unsigned i. next_setting[i] is stored before key i is
    // counted, so it only refers to keys strictly after i.
    for (u32 i = n; i-- > 0;) {
        next_setting[i] = next;
        for (int g = 0; g < kLayoutGroupCount; ++g)
            if (keys[i]->values.Has(g))
                next[g] = i;
    }
    for (u32 i = 1; i + 1 < n; ++i) {
        const Layout_Key* prev = keys[i - 1];
        Layout_Values& values = keys[i]->values;
        for (int g = 0; g < kLayoutGroupCount; ++g) {
            const u32 j = next_setting[i][g];
            if (j >= n)
                continue;
            const float den = keys[j]->start - prev->start;
            // A zero gap would divide by zero, so f = 1 takes the later key's value.
            const float f = den > 0.000001f ? (keys[i]->start - prev->start) / den : 1.0f;
            values.InterpolateUnusedGroup(g, prev->values, keys[j]->values, f);
        }
    }
}

// Clearing last_key makes the next Update run the arrival actions of whichever key is current.
void Layout_If::Reset() {
    time_origin = 0.0f;
    blend_remaining = 0.0f;
    blend_remembered = false;
    last_key = nullptr;
    branches.Reset();
}

void Layout_If::CopyTimings(const Layout_If& other) {
    time_origin = other.time_origin;
    branches.CopyTimings(other.branches);
}

bool Layout_If::ApplyEventVariable(int id, Layout* layout) {
    const bool ran = events.ExecuteEvents(id, layout, item);
    // The sound plays only when events actually ran and id indexes event_sounds.
    if (ran && id >= 0 && id < kLayoutEventCount && event_sounds[id])
        layout->PlaySoundFx(event_sounds[id]);
    return ran;
}

// One-shot actions for a key that just became current. Music is halted before any new music
// starts, and the animation switch is requested before the key's sound and callback run.
void Layout_If::RunArrival(Layout_Key* key) {
    Layout* layout = item->layout;
    if (key->halt_music)
        layout->ClearMusic();
    if (!key->change_animation.IsEmpty()) {
        const TString& target = layout->ReturnStringOrVarContent(key->change_animation);
        layout->SelectAnimation(GenerateHashFromString(target.c_str()));
    }
    if (key->sound)
        layout->PlaySoundFx(key->sound);
    if (!key->callback_text.IsEmpty())
        layout->ExecuteCallback(item, key->callback_text);
    if (!key->music.IsEmpty()) {
        const TString& m = layout->ReturnStringOrVarContent(key->music);
        if (!m.IsEmpty())
            layout->PlayMusic(GenerateHashFromString(m.c_str()));
    }
}

// SettleKey returns false when a nested branch took over or a wait holds time still.
// BlendOrApplyKey returns true while blending, which leaves last_key unchanged, so arrival actions
// and layout values wait until the blend ends.
void Layout_If::Update(float t, float dt) {
    Layout_Key* key = nullptr;
    if (!SettleKey(t, dt, key))
        return;
    if (key && BlendOrApplyKey(key, t, dt))
        return;
    last_key = key;
    ApplyLayoutValuesAndEvents();
}

// t is passed by reference: jumps rewrite it, and each pass first lets nested branches claim the
// new t. item->branch_time records the last t this branch evaluated.
bool Layout_If::SettleKey(float& t, float dt, Layout_Key*& key) {
    Layout* layout = item->layout;
    for (int jumps = 0;; ++jumps) {
        if (branches.Update(t, dt))
            return false;
        item->branch_time = t;
        const float lt = t - time_origin;
        const u32 n = keys.count;
        if (n == 0)
            return true;
        u32 index = 0;
        // Binary search for the last key whose start is at most lt; key 0 is used whenever lt is
        // before key 1. With starts 0, 1, 2, 4 and lt 2.5: mid 2 (start 2) gives lo 2, then mid 3
        // (start 4) gives hi 2, so index 2.
        if (n >= 2 && lt >= keys[1]->start) {
            // The last key whose start has been reached.
            u32 lo = 1, hi = n - 1;
            while (lo < hi) {
                const u32 mid = lo + (hi - lo + 1) / 2;
                if (keys[mid]->start <= lt)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            index = lo;
        }
        key = keys[index];
        // The key's variable actions run on every pass, including passes repeated after a jump,
        // with the factor eased from 0.
        if (key->set_variables.count) {
            layout->interpolation_factor = ModifyInterpolationFactor(0.0f, key->interpolation);
            for (u32 i = 0; i < key->set_variables.count; ++i) {
                Layout_Variable* a = key->set_variables[i];
                layout->SetVariable(a->name, a->text, false, a);
            }
        }
        // A positive jump moves t forward and re-evaluates. After kMaxJumps passes, or for a
        // non-finite jump, the key is used as it is.
        if (key->jump != 0.0f && jumps < kMaxJumps && std::isfinite(key->jump)) {
            if (key->jump > 0.0f) {
                t += key->jump;
                continue;
            }
            // A negative jump loops local time back into [s-J, s) with period J. With s 3, J 2 and
            // lt 3.5: fmod(3,2) = 1, span = fmod(2.5,2) = 0.5, so local time becomes 1.5. A next
            // equal to t is skipped, since it would loop forever. A loop longer than the key's
            // start restarts the timeline at local time 0.
            const float J = -key->jump;
            const float s = key->start;
            if (J <= s) {
                const float span = std::fmod(lt - std::fmod(s, J), J);
                const float next = time_origin + s - J + (span < 0.0f ? span + J : span);
                if (next != t) {
                    t = next;
                    continue;
                }
            } else {
                time_origin = t;
                continue;
            }
        }
        // While the variable differs from wait_value, time_origin moves with dt so local time
        // stands still. The item holds the key's values and returns false, so arrival actions and
        // events are skipped.
        if (key->wait_variable && key->jump == 0.0f &&
            !layout->CompareVariable(key->wait_variable, key->wait_value, LayoutIf_Equal)) {
            time_origin += dt;
            item->current_values.CopyNumbers(key->values);
            return false;
        }
        return true;
    }
}

bool Layout_If::BlendOrApplyKey(Layout_Key* key, float t, float dt) {
    Layout* layout = item->layout;
    if (blend_remaining <= 0.0f && key->smooth_time > 0.0f) {
        // The store keeps the key as it stood (bindings of the previous
        // frame); a bound position that moved since starts a blend from
        // there.
        const bool was_remembered = blend_remembered;
        blend_store.CopyNumbers(key->values);
        blend_remembered = true;
        key->values.UpdateVariableValues(layout);
        bool moved = false;
        for (int i = 0; i < 3; ++i)
            moved |= key->values.Num(Group_Position, i) != blend_store.Num(Group_Position, i);
        if (was_remembered && moved)
            blend_remaining = blend_duration = key->smooth_time;
    } else {
        key->values.UpdateVariableValues(layout);
    }
    // The item moves to the end of the current animation's drawing order, which is drawn last.
    if (key->to_front)
        item->layout->current_animation ? item->layout->current_animation->ToFront(item) : void();
    if (blend_remaining > 0.0f) {
        blend_remaining -= dt;
        item->current_values.CopyNumbers(blend_store);
        // Example: duration 0.5 and remaining 0.3 after subtracting dt give f = 0.4 from the
        // stored values toward the key.
        const float f = blend_duration > 0.0f ? 1.0f - blend_remaining / blend_duration : 1.0f;
        item->current_values.Interpolate(key->values, f, key->interpolation, nullptr, nullptr);
        // At the end of a smoothing blend the store is refreshed, so the next movement check
        // compares against the finished position.
        if (blend_remaining <= 0.0f && key->smooth_time > 0.0f)
            blend_store.CopyNumbers(key->values);
        return true;
    }
    if (key != last_key)
        RunArrival(key);
    item->current_values.CopyNumbers(key->values);
    const u32 index = static_cast<u32>(keys.IndexOf(key));
    // The last key has no successor and simply holds its values.
    if (index + 1 >= keys.count)
        return false;
    Layout_Key* next = keys[index + 1];
    const float gap = next->start - key->start;
    const float lt = t - time_origin;
    const bool interpolate = gap > 0.000001f;
    // f is clamped at 0 for the case of key 0 before its own start. For example, a key at 1 with
    // the next key at 3 and lt 2.5 gives f = 0.75. A zero gap holds the key's values.
    const float f = interpolate ? std::fmax(0.0f, (lt - key->start) / gap) : 0.0f;
    layout->interpolation_factor = ModifyInterpolationFactor(f, key->interpolation);
    // The next key's variable actions run every frame with this frame's eased factor set first,
    // and its bindings update afterwards, so they see those variables.
    for (u32 i = 0; i < next->set_variables.count; ++i) {
        Layout_Variable* a = next->set_variables[i];
        layout->SetVariable(a->name, a->text, false, a);
    }
    next->values.UpdateVariableValues(layout);
    // The two keys after next are passed along for interpolation modes that use them, or nullptr
    // near the end.
    if (interpolate)
        item->current_values.Interpolate(next->values, f, key->interpolation,
                                         index + 2 < keys.count ? &keys[index + 2]->values : nullptr,
                                         index + 3 < keys.count ? &keys[index + 3]->values : nullptr);
    return false;
}

void Layout_If::ApplyLayoutValuesAndEvents() {
    Layout* layout = item->layout;
    // Layout-wide alpha and volumes are driven only by items flagged for it.
    if (item->Has(StateFlag_LayoutValues)) {
        const Layout_Values& cv = item->current_values;
        if (cv.Has(Group_MasterAlpha))
            layout->master_alpha = cv.Num(Group_MasterAlpha);
        if (cv.Has(Group_Volume))
            layout->SetMasterVolume(cv.Num(Group_Volume));
        if (cv.Has(Group_MusicVolume))
            layout->SetMusicVolume(cv.Num(Group_MusicVolume));
    }
    // Inside and Outside events run on every frame the branch applies its values, not once.
    if (events.HasEvent(LayoutEvent_Inside))
        events.ExecuteEvents(LayoutEvent_Inside, layout, item);
    if (events.HasEvent(LayoutEvent_Outside))
        events.ExecuteEvents(LayoutEvent_Outside, layout, item);
}

// ---- animation items --------------------------------------------------------------

Layout_AnimationItem::Layout_AnimationItem(Layout* owner, u32 name_hash, Layout_Item* definition)
    : Layout_Object(owner, name_hash), item(definition), branches(this) {
    // An item whose definition carries a URL can be clicked without further setup.
    if (definition && !definition->url.IsEmpty())
        state_flags |= StateFlag_Clickable;
}

// Position plus offset, then shifted by view edges: v[2] for right or bottom, the midpoint for
// center, and v[0] or v[1] for any other nonzero alignment. With view {0,0,800,600} and center
// horizontal alignment, 400 is added to x. Z is never aligned.
void Layout_AnimationItem::AlignedPosition(float out[3]) const {
    for (int i = 0; i < 3; ++i)
        out[i] = current_values.Num(Group_Position, i) + current_values.Num(Group_Offset, i);
    if (!item)
        return;
    const float* v = layout->view;
    if (item->pos_halign)
        out[0] += item->pos_halign == kRight    ? v[2]
                  : item->pos_halign == kCenter ? v[0] + (v[2] - v[0]) * 0.5f
                                                : v[0];
    if (item->pos_valign)
        out[1] += item->pos_valign == kBottom   ? v[3]
                  : item->pos_valign == kCenter ? v[1] + (v[3] - v[1]) * 0.5f
                                                : v[1];
}

// current_values.final_position is copied before Layout_Animation::Update adds parent offsets, so
// only final_position carries them.
void Layout_AnimationItem::Update(float t, float dt) {
    branches.Update(t, dt);
    AlignedPosition(final_position);
    for (int i = 0; i < 3; ++i)
        current_values.final_position[i] = final_position[i];
    if (item && item->particles)
        item->particles->Update(dt);
}

void Layout_AnimationItem::Compile() {
    if (item)
        current_values.CopyNumbers(item->values);
    branches.Compile();
}

// Also drops any drag in progress, so a reset item does not keep following a touch.
void Layout_AnimationItem::Reset() {
    branch_time = 0.0f;
    for (int i = 0; i < 2; ++i)
        drag_start[i] = drag_last[i] = drag_delta[i] = 0.0f;
    state_flags &= ~StateFlag_Dragging;
    branches.Reset();
}

void Layout_AnimationItem::CopyTimings(const Layout_AnimationItem& other) {
    branches.CopyTimings(other.branches);
    branch_time = other.branch_time;
}

bool Layout_AnimationItem::ApplyEventVariable(int id) { return branches.ApplyEventVariable(id); }

bool Layout_AnimationItem::IsVisible() const { return current_values.Num(Group_Alpha) > 0.0f; }

// Screen rect {left, top, right, bottom}. Example: position (100,50), anchor (10,10), scale 2 and
// size (40,20) give (80,30,160,70). A nonnegative PicRect x replaces Size, with its origin added
// unscaled. The touch borders are added per edge, so negative left and top values with positive
// right and bottom values enlarge the hit area.
void Layout_AnimationItem::HitRect(float rect[4]) const {
    const Layout_Values& v = current_values;
    const float s = v.Num(Group_Scale);
    rect[0] = final_position[0] - v.Num(Group_Anchor, 0) * s;
    rect[1] = final_position[1] - v.Num(Group_Anchor, 1) * s;
    if (v.Num(Group_PicRect, 0) >= 0.0f) {
        rect[0] += v.Num(Group_PicRect, 0);
        rect[1] += v.Num(Group_PicRect, 1);
        rect[2] = rect[0] + (v.Num(Group_PicRect, 2) - v.Num(Group_PicRect, 0)) * s;
        rect[3] = rect[1] + (v.Num(Group_PicRect, 3) - v.Num(Group_PicRect, 1)) * s;
    } else {
        rect[2] = rect[0] + v.Num(Group_Size, 0) * s;
        rect[3] = rect[1] + v.Num(Group_Size, 1) * s;
    }
    if (item) {
        rect[0] += item->touch_border[0];
        rect[1] += item->touch_border[1];
        rect[2] += item->touch_border[2];
        rect[3] += item->touch_border[3];
    }
}

// The callback runs even for items without a definition. The offset shifts final_position only for
// this draw and is then restored.
void Layout_AnimationItem::Render(const float* offset) {
    if (!callback_text.IsEmpty())
        layout->ExecuteCallback(this, callback_text);
    if (!item)
        return;
    if (offset) {
        float saved[3];
        for (int i = 0; i < 3; ++i) {
            saved[i] = final_position[i];
            final_position[i] += offset[i];
        }
        item->Render(this, nullptr);
        for (int i = 0; i < 3; ++i)
            final_position[i] = saved[i];
        return;
    }
    item->Render(this, nullptr);
}

// ---- animations ---------------------------------------------------------------------

Layout_Animation::Layout_Animation(Layout* owner, u32 name_hash) : name(name_hash), layout(owner) {}

// Linear search; the first item with the hash wins.
Layout_AnimationItem* Layout_Animation::GetAnimationItemByNameHash(u32 hash) const {
    for (u32 i = 0; i < items.count; ++i)
        if (items[i]->name == hash)
            return items[i];
    return nullptr;
}

Layout_AnimationItem* Layout_Animation::GetAnimationItemByName(const char* item_name) const {
    return GetAnimationItemByNameHash(GenerateHashFromString(item_name ? item_name : ""));
}

int Layout_Animation::IndexOf(Layout_AnimationItem* item) const { return items.IndexOf(item); }

// other's index is looked up again after the removal, which may have shifted it. Inserting at that
// index draws item just before other, so it appears behind.
void Layout_Animation::MoveBehind(Layout_AnimationItem* item, Layout_AnimationItem* other) {
    const int from = drawing_order.IndexOf(item);
    if (from < 0 || !other || other == item || drawing_order.IndexOf(other) < 0)
        return;
    drawing_order.RemoveAt(static_cast<u32>(from));
    drawing_order.Insert(static_cast<u32>(drawing_order.IndexOf(other)), item);
}

void Layout_Animation::MoveInFront(Layout_AnimationItem* item, Layout_AnimationItem* other) {
    const int from = drawing_order.IndexOf(item);
    if (from < 0 || !other || other == item || drawing_order.IndexOf(other) < 0)
        return;
    drawing_order.RemoveAt(static_cast<u32>(from));
    drawing_order.Insert(static_cast<u32>(drawing_order.IndexOf(other)) + 1, item);
}

// The last entry is drawn last, and so is in front; an item already there is left alone.
void Layout_Animation::ToFront(Layout_AnimationItem* item) {
    const int from = drawing_order.IndexOf(item);
    if (from < 0 || static_cast<u32>(from) + 1 == drawing_order.count)
        return;
    drawing_order.RemoveAt(static_cast<u32>(from));
    drawing_order.Add(item);
}

void Layout_Animation::Compile() {
    for (u32 i = 0; i < items.count; ++i)
        items[i]->Compile();
}

void Layout_Animation::Reset() {
    // Touch slots are cleared. The keyboard is hidden only when this animation is the layout's
    // current one.
    for (auto& slot : touch_slots)
        slot = Layout_TouchSlot();
    if (edited_item && layout->current_animation == this)
        layout->ShowKeyboard(nullptr);
    edited_item = nullptr;
    for (u32 i = 0; i < items.count; ++i)
        items[i]->Reset();
}

// Items are matched by name hash, so reordered lists still line up; items missing from other keep
// their own timing.
void Layout_Animation::CopyTimings(const Layout_Animation& other) {
    time = other.time;
    for (u32 i = 0; i < items.count; ++i)
        if (Layout_AnimationItem* old = other.GetAnimationItemByNameHash(items[i]->name))
            items[i]->CopyTimings(*old);
}

void Layout_Animation::Update(float layout_time, float dt, Input* input) {
    // time is stored even during the start delay so that Render can skip drawing. Items receive
    // time measured from the end of the delay.
    time = layout_time;
    if (layout_time < start_delay)
        return;
    const float t = layout_time - start_delay;
    for (u32 i = 0; i < items.count; ++i) {
        // Set before each item updates, so layout calls made during that update can see which item
        // is running.
        layout->current_animation_item = items[i];
        items[i]->Update(t, dt);
    }
    // Parents' positions, along the chain (bounded, so a cycle cannot hang).
    for (u32 i = 0; i < items.count; ++i) {
        Layout_AnimationItem* ai = items[i];
        int depth = 0;
        // Adds each ancestor's position and offset, but not its alignment. The chain stops if it
        // returns to ai or after 64 steps, so a loop that does not include ai still ends.
        for (Layout_AnimationItem* p = ai->parent; p && p != ai && depth < 64; p = p->parent, ++depth)
            for (int k = 0; k < 3; ++k)
                ai->final_position[k] += p->current_values.Num(Group_Position, k) +
                                         p->current_values.Num(Group_Offset, k);
    }
    if (!input)
        return;
    Layout_AnimationItem* focused_before = focused_item;
    UpdateTouches(input);
    if (layout->current_animation == this)
        UpdateNavigation(input);
    // Moving focus away from the item being edited closes the keyboard.
    if (focused_item != focused_before && IsKeyboardActive() && edited_item != focused_item)
        layout->ShowKeyboard(nullptr);
}

void Layout_Animation::Click(Layout_AnimationItem* ai) {
    ai->ApplyEventVariable(LayoutEvent_Click);
    if (ai->item && !ai->item->url.IsEmpty())
        OpenURL(ai->item->url.c_str());
    // Any click hides the keyboard unless the clicked item is editable.
    layout->ShowKeyboard(ai->editable ? ai : nullptr);
}

// Slot rects are captured at touch-down and do not follow a moving item. A tracked touch that
// ends, or stops being held, fires Leave and then Click, so lifting the touch counts as a click
// unless TouchMustStay cancelled it first.
void Layout_Animation::UpdateTouches(Input* input) {
    // 1./2. Tracked touches.
    for (auto& slot : touch_slots) {
        if (!slot.item)
            continue;
        Layout_AnimationItem* ai = slot.item;
        TouchHandler* h = input->GetByID(static_cast<unsigned>(slot.id));
        if (h && h->phase > 2) {
            float x = h->x, y = h->y;
            layout->TransformTouchCoords(x, y);
            if (ai->Has(StateFlag_TouchMustStay) &&
                !(x >= slot.rect[0] && x <= slot.rect[2] && y >= slot.rect[1] && y <= slot.rect[3])) {
                ai->ApplyEventVariable(LayoutEvent_Leave);
                if (edited_item == ai)
                    layout->ShowKeyboard(nullptr);
                ai->state_flags &= ~StateFlag_Dragging;
                slot = Layout_TouchSlot();
                continue;
            }
            // Dragging is normally already set at touch-down; this branch starts a drag again
            // after it was cleared.
            if (!ai->Has(StateFlag_Dragging)) {
                ai->state_flags |= StateFlag_Dragging;
                ai->drag_start[0] = ai->final_position[0] - x;
                ai->drag_start[1] = ai->final_position[1] - y;
                ai->drag_delta[0] = ai->drag_delta[1] = 0.0f;
            } else {
                ai->drag_delta[0] = x - ai->drag_last[0];
                ai->drag_delta[1] = y - ai->drag_last[1];
            }
            ai->drag_last[0] = x;
            ai->drag_last[1] = y;
            ai->ApplyEventVariable(LayoutEvent_Drag);
            continue;
        }
        ai->state_flags &= ~StateFlag_Dragging;
        ai->drag_delta[0] = ai->drag_delta[1] = 0.0f;
        ai->ApplyEventVariable(LayoutEvent_Leave);
        slot = Layout_TouchSlot();
        Click(ai);
    }
    // 3. New touches, topmost item first.
    for (u32 i = 0; i < input->TouchSlots(); ++i) {
        const TouchHandler& h = input->Touch(i);
        // Besides phase > 2, a touch in phase 0 with more than one event is also taken as new.
        const bool held = h.phase > 2 || (h.phase == 0 && h.events > 1);
        if (!held)
            continue;
        bool tracked = false;
        for (const auto& slot : touch_slots)
            tracked |= slot.item && slot.id == h.id;
        if (tracked)
            continue;
        float x = h.x, y = h.y;
        layout->TransformTouchCoords(x, y);
        // Only the topmost hit item is tried, so a non-clickable item on top blocks those beneath
        // it.
        Layout_AnimationItem* ai = TouchedItemAt(x, y);
        if (!ai || !ai->Has(StateFlag_Clickable))
            continue;  // nothing there, or absorbed
        Layout_TouchSlot* free_slot = nullptr;
        for (auto& slot : touch_slots)
            if (!slot.item) {
                free_slot = &slot;
                break;
            }
        if (!free_slot)
            continue;  // more touches than slots: ignored
        float rect[4];
        ai->HitRect(rect);
        free_slot->id = h.id;
        free_slot->item = ai;
        std::memcpy(free_slot->rect, rect, sizeof(rect));
        // Touching a focusable item moves focus to it and closes the keyboard of another edited
        // item.
        if (ai->Has(StateFlag_Focusable) && focused_item != ai) {
            if (edited_item && edited_item != ai)
                layout->ShowKeyboard(nullptr);
            focused_item = ai;
        }
        ai->ApplyEventVariable(LayoutEvent_Enter);
        // Dragging is set at touch-down, so the next frame measures drag_delta instead of
        // restarting the drag.
        ai->state_flags |= StateFlag_Dragging;
        ai->drag_start[0] = ai->final_position[0] - x;
        ai->drag_start[1] = ai->final_position[1] - y;
        ai->drag_delta[0] = ai->drag_delta[1] = 0.0f;
        ai->drag_last[0] = x;
        ai->drag_last[1] = y;
    }
    // 4. Used slots first.
    int used = 0;
    for (int i = 0; i < kLayoutTouchSlots; ++i)
        if (touch_slots[i].item) {
            if (i != used) {
                touch_slots[used] = touch_slots[i];
                touch_slots[i] = Layout_TouchSlot();
            }
            ++used;
        }
}

Layout_AnimationItem* Layout_Animation::TouchedItemAt(float x, float y) const {
    // Walks from front to back, so the item drawn last wins.
    for (u32 k = drawing_order.count; k > 0; --k) {
        Layout_AnimationItem* ai = drawing_order[k - 1];
        if (!ai->Has(StateFlag_HitTest) || !ai->IsVisible())
            continue;
        float rect[4];
        ai->HitRect(rect);
        if (x >= rect[0] && x <= rect[2] && y >= rect[1] && y <= rect[3])
            return ai;
    }
    return nullptr;
}

// Pause and Cancel act on the last visible clickable item with the matching action; Click is used
// if its event branch has a click event, otherwise Enter fires. Okay clicks the focused item, or
// else the last item with the okay action. The command is consumed unless the layout passes input
// through; unknown commands return without consuming.
void Layout_Animation::UpdateNavigation(Input* input) {
    const SpecialCommand command = input->GetCommand();
    if (command == SpecialCommand_None)
        return;
    switch (command) {
    case SpecialCommand_Pause:
    case SpecialCommand_Cancel: {
        const u32 action = command == SpecialCommand_Pause ? kPause : kCancel;
        for (u32 k = items.count; k > 0; --k) {
            Layout_AnimationItem* ai = items[k - 1];
            if (ai->input_action != action || !ai->Has(StateFlag_Clickable) || !ai->IsVisible())
                continue;
            Layout_If* b = ai->branches.EventBranch();
            if (b && b->events.HasEvent(LayoutEvent_Click))
                Click(ai);
            else {
                ai->ApplyEventVariable(LayoutEvent_Enter);
                if (ai->item && !ai->item->url.IsEmpty())
                    OpenURL(ai->item->url.c_str());
                layout->ShowKeyboard(ai->editable ? ai : nullptr);
            }
            break;
        }
        break;
    }
    case SpecialCommand_Okay: {
        Layout_AnimationItem* f = focused_item;
        if (f && ((f->Has(StateFlag_Clickable) && f->IsVisible()) || f->editable)) {
            Click(f);
        } else {
            for (u32 k = items.count; k > 0; --k) {
                Layout_AnimationItem* ai = items[k - 1];
                if (ai->input_action == kOkay && ai->Has(StateFlag_Clickable) && ai->IsVisible()) {
                    Click(ai);
                    break;
                }
            }
        }
        break;
    }
    case SpecialCommand_Up:
    case SpecialCommand_Down:
    case SpecialCommand_Left:
    case SpecialCommand_Right: {
        static const int kEvents[4] = {LayoutEvent_Up, LayoutEvent_Down, LayoutEvent_Left,
                                       LayoutEvent_Right};
        // Angles use the convention of direction_of in FindNearestFocusItemFromCurrent: up 0,
        // right 90, down 180, left -90.
        static const float kAngles[4] = {0.0f, 180.0f, -90.0f, 90.0f};
        // Relies on Up, Down, Left and Right following each other in the enum, in the order of
        // both tables.
        const int d = static_cast<int>(command) - SpecialCommand_Up;
        if (!focused_item || !focused_item->ApplyEventVariable(kEvents[d]))
            FindNearestFocusItemFromCurrent(kAngles[d]);
        break;
    }
    default:
        return;
    }
    if (!layout->pass_input)
        input->ConsumeCommand();
}

// Changing focus away from the edited item closes the keyboard.
void Layout_Animation::SetFocusedItem(Layout_AnimationItem* ai) {
    if (ai == focused_item)
        return;
    if (edited_item && edited_item != ai)
        layout->ShowKeyboard(nullptr);
    focused_item = ai;
}

// direction -1 steps backwards and any other value forwards; 0 starts before index 0, so items[0]
// is checked first. The first round prefers focusable items with a highlight other than
// themselves, without a visibility test, and the second takes any focusable, clickable, visible
// item. Focus is cleared first, so it stays empty when nothing qualifies. Wrap example: n 5, index
// 0, step -1 gives ((-1 % 5) + 5) % 5 = 4.
void Layout_Animation::FocusNext(int direction) {
    int start = focused_item ? items.IndexOf(focused_item) : -1;
    if (start < 0)
        start = 0;
    SetFocusedItem(nullptr);
    const int n = static_cast<int>(items.count);
    if (n == 0)
        return;
    const int step = direction == -1 ? -1 : 1;
    if (direction == 0)
        start = -1;
    for (int round = 0; round < 2; ++round) {
        int index = start;
        for (int i = 0; i < n; ++i) {
            index = ((index + step) % n + n) % n;
            Layout_AnimationItem* ai = items[static_cast<u32>(index)];
            if (!ai->Has(StateFlag_Focusable))
                continue;
            const bool ok = round == 0 ? ai->focus_highlight != 0 && ai->focus_highlight != ai->name
                                       : ai->Has(StateFlag_Clickable) && ai->IsVisible();
            if (ok) {
                SetFocusedItem(ai);
                return;
            }
        }
    }
}

void Layout_Animation::FocusFromEdge(float angle) {
    // Entering a screen with an arrow takes the item at the edge the arrow
    // comes from: right the leftmost, left the rightmost, down the topmost,
    // up the bottommost (ties: the earlier in the list).
    const bool right = angle > 45.0f && angle < 135.0f;
    const bool left = angle < -45.0f && angle > -135.0f;
    // Anything else, the range from -45 to 45, counts as up.
    const bool down = !right && !left && (angle >= 135.0f || angle <= -135.0f);
    // Along x for right and left, along y (growing downwards) otherwise.
    const int axis = right || left ? 0 : 1;
    // Example: right (90) uses axis 0 with sign 1, so the smallest x wins. Up uses axis 1 with
    // sign -1, so the largest y, the bottommost item, wins.
    const float sign = right || down ? 1.0f : -1.0f;
    Layout_AnimationItem* best = nullptr;
    float best_value = 0.0f;
    for (u32 i = 0; i < items.count; ++i) {
        Layout_AnimationItem* c = items[i];
        if (!c->Has(StateFlag_Focusable) || !c->Has(StateFlag_Clickable) || !c->IsVisible())
            continue;
        // The smallest coordinate along the arrow (times its sign) wins.
        const float v = sign * c->final_position[axis];
        // The strict < keeps the earlier item on ties.
        if (!best || v < best_value) {
            best = c;
            best_value = v;
        }
    }
    if (best)
        SetFocusedItem(best);
    else
        FocusNext(0);
}

// Picks the closest focusable, clickable, visible item roughly in the arrow's direction. Distances
// are squared, so nothing 1000 or more units away can be picked. A candidate needs an angle error
// under 75; after each pick, later closer candidates must also be within 25 of the current best's
// error.
void Layout_Animation::FindNearestFocusItemFromCurrent(float angle) {
    if (!focused_item) {
        FocusFromEdge(angle);
        return;
    }
    Layout_AnimationItem* best = nullptr;
    float best_length = 1000000.0f;
    float limit = 85.0f;
    auto direction_of = [](float vx, float vy) {
        if (vx == 0.0f && vy == 0.0f)
            return -90.0f;
        // Equals -atan2(vx, vy) in degrees. A candidate straight to the right has vx < 0 and vy =
        // 0, and gives 90. A zero vector counts as left, -90.
        return (1.5707964f - std::atan2(vx, vy)) * 57.29578f - 90.0f;
    };
    for (u32 i = 0; i < items.count; ++i) {
        Layout_AnimationItem* c = items[i];
        if (c == focused_item || !c->Has(StateFlag_Focusable) || !c->Has(StateFlag_Clickable) ||
            !c->IsVisible())
            continue;
        // v = focused - candidate; its direction is 90 for a candidate
        // straight to the right and 0 for one straight above.
        const float vx = focused_item->final_position[0] - c->final_position[0];
        const float vy = focused_item->final_position[1] - c->final_position[1];
        float length = vx * vx + vy * vy;
        float dir = direction_of(vx, vy);
        const float hx = c->current_values.Num(Group_Size, 0) * 0.5f;
        const float hy = c->current_values.Num(Group_Size, 1) * 0.5f;
        // The candidate's four corners, taken at half its size, are also tried, so a large item
        // counts from its closest corner in both distance and direction.
        for (int corner = 0; corner < 4; ++corner) {
            const float cx = vx + (corner & 1 ? hx : -hx);
            const float cy = vy + (corner & 2 ? hy : -hy);
            const float l = cx * cx + cy * cy;
            if (l < length) {
                length = l;
                dir = direction_of(cx, cy);
            }
        }
        const float d = GetAngleDif_Deg(angle, dir);
        if (length < best_length && d < 75.0f && d <= limit) {
            best = c;
            best_length = length;
            limit = d + 25.0f;
        }
    }
    if (best)
        SetFocusedItem(best);
    else
        FocusNext(angle > 45.0f ? 1 : -1);
}

// Items whose highlight is their own name are drawn only as highlights, at the focused item's
// position passed as the offset. A HighlightAfter item draws its highlight right after itself;
// otherwise the highlight is drawn after every item, on top.
void Layout_Animation::Render() {
    if (time < start_delay)
        return;
    Layout_AnimationItem* highlight_later = nullptr;
    for (u32 i = 0; i < drawing_order.count; ++i) {
        Layout_AnimationItem* ai = drawing_order[i];
        if (ai->focus_highlight == ai->name)
            continue;  // drawn only as a highlight
        ai->Render(nullptr);
        if (ai == focused_item && ai->focus_highlight) {
            Layout_AnimationItem* h = GetAnimationItemByNameHash(ai->focus_highlight);
            if (h && h != ai) {
                if (ai->Has(StateFlag_HighlightAfter))
                    h->Render(ai->final_position);
                else
                    highlight_later = h;
            }
        }
    }
    if (highlight_later && focused_item)
        highlight_later->Render(focused_item->final_position);
    // Text editing: the keyboard's text goes back into the edited item.
    if (edited_item && edited_item->item) {
        TString typed;
        const char c = GetKeyboardState(typed);
        if (c == 13) {
            layout->ShowKeyboard(nullptr);
            return;
        }
        if (edited_item->editable && typed.Length() > edited_item->editable)
            typed.Truncate(edited_item->editable);
        Layout_Item* it = edited_item->item;
        if (it->text.Length() > 0 && it->text[0] == '$')
            layout->FindVariable(GenerateHashFromString(it->text.c_str() + 1))->text = typed;
        else
            it->text = typed;
    }
}

}  // namespace KX
