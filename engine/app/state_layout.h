// KX::StateLayout — what a game state needs from one of its screen layouts.
//
// A game state holds up to five layouts (normal, enter, exit, backdrop,
// overlay). It plays them, draws them, fades them and reads their "finished"
// variable to learn when an entry or exit animation is over. The layout
// subsystem's layout class implements this interface; tests implement it with
// scripted fakes.
#pragma once

namespace KX {

class Input;

class StateLayout {
public:
    virtual ~StateLayout() = default;

    // Advances the layout by `dt` seconds; `input` may be null (no input).
    virtual void Update(float dt, Input* input) = 0;
    // Draws the layout; true when it drew anything.
    virtual bool Render() = 0;
    // The layout variable "finished" as a number: not 0 once the layout's
    // animation has ended.
    virtual float FinishedValue() const = 0;
    // Sets a layout variable to a text.
    virtual void SetVariable(const char* name, const char* value) = 0;
    // Evaluates `expression` into a layout variable with the layout's own
    // expression language ("%%key" gives the translated text of key). A
    // layout without one (the base) takes the expression as the text.
    virtual void AssignVariable(const char* name, const char* expression) { SetVariable(name, expression); }

    // Master opacity, 1.0 opaque.
    virtual float MasterOpacity() const = 0;
    virtual void SetMasterOpacity(float opacity) = 0;

    // Compiled: ready to draw. Compile prepares it (loads its assets).
    virtual bool IsCompiled() const = 0;
    virtual void Compile() = 0;
    // Assets loaded; ReloadAssets reloads purged assets.
    virtual bool AssetsLoaded() const = 0;
    virtual void ReloadAssets() = 0;
    // Releases the layout's assets (it can be compiled again).
    virtual void Purge() = 0;
    // Selects the animation "main" and sets the layout time to 0.
    virtual void PlayMain() = 0;

    // The layout crops its coordinates to the screen's aspect ratio.
    virtual bool Overscan() const = 0;
    virtual void SetOverscan(bool on) = 0;
    // Whether the layout reacts to input at all.
    virtual void SetAcceptInput(bool on) = 0;
    // A text field of the layout is being edited.
    virtual bool IsEditing() const = 0;
    // Reloads the layout's file. Returns the layout to use from now on: this
    // object, or a new one, in which case the caller deletes this one.
    virtual StateLayout* Reload() = 0;
};

}  // namespace KX
