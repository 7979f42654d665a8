/*
 * Numbers the level sets a match can play: set 0 is the campaign and set i is packs[i - 1]. Access
 * builds the program's single instance once and writes the messages from finding packs to stderr.
 * Set creates each pack's Levels the first time it is asked for, and ForMatch records which set a
 * match uses.
 */
#include "game/rules/level_sets.h"

#include <cstdio>

#include "engine/foundation/path_builder.h"
#include "game/rules/levels.h"

namespace Zubrik {

namespace {

// Below the data home, the folder of the players' packs.
constexpr char kLevelPacksSubfolder[] = "zubrik/levels/";

}  // namespace

std::string LevelPacksFolder() {
    return std::string(KX::PathBuilder::Access()->UserDataHome().c_str()) + kLevelPacksSubfolder;
}

namespace {

// The packs of the players' folder; what was left out is reported.
std::vector<LevelFiles::LevelPack> FindAndReport() {
    LevelFiles::Problems messages;
    std::vector<LevelFiles::LevelPack> found = LevelFiles::FindLevelPacks(LevelPacksFolder(), messages);
    for (const std::string& message : messages)
        std::fprintf(stderr, "zubrik: %s\n", message.c_str());
    return found;
}

}  // namespace

LevelSets* LevelSets::Access() {
    static LevelSets instance(nullptr, FindAndReport());
    return &instance;
}

LevelSets::LevelSets(Levels* campaign_levels, std::vector<LevelFiles::LevelPack> found)
    : campaign(campaign_levels), packs(std::move(found)), pack_levels(packs.size()) {}

LevelSets::~LevelSets() = default;

Levels* LevelSets::Set(u32 index) {
    // Index 0 and any index past the last give the campaign, which is fetched from
    // Levels::Access() on first use when none was given.
    if (index == 0 || index >= Count()) {
        if (!campaign)
            campaign = Levels::Access();
        return campaign;
    }
    // Each pack's Levels is made once from its LevelPack and owned by pack_levels.
    std::unique_ptr<Levels>& levels = pack_levels[index - 1];
    if (!levels)
        levels.reset(new Levels(packs[index - 1]));
    return levels.get();
}

const LevelFiles::LevelPack* LevelSets::Pack(u32 index) const {
    return index >= 1 && index < Count() ? &packs[index - 1] : nullptr;
}

Levels* LevelSets::ForMatch(u32 players) {
    in_play = players == 2 ? 0 : chosen;
    return Set(in_play);
}

}  // namespace Zubrik
