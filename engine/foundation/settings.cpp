/*
 * Values live in `values` in registration order, and `index` maps each key hash to its entry. Load
 * resets to defaults, lets the parse call DoStartElement for each element to overwrite or append
 * entries, then applies every value through the listener. Set changes one value, bumps
 * `generation`, keeps the volume floats in step and applies that key alone. Save writes the output
 * of BuildText and reports only its first failure.
 */
#include "engine/foundation/settings.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/files.h"
#include "engine/foundation/hash.h"
#include "engine/foundation/path_builder.h"

namespace KX {

namespace {

constexpr char kFileName[] = "settings.dat";
// HashOf runs at compile time, so these can be case labels; they match entries only if it hashes a
// text as GenerateHashFromString does.
constexpr u32 kRootHash = HashOf("settings");
constexpr u32 kFullscreenHash = HashOf("fullscreen");
constexpr u32 kLanguageHash = HashOf("language");
constexpr u32 kSoundHash = HashOf("sound");
constexpr u32 kMusicHash = HashOf("music");

// The keys whose numbers are kept in the quick-access floats.
bool IsVolume(u32 id) {
    return id == kSoundHash || id == kMusicHash;
}

// Appends `value` as the text of a double-quoted attribute: the characters
// the reader would end the value at, take for an entity or fold into a space
// are written as entities.
void AppendAttributeText(TString& out, const TString& value) {
    for (u32 i = 0; i < value.Length(); ++i) {
        const char c = value[i];
        switch (c) {
        case '"': out += "&quot;"; break;
        case '<': out += "&lt;"; break;
        case '&': out += "&amp;"; break;
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default: out += c; break;
        }
    }
}

// What starts the program's messages on standard error: its name in lower
// case and ": " ("zubrik: "); empty while the program has no name.
TString MessagePrefix() {
    TString prefix(PathBuilder::Access()->ApplicationName());
    for (u32 i = 0; i < prefix.Length(); ++i)
        prefix[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(prefix[i])));
    if (!prefix.IsEmpty())
        prefix += ": ";
    return prefix;
}

}  // namespace

bool SettingToBool(const char* text) {
    if (!text)
        return false;
    switch (text[0]) {
    case '1':
    case 'J':
    case 'Y':
    case 'j':
    case 'y':
        return true;
    default:
        break;
    }
    // Only the first character is tested above, so "yes", "10" and "1.5" read as true; "t" alone
    // and "tr" fall through to this exact four-letter test and read as false.
    return std::strlen(text) == 4 && strncasecmp(text, "true", 4) == 0;
}

Settings* Settings::Access(DefaultsHook defaults) {
    static Settings instance(defaults);
    return &instance;
}

Settings::Settings() = default;

Settings::Settings(DefaultsHook defaults) {
    // Example: an application hook that registers "sound" with "0.5" makes the engine's "1" a
    // no-op, so sound_volume is 0.5 after Defaults.
    if (defaults)
        defaults(*this);
    // Registration order is the order of the file; a key the application
    // registered first keeps the application's default.
    static const char* const kEngineKeys[][2] = {
        {"sound", "1"},           {"music", "1"},           {"fullscreen", "1"}, {"language", "en"},
        {"lastupdatecheck", "0"}, {"display_mode_id", "0"}, {"show_fps", "0"},
    };
    for (const auto& key : kEngineKeys)
        RegisterValue(key[0], key[1]);
    Defaults();
}

Settings::~Settings() = default;

Settings_Value* Settings::Find(u32 id) const {
    const auto found = index.find(id);
    return found == index.end() ? nullptr : found->second;
}

Settings_Value* Settings::RegisterValue(const char* name, const char* default_text) {
    const char* key = name ? name : "";
    const u32 id = GenerateHashFromString(key);
    if (Settings_Value* existing = Find(id))
        return existing;
    Settings_Value* value = new Settings_Value;
    value->id = id;
    value->name = key;
    value->value = default_text;
    value->default_value = default_text;
    // On a failed append the entry is deleted before it reaches index, so index never points at
    // memory that values does not own.
    if (!values.Add(value)) {
        delete value;
        return nullptr;
    }
    index[id] = value;
    if (IsVolume(id))
        UpdateQuickAccessSettings();
    return value;
}

const TString& Settings::Get(const char* name) const {
    return Get(GenerateHashFromString(name ? name : ""));
}

const TString& Settings::Get(u32 id) const {
    const Settings_Value* value = Find(id);
    return value ? value->value : EmptyStringDyn;
}

bool Settings::Set(const char* name, const char* text) {
    Settings_Value* value = Find(GenerateHashFromString(name ? name : ""));
    if (!value)
        return false;
    if (!text) {
        // A null text empties the value.
        if (value->value.IsEmpty())
            return false;
        value->value.Clear();
    } else {
        if (value->value == text)
            return false;
        value->value = text;
    }
    ++generation;
    // The floats are recomputed before applying because ApplyStandardSettings passes music_volume
    // and sound_volume, not the text, to the listener.
    if (IsVolume(value->id))
        UpdateQuickAccessSettings();
    ApplyStandardSettings(value);
    return true;
}

bool Settings::Set(const char* name, const TString& text) {
    return Set(name, text.c_str());
}

bool Settings::Set(const char* name, float number) {
    // Formatted into the member scratch; 0.25f becomes "0.250000", so it counts as a change over a
    // stored "0.25".
    scratch.Printf("%f", static_cast<double>(number));
    return Set(name, scratch.c_str());
}

bool Settings::Set(const char* name, unsigned number) {
    scratch.Printf("%u", number);
    return Set(name, scratch.c_str());
}

bool Settings::Set(const char* name, int number) {
    scratch.Printf("%d", number);
    return Set(name, scratch.c_str());
}

bool Settings::Set(const char* name, bool flag) {
    return Set(name, flag ? "1" : "0");
}

bool Settings::ToggleFullscreen() {
    const bool stored = SettingToBool(Get(kFullscreenHash).c_str());
    // Example: "fullscreen" holds "1" and the listener reports a full-screen display, so current
    // is true, the key becomes "0" and OnFullscreen(false) follows.
    const bool current = listener ? listener->IsFullscreen(stored) : stored;
    return Set("fullscreen", !current);
}

void Settings::Defaults() {
    for (Settings_Value* value : values)
        value->value = value->default_value;
    ++generation;
    UpdateQuickAccessSettings();
}

void Settings::UpdateQuickAccessSettings() {
    // atof reads the empty text of an unknown key, or a non-numeric text, as 0: "1" gives 1.0,
    // "abc" gives 0.
    sound_volume = static_cast<float>(std::atof(Get(kSoundHash).c_str()));
    music_volume = static_cast<float>(std::atof(Get(kMusicHash).c_str()));
}

void Settings::ApplyStandardSettings(Settings_Value* value) {
    if (!value) {
        // Null recurses over every entry in registration order; with the engine's keys alone that
        // means sound, music, fullscreen, then language, while other keys fall to the default
        // case.
        for (u32 i = 0; i < values.Count(); ++i)
            ApplyStandardSettings(values[i]);
        return;
    }
    if (!listener)
        return;
    switch (value->id) {
    case kFullscreenHash:
        listener->OnFullscreen(SettingToBool(value->value.c_str()));
        break;
    case kLanguageHash:
        listener->OnLanguage();
        break;
    case kMusicHash:
        listener->OnMusicVolume(music_volume);
        break;
    case kSoundHash:
        listener->OnSoundVolume(sound_volume);
        break;
    default:
        break;
    }
}

void Settings::Load() {
    // Resetting first means a key absent from the file takes its default, not whatever value it
    // held before this Load.
    Defaults();
    unsigned char* data = nullptr;
    unsigned size = 0;
    TString reason;
    if (LoadFile(kFileName, data, size, PathID::UserData, false, &reason)) {
        not_loaded = false;
        Parse(reinterpret_cast<const char*>(data));
        std::free(data);
        Free();
    } else {
        // A missing file is the first start; something there that cannot be
        // a settings file (a folder, a FIFO) is worth a word.
        const TString path = PathBuilder::Access()->BuildCPath(kFileName, PathID::UserData);
        struct stat status;
        // Only an existing path that is not a regular file is reported; a missing file, or a
        // regular one that LoadFile rejected, stays silent.
        if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
            std::fprintf(stderr, "%signoring %s: %s; the settings start from their defaults\n",
                         MessagePrefix().c_str(), path.c_str(), reason.c_str());
    }
    // Runs on both branches, so even with no file every effect key reaches the listener once with
    // its default.
    UpdateQuickAccessSettings();
    ApplyStandardSettings(nullptr);
}

void Settings::BuildText(TString& out) const {
    out = "<settings>";
    for (const Settings_Value* value : values) {
        out += '<';
        out += value->name;
        out += " value=\"";
        AppendAttributeText(out, value->value);
        out += "\"/>";
    }
    out += "</settings>";
}

void Settings::Save() {
    TString text;
    BuildText(text);
    TString reason;
    if (SaveFile(kFileName, reinterpret_cast<const unsigned char*>(text.c_str()), text.Length(), PathID::UserData,
                 &reason)) {
        // save_failure_reported is not reset here, so a failure after a successful save stays
        // silent for the rest of the run.
        save_error.Clear();
        return;
    }
    save_error.Printf("cannot save the settings to %s: %s",
                      PathBuilder::Access()->BuildCPath(kFileName, PathID::UserData).c_str(), reason.c_str());
    // The player's changes are lost: say so once, not at every save.
    if (save_failure_reported)
        return;
    save_failure_reported = true;
    std::fprintf(stderr, "%s%s\n", MessagePrefix().c_str(), save_error.c_str());
    if (listener)
        listener->OnSaveFailed(save_error.c_str());
}

bool Settings::DoStartElement(const TString& name, const StringPairs&) {
    if (name.IsEmpty())
        return true;
    const u32 id = GenerateHashFromString(name.c_str());
    if (id == kRootHash)
        return true;
    const TString& text = GetValueAttribute();
    if (Settings_Value* value = Find(id)) {
        // An empty value attribute restores the default; generation moves even when the text is
        // unchanged, and no effect is applied here.
        value->value = text.IsEmpty() ? value->default_value : text;
        ++generation;
        if (IsVolume(id))
            UpdateQuickAccessSettings();
        return true;
    }
    // A key nobody registered is kept, so that it survives the next save.
    RegisterValue(name.c_str(), text.c_str());
    return true;
}

}  // namespace KX
