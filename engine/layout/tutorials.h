// KX::Tutorials — one-time hints over the current screen.
//
// Design
//   The game registers tutorial items and triggers them (by pointer, id, name
//   or through a condition hook). Triggered items wait in a queue, each at
//   most once; one at a time is shown as a small window (a layout built from
//   the template "layout_tutorial_item.xml") over the screen it belongs to:
//   it fades in, waits until the player has let go of every input and then
//   reacts, and fades out. Items once shown stay shown for the installation:
//   the flags are kept in "tutorials.dat" in the per-user folder.
//
//   The window's placement: next to the first animation item of the target
//   layout that carries the item's tutorial id (its name), on the side with
//   more room, with the arrow item "arrow" pointing at it; centred without
//   such an item.
//
// Ownership: the registry owns its items, the condition closure and the
// window; layouts named by items are borrowed (they must outlive the queue).
// Main thread only.
#pragma once

#include "engine/app/app_services.h"
#include "engine/foundation/array.h"
#include "engine/foundation/closures.h"
#include "engine/foundation/simple_xml.h"
#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"
#include "engine/layout/layout.h"

namespace KX {

class GameState;
class Input;

struct Tutorial_Item {
    u32 id = 0;
    u32 name_hash = 0;
    int state_id = 0;
    bool shown = false;
    TString text;    // locale reference ("%key") or literal
    TString text2;   // appended after a blank line when not empty
    bool blocks_input = false;
    Layout* layout = nullptr;  // triggered for this layout; null = the state's normal one

    // Builds the window over `target` (may be null: a 480 x 320 screen).
    // Null when the template cannot be read.
    Layout* ToLayout(Layout* target, const LayoutServices& services) const;
};

using TutorialCondition = ClosureDispatcher_1R<Tutorial_Item*, bool>;

class Tutorials : public SimpleXML, public TutorialService {
public:
    // The process-wide registry.
    static Tutorials* Access();
    Tutorials() = default;
    ~Tutorials() override;

    // Appends an item (not shown, empty texts). Owned by the registry.
    Tutorial_Item* RegisterTutorialItem(u32 id, const char* name, int state_id);
    // Queue an item unless it was shown or is queued already; it remembers
    // `layout`. Unknown ids or names do nothing.
    void TriggerTutorialItem(Tutorial_Item* item, Layout* layout);
    void TriggerTutorialItemByID(u32 id, Layout* layout);
    void TriggerTutorialItemByName(const char* name, Layout* layout);
    // Queues the first unshown item the condition accepts.
    void CheckTutorialItemConditions();
    // Stores a clone of `condition` (null removes it).
    void SetCondition(const TutorialCondition* condition);

    // The per-frame step; `layout` non-null holds the time still.
    void Update(float dt, Input* input, Layout* layout);
    // Marks every item not shown.
    void Reset();
    Tutorial_Item* GetItemByID(u32 id) const;

    // ---- TutorialService ----
    void Load() override;
    void Save() override;
    void Update(float dt, Input* input) override { Update(dt, input, nullptr); }
    void Render() override;
    void Dismiss() override;
    void ClearQueue() override { queue.Clear(); }
    void ReloadLayouts() override;
    bool IsShowing() const override { return current != nullptr; }

    bool DoStartElement(const TString& name, const StringPairs& attributes) override;

    Array<Tutorial_Item*, DeletePolicy_Delete> items;
    Array<Tutorial_Item*> queue;
    Layout* current = nullptr;
    Tutorial_Item* current_item = nullptr;
    int phase = 0;  // 0 fading in, 1 waiting for idle input, 2 waiting for input, 3 fading out
    float alpha = 0.0f;
    bool blocks_input = false;
    TutorialCondition* condition = nullptr;

protected:
    // The game manager's current top-level state (tests substitute theirs).
    virtual GameState* TopLevelState() const;
    // The services a window is made with: the game manager's.
    virtual LayoutServices WindowServices() const;

private:
    bool Queued(const Tutorial_Item* item) const { return queue.IndexOf(const_cast<Tutorial_Item*>(item)) >= 0; }
};

}  // namespace KX
