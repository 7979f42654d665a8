// KX::Layout — one screen read from a layout file: item definitions,
// animations of animation items along conditional timelines, variables
// through which the owning game state and the file talk, event actions and
// one callback into the owner.
//
// Design
//   The layout is updated with the frame step and the input, then drawn after
//   the owner's own 3D drawing. Its coordinates are the file's design
//   rectangle (`coords`, y growing downwards); with overscan the rectangle is
//   cropped to the screen's aspect ratio (the view). Touches are mapped from
//   the viewport into the view; navigation commands move a focus between
//   focusable animation items.
//
//   Variables live in a table of at most kMaxLayoutVariables records sorted by
//   name hash (binary search with a one-entry cache). Looking a name up
//   creates it; when the table is full, further names share one scratch
//   record that is not part of the table (its text does not persist).
//
// Services (sound, music, score tables, locale, particles) are borrowed from
// the LayoutServices given at construction and may each be null; the
// callback, items, animations and preloaded payloads are owned. Main thread
// only.
#pragma once

#include "engine/app/app_services.h"
#include "engine/app/state_layout.h"
#include "engine/foundation/array.h"
#include "engine/foundation/closures.h"
#include "engine/foundation/ref_counting.h"
#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"
#include "engine/layout/layout_animation.h"
#include "engine/layout/layout_item.h"
#include "engine/layout/layout_values.h"
#include "engine/layout/layout_variable.h"

namespace KX {

class Input;
class Resources;

// What a layout borrows; every member may be null.
struct LayoutServices {
    SoundService* sound = nullptr;
    MusicService* music = nullptr;
    LeaderboardService* scores = nullptr;
    LocaleService* locale = nullptr;
    ParticleService* particles = nullptr;
    // Where textures and fonts come from; null = Resources::Access().
    Resources* resources = nullptr;
};

constexpr u32 kMaxLayoutVariables = 256;

// A variable expression as read, before anything is looked up or computed
// (Layout::SetVariable). The pointers point into the expression's text and
// live as long as it.
struct Layout_Expression {
    char op = '\0';                 // the operation: the first character ('\0': empty)
    const char* operand = "";       // the text after the operation character
    char query = '\0';              // for "?": the character that names the query
    const char* query_argument = "";  // for "?": the text after the query character
    bool copies_variable = false;   // "$name" and "?=name": the text of another variable
};

// Reads `expression` (not null) into its parts.
Layout_Expression ParseExpression(const char* expression);

using LayoutCallback = ClosureDispatcher_2<Layout_Object*, const TString&>;

class Layout : public StateLayout {
public:
    explicit Layout(const LayoutServices& services = LayoutServices());
    ~Layout() override;

    // ---- StateLayout ------------------------------------------------------
    void Update(float dt, Input* input) override;
    // False when there is no current animation.
    bool Render() override;
    float FinishedValue() const override;
    void SetVariable(const char* name, const char* value) override;
    void AssignVariable(const char* name, const char* expression) override;
    float MasterOpacity() const override { return master_alpha; }
    void SetMasterOpacity(float opacity) override { master_alpha = opacity; }
    bool IsCompiled() const override { return compiled; }
    // Activates the resources of every item and completes the keys.
    void Compile() override;
    bool AssetsLoaded() const override { return assets_loaded; }
    void ReloadAssets() override;
    // Gives back the payloads of every item.
    void Purge() override;
    // Selects "main" (else the first animation) and sets the time to 0.
    void PlayMain() override;
    bool Overscan() const override { return overscan; }
    void SetOverscan(bool on) override { overscan = on; }
    void SetAcceptInput(bool on) override { accept_input = on; }
    bool IsEditing() const override;
    // Reads the file again into a new layout that takes over variables,
    // callback, animation and timings. Returns this when there is no file or
    // it cannot be read, else the new layout (the caller deletes this one).
    StateLayout* Reload() override { return ReloadFile(nullptr); }
    // Reload, with the reader's messages (errors and warnings) stored in
    // `messages` when it is not null.
    Layout* ReloadFile(TString* messages);

    // ---- animations -------------------------------------------------------
    // The animation `name` becomes the next one (unknown: the first); the
    // current one is not selected again. A newly chosen one is reset.
    void SelectAnimation(const char* name);
    void SelectAnimation(u32 hash);
    // Takes over a pending next animation now; true when one is current.
    bool HandleNextAnimation();
    bool IsAnimationFinished() const { return current_animation == nullptr; }
    Layout_Animation* GetAnimation(u32 hash) const;
    Layout_Item* GetItemByName(const char* name) const;
    Layout_Item* GetItemByNameHash(u32 hash) const;
    // The next animation item of the current animation after `after` (null:
    // from the start) whose tutorial id is `id`; null when none.
    Layout_AnimationItem* FindItemsByTutorialID(u32 id, Layout_AnimationItem* after) const;
    // Time 0, variables to their defaults, items to their original values,
    // animations reset, compiled again.
    void Reset();
    void UseCoordsFrom(const Layout& other);

    // ---- variables ----------------------------------------------------------
    // The record named `name`, created empty when missing. Valid until the
    // next variable is created.
    Layout_Variable* FindVariable(u32 name);
    Layout_Variable* FindVariable(const char* name);
    // Evaluates `expression` into the variable `name` (or, with an action
    // record, into the variable the action names). See the .cpp for the
    // expression language.
    void SetVariable(u32 name, const TString& expression, bool make_default, Layout_Variable* action);
    // "$name": that variable's text; anything else: the text itself. The
    // reference lives until the next variable is created.
    const TString& ReturnStringOrVarContent(const TString& text);
    // Default := text for `name` (0: every variable).
    void MakeCurrentVarValueDefault(u32 name);
    void CopyVariablesFrom(const Layout& other);
    bool CompareVariable(u32 name, const TString& value, int comparison);
    u32 VariableCount() const { return variable_count; }
    const Layout_Variable& VariableAt(u32 index) const { return variables[index]; }
    // Bumped whenever a variable insertion moves records.
    u32 variable_generation = 1;

    // ---- callback -----------------------------------------------------------
    // Stores a clone of `callback` (null removes it).
    void SetCallback(const LayoutCallback* callback);
    void ExecuteCallback(Layout_Object* object, const TString& text);

    // ---- coordinates --------------------------------------------------------
    void CalcViewMatrices();
    void ApplyViewMatrices();
    // Viewport fractions (0..1, y downwards) to layout coordinates.
    void TransformTouchCoords(float& x, float& y) const;
    // A viewport-fraction distance to a layout distance.
    void ScaleTouchCoords(float& x, float& y) const;
    // The layout units (left, top, right, bottom) that an item with the
    // span flags `span` (ItemFlag_SpanWidth / ItemFlag_SpanHeight) draws
    // over the whole window (KX::window_width x window_height): along a
    // spanned axis the view's range, stretched over the window; along the
    // others the range the view has when drawn in the frame's viewport
    // (KX::viewport), widened to the window's edges. Uses `view` as the last
    // CalcViewMatrices left it.
    void WindowProjection(u32 span, float out[4]) const;
    // Where the rectangle `rect` (left, top, right, bottom in layout units)
    // of an item with the span flags `span` is drawn: window pixels from the
    // window's top left (not clipped to the window).
    void WindowRect(const float rect[4], u32 span, float out[4]) const;

    // ---- services -----------------------------------------------------------
    void PlayMusic(u32 id);
    void ClearMusic();
    void SetMusicVolume(float v);
    void SetMasterVolume(float v);
    void PlaySoundFx(u32 id);
    u32 BufferSound(u32 id);
    u32 BufferMusic(u32 id);
    // The translated text of `name` ("%key" references resolved); the text
    // itself without a locale service.
    TString Translate(const char* name);
    void ExitEditMode();
    // Opens the text editor on `item` (null closes it).
    void ShowKeyboard(Layout_AnimationItem* item);
    // Empties the layout: items, animations, variables, preloads; the
    // settings (coords, flags) back to their defaults.
    void Clear();

    LayoutServices services;
    float time = 0.0f;
    float master_alpha = 1.0f;
    Layout_Animation* current_animation = nullptr;
    Layout_Animation* next_animation = nullptr;
    Array<Layout_Item*, DeletePolicy_Delete> items;
    Array<Layout_Animation*, DeletePolicy_Delete> animations;
    float view[4] = {0, 0, 480, 320};
    float coords[4] = {0, 0, 480, 320};
    bool overscan = false;
    float rotation_centre[2] = {0, 0};
    float master_rotation = 0.0f;
    float background_color[4] = {0, 0, 0, 1};
    bool accept_input = true;
    bool wait_for_idle_input = true;
    bool input_released = false;
    bool pass_input = false;
    float interpolation_factor = 0.0f;
    float frame_time = 0.0f;
    float time_scale = 1.0f;
    Layout_AnimationItem* current_animation_item = nullptr;
    TString scratch_text;
    LayoutCallback* callback = nullptr;
    TString file_path;
    TString name;
    Array<RefCounting*, DeletePolicy_Release> preloaded;
    bool paused = false;
    bool compiled = false;
    bool assets_loaded = false;
    bool compile_after_loading = true;

private:
    Layout_Variable variables[kMaxLayoutVariables];
    u32 variable_count = 0;
    u32 last_found = 0;
    Layout_Variable overflow_variable;
    Layout_Variable* Target(u32 name, Layout_Variable* action);
    void RunParticleCommand(const Layout_Variable& action, const TString& expression);
    // The steps of SetVariable after parsing: the operand's text ("$name"
    // reads that variable, creating it when missing), the text a copying
    // expression takes, and the new text of the target `v`.
    TString ReadOperand(const Layout_Expression& ex);
    TString ReadCopiedVariable(const Layout_Expression& ex);
    void EvaluateOperator(const Layout_Expression& ex, const TString& operand, const TString& expression,
                          TString& v);
    void EvaluateQuery(const Layout_Expression& ex, TString& v);
    // "?x" / "?y" queries: the pointer on `axis` (0 x, 1 y) of the current item.
    void EvaluatePointerQuery(int axis, const char* rest, TString& v);
};

}  // namespace KX
