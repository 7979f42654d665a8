/*
 * Runs the key-configuration dialog as a four-step state machine over the Input's triggers. Show
 * decides whether a pass is needed, snapshots every binding and loads the layout. Update fades in,
 * then offers the pass's triggers one by one to the Input and waits until it stops configuring
 * each. It then fades out and frees the layout. A click during the pass puts back the snapshotted
 * bindings of the triggers not yet done.
 */
#include "engine/app/auto_config_input.h"

#include "engine/app/input.h"
#include "engine/app/state_layout.h"

namespace KX {

AutoConfigInput::AutoConfigInput(Input* owner, LayoutLoader layout_loader)
    : input(owner), loader(layout_loader) {}

AutoConfigInput::~AutoConfigInput() { delete layout; }

bool AutoConfigInput::InPass(int trigger_index) const {
    // The group range is half-open: with min_group 0 and max_group 2, groups 0 and 1 are asked for
    // and group 2 is not.
    const u32 group = input->TriggerAt(static_cast<u32>(trigger_index))->group;
    return group >= min_group && group < max_group;
}

void AutoConfigInput::RestoreFrom(int from) {
    const int count = static_cast<int>(input->TriggerCount());
    // A negative start is clamped to 0, because index is -1 before the first trigger. The loop
    // also stops at the snapshot's size.
    for (int i = from < 0 ? 0 : from; i < count && static_cast<size_t>(i) < before.size(); ++i)
        if (InPass(i))
            input->TriggerAt(static_cast<u32>(i))->mapping = before[static_cast<size_t>(i)];
}

bool AutoConfigInput::Show(unsigned group_limit, bool force, unsigned group_start) {
    // While a pass is running, a second Show keeps it and reports success.
    if (layout)
        return true;
    if (input->TriggerCount() == 0)
        return false;
    max_group = group_limit;
    min_group = group_start;
    if (!force) {
        bool needed = false;
        for (u32 i = 0; i < input->TriggerCount() && !needed; ++i)
            needed = InPass(static_cast<int>(i)) && input->TriggerAt(i)->mapping.IsClear();
        if (!needed)
            return false;
    }
    layout = loader ? loader(kLayoutFile, true) : nullptr;
    if (!layout)
        return false;
    // The snapshot holds every trigger, not only those in the pass, so RestoreFrom can index it
    // directly by trigger index.
    before.clear();
    for (u32 i = 0; i < input->TriggerCount(); ++i)
        before.push_back(input->TriggerAt(i)->mapping);
    // Clearing happens after the snapshot, so an aborted forced pass can still restore the old
    // bindings.
    if (force)
        for (u32 i = 0; i < input->TriggerCount(); ++i)
            if (InPass(static_cast<int>(i)))
                input->TriggerAt(i)->mapping.Clear();
    step = 0;
    opacity = 0.0f;
    index = -1;
    released_seen = false;
    return true;
}

bool AutoConfigInput::Update(float dt) {
    if (!layout)
        return false;
    layout->SetMasterOpacity(opacity);
    layout->Update(dt, input);

    // A click ends the dialog, but only once the press that opened it is over.
    if (!released_seen) {
        // Waits until no touch remains, so the press that opened the dialog cannot end it at once.
        released_seen = input->ActiveTouches() == 0;
    } else if (input->ActiveTouches() > 0 && step != 3) {
        // Ended early: what was not asked for yet keeps its old binding.
        input->CancelConfigureTrigger();
        // In step 2 the trigger at index was still being asked for, so it gets its old binding
        // back too. Otherwise index was already finished, and restoring starts after it.
        RestoreFrom(step == 2 ? index : index + 1);
        step = 3;
    }

    switch (step) {
    case 0:
        // Fades at 2 per second: opacity goes from 0 to 1 in 0.5 s, and the fade-out takes as
        // long.
        opacity += 2.0f * dt;
        if (opacity >= 1.0f) {
            opacity = 1.0f;
            step = 1;
        }
        break;
    case 1: {
        int count = static_cast<int>(input->TriggerCount());
        ++index;
        // Skips triggers whose group lies outside the pass. Running past the last trigger leads to
        // the fade-out.
        while (index < count && !InPass(index))
            ++index;
        if (index < count) {
            InputTrigger* t = input->TriggerAt(static_cast<u32>(index));
            layout->AssignVariable("input_desc", t->description.c_str());
            input->ConfigureTrigger(t->id);
            step = 2;
        } else {
            step = 3;
        }
        break;
    }
    case 2:
        if (!input->IsConfiguring())
            step = 1;
        break;
    default:
        opacity -= 2.0f * dt;
        if (opacity <= 0.0f) {
            delete layout;
            layout = nullptr;
            input->CancelConfigureTrigger();
            return false;
        }
        break;
    }
    return true;
}

void AutoConfigInput::Render() {
    if (layout)
        layout->Render();
}

void AutoConfigInput::ReloadLayouts() {
    if (!layout)
        return;
    // Reload may return the same object or a new one. Only a new one replaces the old layout,
    // which is then deleted.
    StateLayout* reloaded = layout->Reload();
    if (reloaded != layout) {
        delete layout;
        layout = reloaded;
    }
}

}  // namespace KX
