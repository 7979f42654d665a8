// Layout variables and the actions that assign them.
//
// KX::Layout_Variable is both a record of a layout's variable table (name,
// text, default text) and an action of a key or an event (variable name and
// the expression assigned to it). An action caches the table record it
// writes; the cache carries the table's generation number and is trusted
// only while no insertion has shifted the table since (Layout bumps the
// generation on every insertion).
//
// KX::Layout_EventsContainer holds up to kMaxEventActions actions in file
// order; a file that gives more has the extra ones ignored.
#pragma once

#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"

namespace KX {

class Layout;
class Layout_AnimationItem;

// Events of animation items (numbers fixed: they index the event sounds).
enum LayoutEventID : int {
    LayoutEvent_Enter = 0,
    LayoutEvent_Leave = 1,
    LayoutEvent_Click = 2,
    LayoutEvent_Inside = 3,
    LayoutEvent_Outside = 4,
    LayoutEvent_Drag = 5,
    LayoutEvent_Left = 6,
    LayoutEvent_Right = 7,
    LayoutEvent_Up = 8,
    LayoutEvent_Down = 9,
};
constexpr int kLayoutEventCount = 10;

// Branch conditions (Layout::CompareVariable).
enum LayoutIfComparism : int {
    LayoutIf_Equal = 0,
    LayoutIf_NotEqual = 1,
    LayoutIf_Less = 2,
    LayoutIf_Greater = 3,
    LayoutIf_Never = 4,
    LayoutIf_Internet = 5,
    LayoutIf_NoInternet = 6,
    LayoutIf_OnlineScores = 7,
    LayoutIf_NoOnlineScores = 8,
};

struct Layout_Variable {
    u32 name = 0;
    TString text;
    TString default_text;
    bool command = false;  // the name starts with "!" (particle command)
    // For actions: the table record written, valid while `cache_generation`
    // equals the layout's generation.
    Layout_Variable* cached = nullptr;
    u32 cache_generation = 0;
};

struct Layout_VariableEvent {
    int event = 0;               // LayoutEventID
    Layout_Variable action;      // variable to assign and expression
    u32 target = 0;              // animation item name (on_inside / on_outside), 0 = none
    Layout_AnimationItem* target_item = nullptr;  // found at the first execution

    // Runs the action for `item` (may be null); see Layout::SetVariable for
    // the assignment and the .cpp for the inside / outside geometry.
    void Execute(Layout* layout, Layout_AnimationItem* item);
};

constexpr int kMaxEventActions = 16;

class Layout_EventsContainer {
public:
    // Appends an action; ignored when kMaxEventActions are held. A variable
    // name starting with "!" is remembered as a command but executes as a
    // plain assignment. `target` may be null or empty (no target).
    void Add(int event, const char* variable, const char* expression, const char* target);
    void Copy(const Layout_EventsContainer& other);
    // Runs every action with that event id in order; true when one ran.
    bool ExecuteEvents(int event, Layout* layout, Layout_AnimationItem* item);
    bool HasEvent(int event) const;
    // Forgets the cached targets (after the animation item list changed).
    void ClearTargets();

    Layout_VariableEvent actions[kMaxEventActions];
    int count = 0;
};

}  // namespace KX
