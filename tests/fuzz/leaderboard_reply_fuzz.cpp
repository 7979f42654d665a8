// The game's reading of the score service's replies (and of
// "leaderboards.dat" once unscrambled) into its score tables.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/foundation/settings.h"
#include "engine/online/leaderboards.h"

// Sets up a score collection with two registered tables and one achievement, then feeds the same
// input to the reader twice: once as a service reply document and once as file text. Afterwards,
// every online rank from 1 to the table's entry count must resolve to an entry. Each table's local
// entries must also stay ordered, so that no entry compares greater than the next under its
// table's format. Either failure traps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KX::Leaderboards boards(KX::Settings::Access());
    boards.RegisterTable(0, "Easy", "ZubrikEasy", KX::Leaderboard_Signed64, 64);
    boards.RegisterTable(1, "Normal", "ZubrikNormal", KX::Leaderboard_FloatLow, 8);
    boards.RegisterAchievement(0, "a", "b", "first");
    boards.mode = 1;
    const std::string text(reinterpret_cast<const char*>(data), size);
    KX::LeaderboardsXML reader(&boards);
    reader.ReadDocument(text.c_str());
    reader.ReadFileText(text.c_str());
    for (KX::Leaderboard_Table* table : boards.tables) {
        for (KX::u32 rank = 1; rank <= table->online_entries.Count(); ++rank)
            if (!table->GetEntryByRank(rank, false))
                __builtin_trap();
        for (KX::u32 i = 1; i < table->local_entries.Count(); ++i) {
            if (KX::Leaderboard_Score::Compare(table->local_entries[i - 1]->AsScore(),
                                               table->local_entries[i]->AsScore(), table->format) > 0)
                __builtin_trap();
        }
    }
    return 0;
}
