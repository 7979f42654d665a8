// Zubrik::RunScriptCheck — the script commands ("game ...", docs/scripting.md)
// that check the game's data in any state, for end-to-end tests:
//   "level NAME"       the level of the set in play (the one the last match
//                      started, or the campaign) that is current is named
//                      NAME (its translated name for a campaign level)
//   "scores TABLE N"   the local score table named TABLE ("Normal",
//                      "pack:example:Normal") holds exactly N lines entered
//                      by a player (default lines do not count)
#pragma once

#include <string>

namespace KX {
class GameManager;
}  // namespace KX

namespace Zubrik {

// Runs `command` when it is one of the checks above: `known` is set, and
// false comes back with `error` saying what differs when the check fails.
// A command that is none of them leaves `known` false and returns false.
bool RunScriptCheck(const std::string& command, KX::GameManager& manager, bool& known, std::string& error);

}  // namespace Zubrik
