// Zubrik::LevelSets — the sets of levels a one-player match may play: the
// campaign (set 0, Levels::Access()) and after it each player's level pack
// found in the level-packs folder (sets 1 ..), in folder-name order.
//
// Packs live in "<data home>/zubrik/levels/<pack>/" (LevelPacksFolder); they
// are read once, when the program's sets are first asked for, and a file
// that cannot be used is left out with one line on standard error
// (LevelFiles::FindLevelPacks). The campaign is never touched by a pack: its
// catalogue, checksum, seal and order stay its own.
//
// The chosen set is what the level-select screen last started; a match asks
// ForMatch, which gives the campaign to a duel and the chosen set to one
// player, and remembers the set in play until the next match, so that its
// scores and achievements are told apart (PackInPlay).
//
// Access() lives until exit; tests make their own from a campaign and packs.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/base/game_types.h"
#include "game/rules/level_pack.h"

namespace Zubrik {

class Levels;

// The folder players put their packs in: "<data home>/zubrik/levels/"
// (KX::PathBuilder::UserDataHome: $ZUBRIK_HOME, $XDG_DATA_HOME or
// ~/.local/share), ending in "/".
std::string LevelPacksFolder();

class LevelSets {
public:
    // The program's sets: the campaign and the packs of LevelPacksFolder(),
    // found (and their messages written to standard error) on first use.
    static LevelSets* Access();
    // The sets of `campaign` (not owned; null: Levels::Access() when first
    // asked) and `packs`.
    LevelSets(Levels* campaign, std::vector<LevelFiles::LevelPack> packs);
    ~LevelSets();
    LevelSets(const LevelSets&) = delete;
    LevelSets& operator=(const LevelSets&) = delete;

    // 1 + the number of packs.
    u32 Count() const { return static_cast<u32>(packs.size() + 1); }
    // Set `index` (0 the campaign); the campaign for an index past the last.
    Levels* Set(u32 index);
    // The pack of set `index`; null for the campaign or an index past the last.
    const LevelFiles::LevelPack* Pack(u32 index) const;

    // The set the next one-player match plays (an index past the last
    // chooses the campaign).
    void Choose(u32 index) { chosen = index < Count() ? index : 0; }
    u32 Chosen() const { return chosen; }
    // The levels a match of `players` seats plays (a duel: the campaign;
    // one player: the chosen set), remembered as the set in play.
    Levels* ForMatch(u32 players);
    // The levels of the match being (or last) played (the campaign before
    // the first match).
    Levels* InPlay() { return Set(in_play); }
    // The pack of the match being (or last) played; null for the campaign.
    const LevelFiles::LevelPack* PackInPlay() const { return Pack(in_play); }

private:
    Levels* campaign;
    std::vector<LevelFiles::LevelPack> packs;
    std::vector<std::unique_ptr<Levels>> pack_levels;  // one a pack, made when first asked
    u32 chosen = 0;
    u32 in_play = 0;
};

}  // namespace Zubrik
