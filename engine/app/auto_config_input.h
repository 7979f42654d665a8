// KX::AutoConfigInput — the key-configuration dialog.
//
// Shown by Input::AutoConfigureInput over the current screen. It fades in,
// then asks for one trigger after the other (those whose group is below
// max_group, in registration order): it shows the trigger's description in
// the layout variable "input_desc" and lets the Input wait for the next key or
// control; once every trigger was offered, or the user clicks, it fades out
// and ends. The Input owns the dialog; the dialog owns its layout.
#pragma once

#include "engine/app/app_services.h"
#include "engine/foundation/types.h"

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

    // Starts the dialog for the triggers with group below `max_group`; with
    // `force` their bindings are cleared first, without it the dialog is only
    // needed when one of them has no binding. True when the dialog is (or
    // already was) shown; false when there are no triggers, nothing to
    // configure, or the layout cannot be made.
    bool Show(unsigned max_group, bool force);
    // One frame, `dt` in seconds. False once the dialog has ended (the
    // caller deletes it).
    bool Update(float dt);
    void Render();
    void ReloadLayouts();

    // 0 fade in, 1 next trigger, 2 waiting for a binding, 3 fade out.
    int Step() const { return step; }
    float Opacity() const { return opacity; }

private:
    Input* input;
    LayoutLoader loader;
    StateLayout* layout = nullptr;
    int step = 0;
    float opacity = 0.0f;
    int index = -1;
    u32 max_group = 0;
    bool released_seen = false;
};

}  // namespace KX
