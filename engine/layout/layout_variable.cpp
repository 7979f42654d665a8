/*
 * Holds an animation item's per-event assignment actions in a fixed array and runs the ones that
 * match an event. An action without a target simply assigns its expression to its variable. An
 * action with a target acts only on the inside and outside events: it tests the item's aligned
 * position against the target item's on-screen rectangle and assigns only when the result matches
 * the event.
 */
#include "engine/layout/layout_variable.h"

#include "engine/foundation/hash.h"
#include "engine/layout/layout.h"

namespace KX {

void Layout_EventsContainer::Add(int event, const char* variable, const char* expression,
                                 const char* target) {
    if (count >= kMaxEventActions)
        return;
    Layout_VariableEvent& a = actions[count++];
    a.event = event;
    a.action.name = GenerateHashFromString(variable ? variable : "");
    a.action.command = variable && variable[0] == '!';
    a.action.text = expression ? expression : "";
    a.action.cached = nullptr;
    // Target 0 means no target; the target item pointer is looked up on first execution.
    a.target = target && target[0] ? GenerateHashFromString(target) : 0;
    a.target_item = nullptr;
}

void Layout_EventsContainer::Copy(const Layout_EventsContainer& other) {
    count = other.count;
    for (int i = 0; i < count; ++i) {
        actions[i].event = other.actions[i].event;
        actions[i].action.name = other.actions[i].action.name;
        actions[i].action.command = other.actions[i].action.command;
        actions[i].action.text = other.actions[i].action.text;
        // Cached pointers are not copied, so the copy looks up its own variable record and target
        // item.
        actions[i].action.cached = nullptr;
        actions[i].target = other.actions[i].target;
        actions[i].target_item = nullptr;
    }
}

bool Layout_EventsContainer::HasEvent(int event) const {
    for (int i = 0; i < count; ++i)
        if (actions[i].event == event)
            return true;
    return false;
}

bool Layout_EventsContainer::ExecuteEvents(int event, Layout* layout, Layout_AnimationItem* item) {
    bool ran = false;
    for (int i = 0; i < count; ++i)
        if (actions[i].event == event) {
            actions[i].Execute(layout, item);
            ran = true;
        }
    return ran;
}

void Layout_EventsContainer::ClearTargets() {
    for (int i = 0; i < count; ++i)
        actions[i].target_item = nullptr;
}

void Layout_VariableEvent::Execute(Layout* layout, Layout_AnimationItem* item) {
    if (item)
        layout->current_animation_item = item;
    // Events assign plainly, also to names starting with "!".
    if (!target) {
        layout->SetVariable(action.name, action.text, false, nullptr);
        return;
    }
    Layout_Animation* anim = layout->current_animation;
    if (!anim)
        return;
    // The cached item is looked up again once it is no longer in the current animation's list.
    if (!target_item || anim->IndexOf(target_item) < 0)
        target_item = anim->GetAnimationItemByNameHash(target);
    if (!target_item || !item)
        return;
    if (event != LayoutEvent_Inside && event != LayoutEvent_Outside)
        return;
    float p[3];
    item->AlignedPosition(p);
    bool has_rect = target_item->Has(StateFlag_HitTest) && target_item->IsVisible();
    bool inside = false;
    if (has_rect) {
        const Layout_Values& v = target_item->current_values;
        const float s = v.Num(Group_Scale);
        // The rectangle starts at the drawn position minus the scaled anchor: position 100, anchor
        // 10 and scale 2 give x1 = 80, and size 20 then gives x2 = 120. A non-negative PicRect
        // replaces the size with the rectangle's scaled width and height.
        float x1 = target_item->final_position[0] - v.Num(Group_Anchor, 0) * s;
        float y1 = target_item->final_position[1] - v.Num(Group_Anchor, 1) * s;
        float x2, y2;
        if (v.Num(Group_PicRect, 0) >= 0.0f) {
            x1 += v.Num(Group_PicRect, 0);
            y1 += v.Num(Group_PicRect, 1);
            x2 = x1 + (v.Num(Group_PicRect, 2) - v.Num(Group_PicRect, 0)) * s;
            y2 = y1 + (v.Num(Group_PicRect, 3) - v.Num(Group_PicRect, 1)) * s;
        } else {
            x2 = x1 + v.Num(Group_Size, 0) * s;
            y2 = y1 + v.Num(Group_Size, 1) * s;
        }
        if (target_item->item) {
            const float* b = target_item->item->touch_border;
            x1 += b[0];
            y1 += b[1];
            x2 += b[2];
            y2 += b[3];
        }
        // Points on the edges count as inside.
        inside = x1 <= p[0] && p[0] <= x2 && y1 <= p[1] && p[1] <= y2;
    }
    // Inside assigns only on a hit. Outside assigns on a miss, and also when the target cannot be
    // hit because it is invisible or lacks hit testing.
    const bool assign = event == LayoutEvent_Inside ? has_rect && inside : !has_rect || !inside;
    if (assign)
        layout->SetVariable(action.name, action.text, false, nullptr);
}

}  // namespace KX
