#include "game/base/game_settings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "engine/foundation/settings.h"
#include "game/base/match_options.h"

namespace Zubrik {

namespace {

// The defaults as the store keeps them.
constexpr const char* kDefaultDifficulty = "1";
constexpr const char* kDefaultCamera = "0.3";
constexpr const char* kDefaultMouseSensitivity = "0.5";
constexpr const char* kDefaultMouseInWindow = "0";
// Online scores stay off until the player turns them on.
constexpr const char* kDefaultUseOnlineScores = "0";

// `text` as a number in [lo, hi]; `fallback` when it is not a number.
float ReadClamped(const char* text, float lo, float hi, float fallback) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (end == text || errno == ERANGE || !std::isfinite(v))
        return fallback;
    return static_cast<float>(v < lo ? lo : (v > hi ? hi : v));
}

}  // namespace

const char* const g_update_page_setting = "update_page";

void RegisterGameSettings(KX::Settings& settings) {
    // The game starts in a window.
    settings.RegisterValue("fullscreen", "0");
    settings.RegisterValue("difficulty", kDefaultDifficulty);
    settings.RegisterValue("camera", kDefaultCamera);
    settings.RegisterValue("mousesensitivity", kDefaultMouseSensitivity);
    settings.RegisterValue("mouseinwindow", kDefaultMouseInWindow);
    // Set once the player has launched a ball: the match's launch hint is
    // then no longer shown.
    settings.RegisterValue("launched_once", "0");
    // The page the title's update notice links to (https only; empty: the
    // update service's address when that is https).
    settings.RegisterValue(g_update_page_setting, "");
    settings.RegisterValue(kUseOnlineScoresSetting, kDefaultUseOnlineScores);
}

int ParseDifficulty(const char* text) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text ? text : "", &end, 10);
    if (end == text || errno == ERANGE || v < 0 || v >= kDifficultyCount)
        return Difficulty_Normal;
    return static_cast<int>(v);
}

GameSettings ReadGameSettings(const KX::Settings& settings, const MatchOptions* options) {
    const GameSettings defaults;
    GameSettings s;
    s.difficulty = ParseDifficulty(settings.Get("difficulty").c_str());
    if (options && options->difficulty >= 0 && options->difficulty < kDifficultyCount)
        s.difficulty = options->difficulty;
    s.camera = ReadClamped(settings.Get("camera").c_str(), 0.0f, 1.0f, defaults.camera);
    s.mouse_sensitivity =
        ReadClamped(settings.Get("mousesensitivity").c_str(), 0.0f, 1.0f, defaults.mouse_sensitivity);
    s.mouse_in_window = KX::SettingToBool(settings.Get("mouseinwindow").c_str());
    return s;
}

float MouseSpeedFor(float mouse_sensitivity) { return mouse_sensitivity * 900.0f + 300.0f; }

GameSettingsView::GameSettingsView(const KX::Settings& s, const MatchOptions* o) : settings(s), options(o) {}

const GameSettings& GameSettingsView::Get() {
    if (!read || seen_generation != settings.Generation()) {
        values = ReadGameSettings(settings, options);
        seen_generation = settings.Generation();
        read = true;
    }
    return values;
}

}  // namespace Zubrik
