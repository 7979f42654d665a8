// KX::Settings — the key/value store of every persistent option.
//
// Keys are short texts registered with a default before use; values are
// always text, converted by the caller (booleans by SettingToBool). The store
// lives in "settings.dat" in the per-user folder (PathID::UserData) as one
// line of flat XML:
//   <settings><name value="text"/>...</settings>
// in registration order, keys met in the file but never registered kept at
// the end so that they survive a load and the next save. In values, a double
// quote, "<", "&", tab, line feed and carriage return are written as
// character entities so that every value reads back exactly.
//
// A few keys act when they change ("fullscreen", "language", "sound",
// "music"). The store does not know the renderer, the locale tables or the
// audio: their owner installs a SettingsListener that carries the effects out.
//
// Invariants: at most one value per key hash; sound_volume and music_volume
// equal atof of the texts of "sound" and "music" after every operation.
// Main thread only.
#pragma once

#include <unordered_map>

#include "engine/foundation/array.h"
#include "engine/foundation/simple_xml.h"
#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"

namespace KX {

// The boolean rule of every setting read as a flag: true when the text
// starts with "1", "J", "Y", "j" or "y", or is exactly "true" in any case;
// false otherwise (empty, "0", "no", "2", "truex", null). Flags are written
// "1" and "0".
bool SettingToBool(const char* text);

// One registered setting.
struct Settings_Value {
    u32 id = 0;             // GenerateHashFromString(name); lookups compare only this
    TString name;           // the key as text, written to the file
    TString value;          // current value
    TString default_value;  // restored by Defaults() and by an empty file entry
};

// Carries out the effects of the settings that act when they change. The
// owner of the renderer, the locale tables and the audio (the game manager)
// installs one; every operation has a default that does nothing.
class SettingsListener {
public:
    virtual ~SettingsListener() = default;
    // "fullscreen" changed or was applied: switch the display.
    virtual void OnFullscreen(bool /*fullscreen*/) {}
    // Whether the display is full-screen now (ToggleFullscreen asks);
    // `setting` is what "fullscreen" holds, which the default trusts.
    virtual bool IsFullscreen(bool setting) const { return setting; }
    // "language" changed or was applied: refresh the locale tables.
    virtual void OnLanguage() {}
    // "sound" / "music" changed or was applied; `volume` is the new factor
    // (0 to 1).
    virtual void OnSoundVolume(float /*volume*/) {}
    virtual void OnMusicVolume(float /*volume*/) {}
    // The first failed Save() of the run: `message` names the file and the
    // reason (it has already been written to standard error). The owner of
    // the window shows it to the player.
    virtual void OnSaveFailed(const char* /*message*/) {}
};

class Settings : public SimpleXML {
public:
    // Registers the application's keys; runs before the store registers its
    // own (GameHooks::default_settings).
    using DefaultsHook = void (*)(Settings& settings);

    // The singleton. The first call builds it: `defaults` (the application's
    // hook, may be null) registers the application's keys, then the store
    // registers its own keys ("sound" "1", "music" "1", "fullscreen" "1",
    // "language" "en", "lastupdatecheck" "0", "display_mode_id" "0",
    // "show_fps" "0"; a key registered earlier keeps its default) and every
    // value takes its default. Later calls return it and ignore `defaults`,
    // so the program entry makes the first call. Destroyed at exit.
    static Settings* Access(DefaultsHook defaults = nullptr);

    ~Settings() override;

    // The value registered as `name`: an existing one is returned unchanged;
    // otherwise a new one is appended with `default_text` (null counts as
    // empty) as value and default. Null when out of memory. The pointer lives
    // as long as the store.
    Settings_Value* RegisterValue(const char* name, const char* default_text);

    // The current text of the key (by name or by its hash); EmptyStringDyn
    // when unknown. The reference stays valid until that value is set again.
    const TString& Get(const char* name) const;
    const TString& Get(u32 id) const;
    // The registered value, or null.
    Settings_Value* Find(u32 id) const;
    // Counts the changes of any value (Set, Defaults, values read from a
    // file or a group text): a reader that keeps typed copies reads again
    // only when it differs from the count it saw. Wraps around.
    u32 Generation() const { return generation; }

    // Stores `text` (null empties the value) under a registered key; unknown
    // keys are never created. Returns true when the value changed, and then
    // applies its effect; false (nothing applied) for an unknown key or an
    // unchanged value.
    bool Set(const char* name, const char* text);
    bool Set(const char* name, const TString& text);
    bool Set(const char* name, float number);     // "%f": 0.3f is "0.300000"
    bool Set(const char* name, unsigned number);  // "%u"
    bool Set(const char* name, int number);       // "%d"
    bool Set(const char* name, bool flag);        // "1" or "0"

    // Sets "fullscreen" to the opposite of the display's current state (as
    // the listener reports it). Returns the result of Set.
    bool ToggleFullscreen();

    // Every value becomes its default; the volumes are recomputed; nothing
    // is applied.
    void Defaults();
    // Recomputes sound_volume and music_volume from their texts.
    void UpdateQuickAccessSettings();
    // Applies the effect of `value` through the listener (nothing without
    // one, or for keys without effect); null applies every value in order.
    void ApplyStandardSettings(Settings_Value* value);

    // Installs the listener that carries out the effects; null removes it.
    // Not owned: it must outlive the store or be removed first.
    void SetListener(SettingsListener* new_listener) { listener = new_listener; }

    // Reads "settings.dat" over the defaults: every value becomes its
    // default, the file's entries are read (an empty entry restores the
    // default; unregistered keys are appended), then the volumes are
    // recomputed and every value is applied. A missing or unreadable file
    // leaves the defaults. not_loaded becomes false once a file was read.
    virtual void Load();
    // Writes "settings.dat" (atomically, see SaveFile). The first failure of
    // the run is reported once: one line on standard error with the path and
    // the reason, and the listener's OnSaveFailed; later failures are silent.
    virtual void Save();

    // The file text of the current values (see the top of this header).
    void BuildText(TString& out) const;

    // Element handling of the file and of group texts. Always true.
    bool DoStartElement(const TString& name, const StringPairs& attributes) override;

    float sound_volume = 0.0f;  // atof of "sound"
    float music_volume = 0.0f;  // atof of "music"
    // Every setting in registration order, then unregistered keys from files.
    Array<Settings_Value*, DeletePolicy_Delete> values;
    // Where the typed setters format their text and groups build their XML.
    TString scratch;
    // True until a settings file was read successfully; the game manager does
    // not save on sleep while it is true.
    bool not_loaded = true;
    // Why the last Save() failed ("cannot save the settings to PATH:
    // REASON"); empty after a successful save.
    TString save_error;

protected:
    // The main store: `defaults` (may be null) registers the application's
    // keys first, then the store's own keys, then Defaults().
    explicit Settings(DefaultsHook defaults);
    // An empty store without registrations or defaults (settings groups).
    Settings();

    SettingsListener* listener = nullptr;  // not owned; may be null

private:
    // Every entry of `values` by its id, so that lookups cost the same for a
    // file of a hundred thousand keys as for a few dozen.
    std::unordered_map<u32, Settings_Value*> index;
    bool save_failure_reported = false;
    u32 generation = 0;
};

}  // namespace KX
