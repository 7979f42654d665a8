// The game's own settings: the keys it registers in the settings store with
// their defaults, and the typed, clamped values every reader uses.
//
// The store keeps text. The game reads its keys in one place
// (ReadGameSettings) into GameSettings, so that every part sees the same
// value with the same bounds. A GameSettingsView re-reads the store only
// when it has changed since the last read. A command-line option (the run's
// MatchOptions) overrides a value for the run without ever being written to
// the store, so it is never saved.
#pragma once

#include "game/base/game_types.h"

namespace KX {
class Settings;
}

namespace Zubrik {

struct MatchOptions;

// Difficulties, which are also the ids of the score tables.
enum Difficulty : int {
    Difficulty_Easy = 0,
    Difficulty_Normal = 1,
    Difficulty_Hard = 2,
};
constexpr int kDifficultyCount = 3;

struct GameSettings {
    int difficulty = Difficulty_Normal;  // "difficulty": 0..2
    float camera = 0.3f;                 // "camera": how far the camera follows the ball, 0..1
    float mouse_sensitivity = 0.5f;      // "mousesensitivity": 0..1
    bool mouse_in_window = false;        // "mouseinwindow": capture the pointer in a window too
};

// The player's choice of online scores ("0" off, "1" on; default off).
constexpr const char* kUseOnlineScoresSetting = "useonlinescores";

// Registers the game's keys with their defaults (the game's settings hook
// calls it before the engine registers its own keys).
void RegisterGameSettings(KX::Settings& settings);
// Key of the page the update notice links to ("update_page").
extern const char* const g_update_page_setting;

// `text` read as a difficulty; anything but "0", "1" or "2" (after leading
// blanks, as a number) is Normal.
int ParseDifficulty(const char* text);

// The values of `settings` with the run's overrides from `options` (may be
// null): each number clamped into its range, a malformed one at its default.
GameSettings ReadGameSettings(const KX::Settings& settings, const MatchOptions* options);

// Pointer speed along the paddle, world units per second per pixel of
// motion, for a sensitivity 0..1.
float MouseSpeedFor(float mouse_sensitivity);

// The typed settings of one reader, read again only after the store changed.
class GameSettingsView {
public:
    // `settings` must outlive the view; `options` (may be null) too.
    GameSettingsView(const KX::Settings& settings, const MatchOptions* options);
    // The current values; re-reads the store when it changed since the last
    // call. The reference stays valid until the next call.
    const GameSettings& Get();

private:
    const KX::Settings& settings;
    const MatchOptions* options;
    u32 seen_generation = 0;
    bool read = false;
    GameSettings values;
};

}  // namespace Zubrik
