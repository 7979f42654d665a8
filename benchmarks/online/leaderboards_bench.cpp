// Costs of the score tables that used to grow with the square of their
// input: reading a list reply (every line was compared with every line
// before it, then the list was sorted by insertion) and reading a file with
// many queued posts (every post id was compared with every one before it).
// Both must now grow in proportion to the input; the reported complexity
// says whether they do.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/foundation/settings.h"
#include "engine/online/leaderboards.h"

namespace {

// A store of its own, built like the program's.
class BenchStore : public KX::Settings {
public:
    BenchStore() : KX::Settings(nullptr) {}
};

std::string ListReply(int lines) {
    std::string reply = "<leaderboard><onlinesync/><code value=\"0\"/>";
    for (int i = 0; i < lines; ++i)
        reply += "<online_entry value=\"ZubrikEasy\"><rank value=\"" + std::to_string(i + 1) + "\"/><score value=\"" +
                 std::to_string(1000 + (i * 7919) % 100000) + "\"/><name value=\"player" + std::to_string(i) +
                 "\"/></online_entry>";
    return reply + "</leaderboard>";
}

// A reply of N lines read into a table, and its first line read (which sorts).
void BM_ListReply(benchmark::State& state) {
    BenchStore settings;
    const std::string reply = ListReply(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        KX::Leaderboards boards(&settings);
        KX::Leaderboard_Table* table = boards.RegisterTable(0, "Easy", "ZubrikEasy", KX::Leaderboard_Signed64, 64);
        boards.mode = 1;
        KX::LeaderboardsXML(&boards).ReadDocument(reply.c_str());
        benchmark::DoNotOptimize(table->GetEntryByRank(1, false));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ListReply)->Arg(25)->Arg(1000)->Arg(10000)->Arg(30000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// A file's text with N queued posts read into the registry.
void BM_QueuedPostsFromFile(benchmark::State& state) {
    BenchStore settings;
    KX::TString text("<leaderboard>");
    for (int i = 0; i < state.range(0); ++i)
        text.ConcatPrintf("<queued_post value=\"ZubrikEasy\" score=\"%d\" mail=\"a@b.org\" post=\"%016x\"/>", i + 1, i);
    text += "</leaderboard>";
    for (auto _ : state) {
        KX::Leaderboards boards(&settings);
        KX::LeaderboardsXML(&boards).ReadFileText(text.c_str());
        benchmark::DoNotOptimize(boards.QueuedPosts().size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_QueuedPostsFromFile)->Arg(1000)->Arg(10000)->Arg(40000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
