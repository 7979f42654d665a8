// KX::AutoConfigInput — the key-configuration dialog.
//
// Shown by Input::AutoConfigureInput over the current screen. It fades in,
// then asks for one trigger after the other (those whose group is at least
// min_group and below max_group, in registration order): it evaluates the
// trigger's description into the layout variable "input_desc" (a "%%key"
// description shows the translated text) and lets the Input wait for the next
// key or control; once every trigger was offered, or the user clicks, it
// fades out and ends. A click ends the pass early: the trigger being asked
// for and those not yet offered get back the binding they had before the
// pass, so that an aborted pass never leaves a control without a key. The
// Input owns the dialog; the dialog owns its layout.
#pragma once

#include <vector>

#include "engine/app/app_services.h"
#include "engine/foundation/types.h"
#include "platform/input_records.h"

namespace KX {

class Input;
class StateLayout;

class AutoConfigInput {
public:
    // The layout file of the dialog (resource folder).
    static constexpr const char* kLayoutFile = "layout_input_auto_config.xml";

    // `input` must outlive the dialog; `loader` makes its layout (may be null:
    // the dialog can then not be shown).
    AutoConfigInput(Input* input, LayoutLoader loader);
    ~AutoConfigInput();
    AutoConfigInput(const AutoConfigInput&) = delete;
    AutoConfigInput& operator=(const AutoConfigInput&) = delete;

    // Starts the dialog for the triggers with `min_group` <= group <
    // `max_group`; with `force` their bindings are cleared first, without it
    // the dialog is only needed when one of them has no binding. True when
    // the dialog is (or already was) shown; false when there are no
    // triggers, nothing to configure, or the layout cannot be made.
    bool Show(unsigned max_group, bool force, unsigned min_group = 0);
    // One frame, `dt` in seconds. False once the dialog has ended (the
    // caller deletes it).
    bool Update(float dt);
    void Render();
    void ReloadLayouts();

    // 0 fade in, 1 next trigger, 2 waiting for a binding, 3 fade out.
    int Step() const { return step; }
    float Opacity() const { return opacity; }

private:
    // The trigger at `index` is one the pass asks for.
    bool InPass(int trigger_index) const;
    // Gives the triggers of the pass from `from` on their bindings from
    // before the pass back (the pass ended before it reached them).
    void RestoreFrom(int from);

    Input* input;
    LayoutLoader loader;
    StateLayout* layout = nullptr;
    int step = 0;
    float opacity = 0.0f;
    int index = -1;
    u32 max_group = 0;
    u32 min_group = 0;
    bool released_seen = false;
    // The bindings of all triggers when the pass began, by trigger index.
    std::vector<InputTriggerMappingInfo> before;
};

}  // namespace KX
