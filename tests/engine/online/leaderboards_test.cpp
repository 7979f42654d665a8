/*
 * Tests for the leaderboards: how local scores are ranked, cleaned and hashed, how replies read by
 * LeaderboardsXML fill only the online lists, how achievements are queued and announced, and how
 * the scrambled "leaderboards.dat" is saved, loaded, checked and kept aside when damaged. Every
 * test starts from the fixture's `boards`, `settings` and temporary `home`, with table 0 already
 * registered as `table`. Crafted files are written by scrambling text with TextCrypt::EnCrypt and
 * saving it under PathID::UserData, so the load path sees them exactly as it would see its own
 * files. Stderr is captured where the code reports a problem, and `alarm` ends the program if a
 * non-regular file blocks a read.
 */
#include "engine/online/leaderboards.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "engine/foundation/files.h"
#include "engine/foundation/settings.h"
#include "engine/foundation/text_crypt.h"
#include "tests/support/leaderboards_fixture.h"

namespace {

using namespace KX;

// Adds table 0 to the fixture's leaderboards, plus helpers that read, write and inspect files in
// the per-user folder.
class LeaderboardsTest : public KXTest::LeaderboardsFixture {
protected:
    // The base SetUp runs first because `boards` is used right after it.
    void SetUp() override {
        LeaderboardsFixture::SetUp();
        // Table 0: online id "ZubrikEasy", signed 64-bit scores, names cut to 64 characters (the
        // last argument; a table made with 4 below cuts "say \"hi\"" to "say ").
        table = boards->RegisterTable(0, "Easy", "ZubrikEasy", Leaderboard_Signed64, 64);
    }

    // The path of a file in the per-user folder.
    std::string UserFile(const char* name) const { return home.Path() + "/Kxsoft/Zubrik/" + name; }
    static std::string ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // lstat looks at the path itself, so a dangling link still counts as existing.
    static bool Exists(const std::string& path) {
        struct stat status;
        return lstat(path.c_str(), &status) == 0;
    }
    // Writes `text` scrambled as "leaderboards.dat".
    static void WriteScrambled(TString text) {
        // Scrambles in place; the same call the code uses before writing the file, so the load
        // path treats the result as a real save.
        TextCrypt::EnCrypt(text, false);
        ASSERT_TRUE(SaveFile("leaderboards.dat", reinterpret_cast<const unsigned char*>(text.c_str()),
                             text.Length(), PathID::UserData));
    }
    // The login secret in the text the file would hold; "" without one.
    std::string StoredSecret() const {
        // Builds the text the file would hold without writing it and pulls out the value of the
        // login_secret element.
        TString text;
        LeaderboardsXML(boards.get()).BuildText(text);
        std::cmatch match;
        return std::regex_search(text.c_str(), match, std::regex("<login_secret value=\"([^\"]*)\"/>"))
                   ? match[1].str()
                   : std::string();
    }

    // Returns the 1-based rank the score got, or 0 when it was refused.
    int Insert(u64 score, const char* name, u32 date = kScoreDateNone) {
        Leaderboard_Score s{score, date};
        return table->InsertScore(s, name, true);
    }
    // Each line as "name=score " in list order; `local` false gives the online list.
    std::string Names(bool local = true) const { return Lines(*table, local); }

    Leaderboard_Table* table = nullptr;
};

// Ranks count from 1; a score equal to existing ones goes below them, never above.
TEST_F(LeaderboardsTest, RanksBetterFirstAndEqualScoresAfterExistingOnes) {
    EXPECT_EQ(1, Insert(300, "a"));
    EXPECT_EQ(2, Insert(200, "b"));
    EXPECT_EQ(3, Insert(100, "c"));
    EXPECT_EQ(4, Insert(100, "d"));  // equal to the third line: fourth
    EXPECT_EQ(1, Insert(400, "e"));
    EXPECT_EQ("e=400 a=300 b=200 c=100 d=100 ", Names());
    // The same name and score again is refused, whatever the date.
    EXPECT_EQ(0, Insert(300, "a"));
    EXPECT_EQ(0, Insert(300, "a", 12345));
    // A used score (date 0) is never inserted; an inserted one is marked used.
    Leaderboard_Score s{50, 1};
    EXPECT_EQ(6, table->InsertScore(s, "f", true));
    EXPECT_EQ(kScoreDateUsed, s.date);
    EXPECT_EQ(0, table->InsertScore(s, "f", true));
}

TEST_F(LeaderboardsTest, FormatsDecideWhatIsBetter) {
    // FloatLow ranks lower values first; the defaults are name/value pairs ended by a null
    // pointer, cast so the variadic terminator is passed as a pointer.
    Leaderboard_Table* low = boards->RegisterTable(1, "Time", "", Leaderboard_FloatLow, 0);
    low->FillWithDefaults("slow", 9.5, "fast", 1.25, "mid", 4.0, static_cast<const char*>(nullptr));
    // Sorted on filling: fast 1.25, mid 4.0, slow 9.5, each with the date kScoreDateDefault.
    ASSERT_EQ(3u, low->local_entries.Count());
    EXPECT_STREQ("fast", low->local_entries[0]->name.c_str());
    EXPECT_STREQ("slow", low->local_entries[2]->name.c_str());
    EXPECT_EQ(kScoreDateDefault, low->local_entries[0]->date);

    Leaderboard_Table* signed_table = boards->RegisterTable(2, "S", "", Leaderboard_Signed64, 0);
    // In a signed table -5 is stored as its two's complement u64 yet still ranks below 5.
    signed_table->FillWithDefaults("minus", -5, "plus", 5, static_cast<const char*>(nullptr));
    EXPECT_STREQ("plus", signed_table->local_entries[0]->name.c_str());
    EXPECT_EQ(static_cast<u64>(-5ll), signed_table->local_entries[1]->score);
}

TEST_F(LeaderboardsTest, NamesAreCleanedCutAndHashed) {
    // Names longer than 4 characters are cut; the hash is taken over the cleaned, cut name and the
    // score.
    Leaderboard_Table* short_names = boards->RegisterTable(1, "N", "", Leaderboard_Unsigned32, 4);
    Leaderboard_Score s{7, kScoreDateNone};
    short_names->InsertScore(s, "say \"hi\"", true);
    const Leaderboard_TableEntry* e = short_names->local_entries[0];
    EXPECT_STREQ("say ", e->name.c_str());
    EXPECT_EQ(LeaderboardEntryHash("say ", 7), e->hash);
    Leaderboard_TableEntry quoted;
    // Double quotes in a name become single quotes, so the name can sit inside an XML attribute.
    quoted.Set(Leaderboard_Score{1, 1}, "a\"b", 0);
    EXPECT_STREQ("a'b", quoted.name.c_str());
}

TEST_F(LeaderboardsTest, EnterScoreNamesTheLineAndReplacesSameName) {
    Leaderboard_Score s{500, kScoreDateNone};
    // No name given and no player name set: the line is called "You".
    boards->EnterScore(0, s, nullptr, false);
    EXPECT_EQ("You=500 ", Names());
    EXPECT_TRUE(boards->dirty);
    boards->player_name = "Ann";
    Leaderboard_Score t{600, kScoreDateNone};
    boards->EnterScore(0, t, nullptr, false);
    Leaderboard_Score u{100, kScoreDateNone};
    // With the last argument true the "Ann=600" line is replaced by "ann=100", so names match here
    // whatever their case, even when the new score is lower.
    boards->EnterScore(0, u, "ann", true);
    EXPECT_EQ("You=500 ann=100 ", Names());
    Leaderboard_Score v{1, kScoreDateNone};
    boards->EnterScore(9, v, "x", false);  // no such table: nothing
    // Not logged in: nothing is queued for the service.
    EXPECT_TRUE(boards->QueuedPosts().empty());

    u32 asked_rank = 0;
    // With the hook set, EnterScore without a name only reports the rank the score would take: 300
    // falls between 500 and 100, so rank 2, and the table keeps its two lines.
    boards->on_enter_name = [&](Leaderboard_Table*, u32 rank, const Leaderboard_Score&) { asked_rank = rank; };
    Leaderboard_Score w{300, kScoreDateNone};
    boards->EnterScore(0, w, nullptr, false);
    EXPECT_EQ(2u, asked_rank);
    EXPECT_EQ(2u, table->local_entries.Count());  // the hook names it, nothing entered here
}

// SetLeaderboardMode returns true only when the mode actually changes, and only a change drops the
// online lines.
TEST_F(LeaderboardsTest, ModeChangesDropOnlineLines) {
    EXPECT_FALSE(boards->SetLeaderboardMode(0));
    LeaderboardsXML reader(boards.get());
    reader.ReadDocument(
        "<leaderboard><onlinesync/><online_entry value=\"ZubrikEasy\"><rank value=\"1\"/><score value=\"9\"/>"
        "<name value=\"x\"/></online_entry></leaderboard>");
    EXPECT_EQ(1u, table->online_entries.Count());
    EXPECT_TRUE(boards->SetLeaderboardMode(1));
    EXPECT_EQ(0u, table->online_entries.Count());
    reader.ReadDocument(
        "<leaderboard><onlinesync/><online_entry value=\"ZubrikEasy\"><rank value=\"1\"/><score value=\"9\"/>"
        "<name value=\"x\"/></online_entry></leaderboard>");
    EXPECT_FALSE(boards->SetLeaderboardMode(1));
    EXPECT_EQ(1u, table->online_entries.Count());
}

// A reply holding only a no_scores_yet placeholder keeps one line flagged as such; with no code
// element the message hook's code stays 0.
TEST_F(LeaderboardsTest, RepliesKeepAPlaceholderOnlyWhenItIsAlone) {
    LeaderboardsXML reader(boards.get());
    u32 code = 0;
    std::string message;
    boards->on_server_message = [&](u32 c, const TString& m) {
        code = c;
        message = m.c_str();
    };
    reader.ReadDocument(
        "<leaderboard><onlinesync/><no_scores_yet/><online_entry value=\"ZubrikEasy\"><rank value=\"1\"/>"
        "<score value=\"0\"/><name value=\"\"/></online_entry></leaderboard>");
    ASSERT_EQ(1u, table->online_entries.Count());
    EXPECT_TRUE(table->online_entries[0]->no_scores_yet);
    EXPECT_EQ(0u, code);

    table->ClearOnline();
    // Here the placeholder comes after real lines: the line after it and the line for the unknown
    // table "Other" are dropped, "&amp;" is decoded, and the two lines stay in the order received.
    reader.ReadDocument(
        "<leaderboard><onlinesync/><code value=\"3\"/><message value=\"hello &amp; welcome\"/>"
        "<online_entry value=\"ZubrikEasy\"><rank value=\"1\"/><score value=\"50\"/><name value=\"b\"/></online_entry>"
        "<online_entry value=\"ZubrikEasy\"><rank value=\"2\"/><score value=\"90\"/><name value=\"a\"/><own_score/>"
        "</online_entry><no_scores_yet/><online_entry value=\"ZubrikEasy\"><rank value=\"3\"/><score value=\"1\"/>"
        "<name value=\"p\"/></online_entry><online_entry value=\"Other\"><rank value=\"1\"/></online_entry>"
        "</leaderboard>");
    EXPECT_EQ("b=50 a=90 ", Names(false));
    EXPECT_EQ(3u, code);
    EXPECT_EQ("hello & welcome", message);
    // Sorted on first use.
    boards->SetLeaderboardMode(0);
}

// The lines arrive as rank 2 then rank 1; GetEntryByRank sorts them first, and a rank past the
// last line gives null.
TEST_F(LeaderboardsTest, OnlineLinesAreSortedBeforeUse) {
    LeaderboardsXML reader(boards.get());
    boards->mode = 1;
    reader.ReadDocument(
        "<leaderboard><onlinesync/><online_entry value=\"ZubrikEasy\"><rank value=\"2\"/><score value=\"5\"/>"
        "<name value=\"low\"/></online_entry><online_entry value=\"ZubrikEasy\"><rank value=\"1\"/>"
        "<score value=\"8\"/><name value=\"high\"/></online_entry></leaderboard>");
    const Leaderboard_TableEntry* first = table->GetEntryByRank(1, false);
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ("high", first->name.c_str());
    EXPECT_EQ(nullptr, table->GetEntryByRank(3, false));
    // No service configured: an empty list is not requested.
    Leaderboard_Table* other = boards->RegisterTable(1, "N", "ZubrikNormal", Leaderboard_Signed64, 64);
    EXPECT_EQ(nullptr, other->GetEntryByRank(1, false));
    EXPECT_FALSE(other->IsOnlineListLoading());
}

TEST_F(LeaderboardsTest, AchievementsAreQueuedOnceAndAnnouncedOneAtATime) {
    boards->RegisterAchievement(0, "a0", "d0", "first");
    boards->RegisterAchievement(1, "a1", "d1", "second");
    // Without on_achievement_message the trigger marks the achievement as achieved and queues no
    // message.
    boards->ManuallyTriggerAchievement(0);  // no hook: achieved, not queued
    EXPECT_TRUE(boards->GetAchievementByID(0)->achieved);
    EXPECT_EQ(0u, boards->message_queue.Count());

    bool accept = false;
    std::string shown;
    boards->on_achievement_message = [&](Leaderboard_Achievement* a) {
        shown += a->name.c_str();
        return accept;
    };
    // Cleared by hand so the next trigger counts again; triggering 0 twice still queues it once,
    // hence two messages.
    boards->GetAchievementByID(0)->achieved = false;
    boards->ManuallyTriggerAchievement(0);
    boards->ManuallyTriggerAchievement(0);
    boards->ManuallyTriggerAchievement(1);
    EXPECT_EQ(2u, boards->message_queue.Count());
    // The hook returns false, so the message stays at the head and is offered again next time.
    boards->TriggerAchievementMessages();  // not shown yet: stays first
    EXPECT_EQ("a0", shown);
    accept = true;
    // Three calls with the hook accepting: a0 again, then a1, then an empty queue, giving
    // "a0a0a1".
    boards->TriggerAchievementMessages();
    boards->TriggerAchievementMessages();
    boards->TriggerAchievementMessages();
    EXPECT_EQ("a0a0a1", shown);
    EXPECT_EQ(0u, boards->message_queue.Count());
    EXPECT_EQ(boards->GetAchievementByOnlineID("second"), boards->GetAchievementByID(1));
}

// The name with "&", "<" and ">" checks that the XML writer and reader escape and restore it.
TEST_F(LeaderboardsTest, FileRoundTripsAndRejectsTampering) {
    table->FillWithDefaults("Def", 1000, static_cast<const char*>(nullptr));
    Insert(5000, "Ann & <Bob>", 1000);
    boards->RegisterAchievement(3, "a", "d", "x");
    boards->ManuallyTriggerAchievement(3);
    boards->player_name = "Ann";
    boards->mail = "ann@example.org";
    boards->SaveFile();
    // Saving clears `dirty`.
    EXPECT_FALSE(boards->dirty);

    unsigned char* data = nullptr;
    unsigned size = 0;
    ASSERT_TRUE(LoadFile("leaderboards.dat", data, size, PathID::UserData, true));
    std::string stored(reinterpret_cast<char*>(data), size);
    delete[] data;
    EXPECT_EQ(std::string::npos, stored.find("ann@example.org"));  // scrambled
    // The saved bytes end with this 8-byte marker after the scrambled body.
    EXPECT_EQ("KXTXT1++", stored.substr(stored.size() - 8));

    // A second object on the same settings reads the file written above, after registering the
    // same table and defaults.
    Leaderboards loaded(settings);
    Leaderboard_Table* t = loaded.RegisterTable(0, "Easy", "ZubrikEasy", Leaderboard_Signed64, 64);
    t->FillWithDefaults("Def", 1000, static_cast<const char*>(nullptr));
    loaded.RegisterAchievement(3, "a", "d", "x");
    loaded.LoadFile();
    // "Def" 1000 is already there from FillWithDefaults, and the copy in the file is not added
    // again: 2 lines, not 3.
    ASSERT_EQ(2u, t->local_entries.Count());  // the default line is not doubled
    EXPECT_STREQ("Ann & <Bob>", t->local_entries[0]->name.c_str());
    // The stored date 1000 is replaced on load; the 60-second margin allows for the clock moving
    // during the test.
    EXPECT_GE(t->local_entries[0]->date, static_cast<u32>(std::time(nullptr)) - 60);  // made current
    EXPECT_TRUE(loaded.GetAchievementByID(3)->achieved);
    EXPECT_STREQ("ann@example.org", loaded.mail.c_str());
    EXPECT_STREQ("Ann", loaded.player_name.c_str());

    // One changed byte in the scrambled body: the checksum fails, nothing loads.
    stored[stored.size() / 3] ^= 0x01;
    ASSERT_TRUE(SaveFile("leaderboards.dat", reinterpret_cast<const unsigned char*>(stored.data()),
                         static_cast<unsigned>(stored.size()), PathID::UserData));
    // A fresh object, so nothing from the good load above can make the check pass.
    Leaderboards tampered(settings);
    Leaderboard_Table* tt = tampered.RegisterTable(0, "Easy", "ZubrikEasy", Leaderboard_Signed64, 64);
    LeaderboardsXML reader(&tampered);
    EXPECT_FALSE(reader.Load());
    EXPECT_EQ(0u, tt->local_entries.Count());
    EXPECT_TRUE(tampered.mail.IsEmpty());
}

TEST_F(LeaderboardsTest, LinesWhoseHashDoesNotMatchAreDropped) {
    // Two lines: one with its true hash, one claiming 99999 with hash 1.
    TString text(
        "<leaderboard><entry value=\"0\"><score value=\"10\"/><date value=\"5\"/><name value=\"ok\"/>"
        "<hash value=\"");
    text.ConcatPrintf("%u", LeaderboardEntryHash("ok", 10));
    text +=
        "\"/></entry><entry value=\"0\"><score value=\"99999\"/><date value=\"5\"/><name value=\"cheat\"/>"
        "<hash value=\"1\"/></entry></leaderboard>";
    TextCrypt::EnCrypt(text, false);
    ASSERT_TRUE(SaveFile("leaderboards.dat", reinterpret_cast<const unsigned char*>(text.c_str()), text.Length(),
                         PathID::UserData));
    LeaderboardsXML reader(boards.get());
    // Load still succeeds; only the line whose hash fails is dropped.
    EXPECT_TRUE(reader.Load());
    EXPECT_EQ("ok=10 ", Names());
}

TEST_F(LeaderboardsTest, LinesOfATableNotRegisteredInThisRunAreKeptAndSavedAgain) {
    // A first run knows the table 0x80000004 (a level pack's) and saves a
    // line in it and one in table 0.
    Leaderboards first(settings);
    first.RegisterTable(0, "Easy", "ZubrikEasy", Leaderboard_Signed64, 64);
    first.RegisterTable(0x80000004u, "pack:castles:Easy", "", Leaderboard_Signed64, 64);
    Leaderboard_Score a{700, kScoreDateNone};
    // The quotes become single quotes on entry, which is why the pack's line reads "Ada '& Co'".
    first.EnterScore(0x80000004u, a, "Ada \"& Co\"", false);
    Leaderboard_Score b{300, kScoreDateNone};
    first.EnterScore(0, b, "Bo", false);
    ASSERT_TRUE(LeaderboardsXML(&first).Save());
    // A run without the pack keeps its line and writes it back.
    Leaderboards second(settings);
    second.RegisterTable(0, "Easy", "ZubrikEasy", Leaderboard_Signed64, 64);
    ASSERT_TRUE(LeaderboardsXML(&second).Load());
    // Table 0x80000004 is not registered in this run, so its line is held aside with its table id
    // and score instead of being dropped.
    ASSERT_EQ(second.KeptLines().size(), 1u);
    EXPECT_EQ(second.KeptLines()[0].table_id, 0x80000004u);
    EXPECT_EQ(second.KeptLines()[0].score, 700u);
    Leaderboard_Score c{500, kScoreDateNone};
    second.EnterScore(0, c, "Cy", false);
    // This save writes the held-aside line back beside the new line in table 0.
    ASSERT_TRUE(LeaderboardsXML(&second).Save());
    // With the pack back, its line is in its table again, equal to the first.
    Leaderboards third(settings);
    third.RegisterTable(0, "Easy", "ZubrikEasy", Leaderboard_Signed64, 64);
    Leaderboard_Table* pack = third.RegisterTable(0x80000004u, "pack:castles:Easy", "", Leaderboard_Signed64, 64);
    ASSERT_TRUE(LeaderboardsXML(&third).Load());
    // With the table registered the line goes into it and nothing is held aside.
    EXPECT_TRUE(third.KeptLines().empty());
    EXPECT_EQ(LeaderboardsFixture::Lines(*pack), "Ada '& Co'=700 ");
    // The date set when the line was first entered survives two loads and saves unchanged.
    EXPECT_EQ(pack->local_entries[0]->date, first.GetTableByID(0x80000004u)->local_entries[0]->date);
    EXPECT_EQ(LeaderboardsFixture::Lines(*third.GetTableByID(0)), "Cy=500 Bo=300 ");
}

TEST_F(LeaderboardsTest, GameCenterAddressNeedsAServiceAndEscapesItsParts) {
    // Without an endpoint in the settings the address is empty.
    EXPECT_TRUE(boards->GameCenterURL(0, nullptr).IsEmpty());
    settings->Set(g_online_endpoint, "https://scores.example.org/");
    // Endpoint, then "tallowscores.php" with the table's online id, fixed start, count and nav,
    // and the style escaped: "&" becomes "%26" so it cannot start a new parameter.
    EXPECT_STREQ(
        "https://scores.example.org/tallowscores.php?cmd=show&leaderboard=ZubrikEasy&start=1&count=25&nav=1"
        "&css=dark%26x",
        boards->GameCenterURL(0, "dark&x").c_str());
    // Table 7 is not registered: empty.
    EXPECT_TRUE(boards->GameCenterURL(7, nullptr).IsEmpty());
}

// The texts of one language: "tallowscores_css" and nothing else.
class StyleTexts : public LocaleService {
public:
    // Returns a reference to its own members, so an instance must outlive every use through
    // `boards->locale`; the test below resets the pointer before the instances go out of scope.
    explicit StyleTexts(const char* css) : style(css) {}
    void Refresh() override {}
    const TString& GetByName(const char* text) override { return GetByNameDirect(text); }
    const TString& GetByNameDirect(const char* name) override {
        return std::strcmp(name, "tallowscores_css") == 0 ? style : none;
    }

private:
    TString style, none;
};

TEST_F(LeaderboardsTest, GameCenterPageTakesItsStyleFromTheLanguage) {
    // Without a locale the style is the empty string.
    EXPECT_STREQ("", boards->GameCenterStyle());  // no locale
    StyleTexts dark("dark"), plain("");
    boards->locale = &dark;
    EXPECT_STREQ("dark", boards->GameCenterStyle());
    boards->locale = &plain;
    EXPECT_STREQ("", boards->GameCenterStyle());
    settings->Set(g_online_endpoint, "https://scores.example.org/");
    // An empty style leaves the css parameter out of the address.
    EXPECT_EQ(std::string::npos, std::string(boards->GameCenterURL(0, boards->GameCenterStyle()).c_str()).find("css"));
    boards->locale = nullptr;
}

TEST_F(LeaderboardsTest, OnlinePartsNeedAServiceAddressAndALogin) {
    boards->mail = "ann@example.org";
    // A login address alone is not enough without an endpoint.
    EXPECT_FALSE(boards->IsConnectedToOnlineService());  // no service configured
    Leaderboard_Score s{100, kScoreDateNone};
    boards->EnterScore(0, s, "Ann", false);
    EXPECT_TRUE(boards->QueuedPosts().empty());  // nothing to post to
    // Logging out still works without a service.
    EXPECT_FALSE(boards->ToggleLogin());
    EXPECT_TRUE(boards->mail.IsEmpty());
    settings->Set(g_online_endpoint, "http://127.0.0.1:9/");
    // Endpoint set but the address was cleared above: still not connected; both together connect.
    EXPECT_FALSE(boards->IsConnectedToOnlineService());  // no login
    boards->mail = "ann@example.org";
    EXPECT_TRUE(boards->IsConnectedToOnlineService());
}

// The score texts of the formats, the 64-bit ones in full.
TEST_F(LeaderboardsTest, ScoresArePrintedInTheirTablesFormat) {
    // Signed64 and Unsigned64 print their extremes in full; Unsigned32 uses only the low 32 bits
    // (0x100000007 prints 7); FloatLow reads the low 32 bits as an IEEE float, and 0x3FC00000 is
    // 1.5, printed with six decimals.
    const struct {
        u64 score;
        Leaderboard_ScoreFormat format;
        const char* text;
    } cases[] = {
        {9223372036854775807ull, Leaderboard_Signed64, "9223372036854775807"},
        {static_cast<u64>(-5ll), Leaderboard_Signed64Alt, "-5"},
        {18446744073709551615ull, Leaderboard_Unsigned64, "18446744073709551615"},
        {0x100000007ull, Leaderboard_Unsigned32, "7"},
        {0x3FC00000ull, Leaderboard_FloatLow, "1.500000"},
    };
    for (const auto& c : cases) {
        // 48 bytes hold the longest case, 20 digits, with room to spare.
        char text[48];
        FormatLeaderboardScore(c.score, c.format, text, sizeof text);
        EXPECT_STREQ(c.text, text) << c.score;
    }
}

// A hostile reply of 30,000 lines: the list keeps the first kMaxOnlineLines
// different lines, drops repeated ones, and sorts stably (equal scores keep
// the service's order).
TEST_F(LeaderboardsTest, AHugeListReplyKeepsABoundedSortedList) {
    boards->mode = 1;
    std::string reply = "<leaderboard><onlinesync/>";
    for (int i = 0; i < 30000; ++i) {
        // Every seventh line (i = 0, 7, 14, ...) scores 500 and sorts last; the others score 1000
        // + i, so later lines rank higher.
        const int score = i % 7 == 0 ? 500 : 1000 + i;
        const std::string line = "<online_entry value=\"ZubrikEasy\"><rank value=\"" + std::to_string(i + 1) +
                                 "\"/><score value=\"" + std::to_string(score) + "\"/><name value=\"p" +
                                 std::to_string(i) + "\"/></online_entry>";
        reply += line;
        // The first three lines come twice; if duplicates were kept they would take slots of the
        // bounded list.
        if (i < 3)
            reply += line;  // the same line twice
    }
    reply += "</leaderboard>";
    LeaderboardsXML reader(boards.get());
    reader.ReadDocument(reply.c_str());
    ASSERT_EQ(kMaxOnlineLines, table->online_entries.Count());
    const Leaderboard_TableEntry* first = table->GetEntryByRank(1, false);
    ASSERT_NE(nullptr, first);
    // Only the first kMaxOnlineLines different lines are kept, i = 0 to kMaxOnlineLines - 1, so
    // the best kept score is 1000 + kMaxOnlineLines - 1.
    EXPECT_EQ(1000u + kMaxOnlineLines - 1, first->score);
    // Equal scores (500: lines 0, 7, 14, ...) at the end, in the service's order.
    std::string equal_names;
    for (u32 rank = 1; rank <= kMaxOnlineLines; ++rank) {
        const Leaderboard_TableEntry* line = table->GetEntryByRank(rank, false);
        ASSERT_NE(nullptr, line);
        if (line->score == 500)
            equal_names += std::string(line->name.c_str()) + " ";
        if (rank > 1) {
            // Each line must compare non-negative against the one above, so the order never goes
            // backwards.
            EXPECT_LE(0, Leaderboard_Score::Compare(line->AsScore(), table->GetEntryByRank(rank - 1, false)->AsScore(),
                                                    table->format));
        }
    }
    // The 500 lines keep the order they arrived in: p0, p7, p14 first.
    EXPECT_EQ(0u, equal_names.find("p0 p7 p14 "));
}

// Queued posts of a file are read once each (duplicates by post id dropped)
// however many there are.
TEST_F(LeaderboardsTest, ManyQueuedPostsLoadOnceEach) {
    TString text("<leaderboard>");
    for (int i = 0; i < 40000; ++i)
        text.ConcatPrintf("<queued_post value=\"ZubrikEasy\" score=\"%d\" mail=\"a@b.org\" post=\"%016x\"/>", i + 1,
                          i % 20000);
    text += "</leaderboard>";
    WriteScrambled(text);
    boards->LoadFile();
    ASSERT_EQ(20000u, boards->QueuedPosts().size());
    EXPECT_EQ(1u, boards->QueuedPosts().front().score);
    EXPECT_EQ(20000u, boards->QueuedPosts().back().score);
}

// A damaged file is kept aside under a new name, said so on standard error,
// and never overwritten: the next save writes a new file beside it.
TEST_F(LeaderboardsTest, ADamagedFileIsKeptAsideAndReported) {
    TString good("<leaderboard><online_id value=\"ann@example.org\"/><player value=\"Ann\"/></leaderboard>");
    TString scrambled(good);
    TextCrypt::EnCrypt(scrambled, false);
    const std::string whole(scrambled.c_str(), scrambled.Length());
    std::string flipped = whole;
    // Flips the low bit of the byte a third of the way in, inside the scrambled text.
    flipped[flipped.size() / 3] ^= 0x01;
    // The same text without its closing root tag, scrambled correctly.
    TString open_root("<leaderboard><online_id value=\"ann@example.org\"/><player value=\"Ann\"/>");
    TextCrypt::EnCrypt(open_root, false);
    const struct {
        const char* kind;
        std::string content;
        const char* reason;
    } cases[] = {
        {"flipped byte", flipped, "it does not unscramble"},
        // Without its closing marker a scrambled text reads as plain text.
        {"truncated", whole.substr(0, whole.size() / 2), "it holds no score tables"},
        {"garbage", std::string("\x01\xff garbage \x7f not a score file"), "it holds no score tables"},
        {"root not closed", std::string(open_root.c_str(), open_root.Length()), "it ends early"},
        {"empty", std::string(), "it is empty"},
    };
    for (const auto& c : cases) {
        // Each case starts with an empty per-user folder, so no earlier ".damaged" file is
        // present.
        KXTest::RemoveTree(home.Path() + "/Kxsoft");
        ASSERT_TRUE(SaveFile("leaderboards.dat", reinterpret_cast<const unsigned char*>(c.content.data()),
                             static_cast<unsigned>(c.content.size()), PathID::UserData))
            << c.kind;
        Leaderboards loaded(settings);
        loaded.RegisterTable(0, "Easy", "ZubrikEasy", Leaderboard_Signed64, 64);
        testing::internal::CaptureStderr();
        loaded.LoadFile();
        const std::string said = testing::internal::GetCapturedStderr();
        // The message names the reason in parentheses after "damaged" and names the file it was
        // moved to.
        EXPECT_NE(std::string::npos, said.find(std::string("damaged (") + c.reason + ")")) << c.kind << ": " << said;
        EXPECT_NE(std::string::npos, said.find("leaderboards.dat.damaged")) << c.kind;
        EXPECT_EQ(c.content, ReadAll(UserFile("leaderboards.dat.damaged"))) << c.kind;
        // The save after a damaged load writes a new "leaderboards.dat" and leaves the copy kept
        // aside as it was.
        loaded.SaveFile();
        EXPECT_EQ(c.content, ReadAll(UserFile("leaderboards.dat.damaged"))) << c.kind;
        EXPECT_TRUE(Exists(UserFile("leaderboards.dat"))) << c.kind;
        // A second damaged file does not replace the first one kept aside.
        ASSERT_TRUE(SaveFile("leaderboards.dat", reinterpret_cast<const unsigned char*>("x"), 1, PathID::UserData));
        testing::internal::CaptureStderr();
        Leaderboards(settings).LoadFile();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.content, ReadAll(UserFile("leaderboards.dat.damaged"))) << c.kind;
        EXPECT_EQ("x", ReadAll(UserFile("leaderboards.dat.damaged-2"))) << c.kind;
    }
}

// leaderboards.dat as a folder, a FIFO or a link to nothing: said so, never a
// hang; a folder or FIFO is left as it is.
TEST_F(LeaderboardsTest, AFileThatIsNoRegularFileIsReportedAndLeftAlone) {
    const std::string path = UserFile("leaderboards.dat");
    const struct {
        const char* kind;
        const char* said;
    } cases[] = {
        {"folder", "cannot be read (it is a folder)"},
        {"fifo", "cannot be read (it is not a regular file)"},
        {"dangling link", "a link to a missing file"},
    };
    // Opening a FIFO for reading can block for ever; the alarm ends the program instead.
    alarm(20);
    for (const auto& c : cases) {
        KXTest::RemoveTree(home.Path() + "/Kxsoft");
        // Creates the per-user folder, which RemoveTree just deleted, so the folder, FIFO or link
        // can be made inside it.
        ASSERT_TRUE(SaveFile("placeholder", reinterpret_cast<const unsigned char*>("x"), 1, PathID::UserData));
        const std::string kind = c.kind;
        if (kind == "folder")
            ASSERT_EQ(0, mkdir(path.c_str(), 0755));
        else if (kind == "fifo")
            ASSERT_EQ(0, mkfifo(path.c_str(), 0644));
        else
            ASSERT_EQ(0, symlink("elsewhere.dat", path.c_str()));
        Leaderboards loaded(settings);
        loaded.RegisterTable(0, "Easy", "ZubrikEasy", Leaderboard_Signed64, 64);
        testing::internal::CaptureStderr();
        loaded.LoadFile();
        // Two saves in a row; the folder and the FIFO must survive both, and the link is written
        // through.
        loaded.SaveFile();
        loaded.SaveFile();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, said.find(c.said)) << c.kind << ": " << said;
        struct stat status;
        ASSERT_EQ(0, lstat(path.c_str(), &status)) << c.kind;
        if (kind == "folder")
            EXPECT_TRUE(S_ISDIR(status.st_mode));
        else if (kind == "fifo")
            EXPECT_TRUE(S_ISFIFO(status.st_mode));
        else
            EXPECT_TRUE(Exists(UserFile("elsewhere.dat")));  // written where the link points
        // A file that cannot be read as a regular file is not moved aside as damaged.
        EXPECT_FALSE(Exists(path + ".damaged")) << c.kind;
    }
    alarm(0);
}

// A reply may fill the online lists and carry a message, nothing else: local
// lines, the login, achievements and queued posts in it are ignored.
TEST_F(LeaderboardsTest, RepliesOnlyFillTheOnlineLists) {
    boards->RegisterAchievement(0, "a0", "d0", "first");
    boards->mail = "ann@example.org";
    boards->player_name = "Ann";
    // A local line with a correct hash, so only the reply's origin can be why it is refused.
    TString reply("<leaderboard><onlinesync/><entry value=\"0\"><score value=\"99999\"/><date value=\"5\"/>"
                  "<name value=\"intruder\"/><hash value=\"");
    reply.ConcatPrintf("%u", LeaderboardEntryHash("intruder", 99999));
    reply += "\"/></entry><online_id value=\"evil@example.org\"/><player value=\"Evil\"/>"
             "<achievement value=\"first\"/><achievement value=\"0\"/>"
             "<queued_post value=\"ZubrikEasy\" score=\"5\" mail=\"evil@example.org\" post=\"00000000000000aa\"/>"
             "<login_secret value=\"0123456789abcdef0123456789abcdef\"/>"
             "<online_entry value=\"ZubrikEasy\"><rank value=\"1\"/><score value=\"7\"/><name value=\"ok\"/>"
             "</online_entry></leaderboard>";
    // Taken before the reply so the comparison shows the reply changed nothing.
    const std::string secret_before = StoredSecret();
    LeaderboardsXML(boards.get()).ReadDocument(reply.c_str());
    // The local list stays empty; only the online line from the reply is taken.
    EXPECT_EQ("", Names());
    EXPECT_EQ("ok=7 ", Names(false));
    EXPECT_STREQ("ann@example.org", boards->mail.c_str());
    EXPECT_STREQ("Ann", boards->player_name.c_str());
    EXPECT_FALSE(boards->GetAchievementByID(0)->achieved);
    EXPECT_FALSE(boards->GetAchievementByID(0)->achieved_online);
    EXPECT_TRUE(boards->QueuedPosts().empty());
    EXPECT_EQ(secret_before, StoredSecret());
}

// A login has a secret of 32 lower-case hexadecimal digits: kept while only
// the name changes, new with a new address, gone when logged out, stored
// with the file; a file without one (older versions) gets one.
TEST_F(LeaderboardsTest, ALoginHasASecretKeptWithTheFile) {
    const std::regex form("[0-9a-f]{32}");
    EXPECT_EQ("", StoredSecret());
    settings->Set(g_online_endpoint, "http://127.0.0.1:9/");  // the discard port: refused
    // Setting a login address makes a new secret.
    boards->SetOnlinePlayerName("Ann", "ann@example.org");
    const std::string first = StoredSecret();
    EXPECT_TRUE(std::regex_match(first, form)) << first;
    // Only the name changes: the secret stays.
    boards->SetOnlinePlayerName("Annie", "ann@example.org");
    EXPECT_EQ(first, StoredSecret());
    // A new address gives a new secret.
    boards->SetOnlinePlayerName("Annie", "annie@example.org");
    const std::string second = StoredSecret();
    EXPECT_TRUE(std::regex_match(second, form)) << second;
    EXPECT_NE(first, second);

    // Saved and read by a new object, the secret appears in the text that object would write.
    boards->SaveFile();
    Leaderboards loaded(settings);
    loaded.LoadFile();
    TString text;
    LeaderboardsXML(&loaded).BuildText(text);
    EXPECT_NE(std::string::npos, std::string(text.c_str()).find(second));

    // Logging out removes the secret.
    boards->ToggleLogin();
    EXPECT_EQ("", StoredSecret());

    // A file with a login but no secret: loading makes one of the same form and marks the
    // registration as pending.
    WriteScrambled("<leaderboard><online_id value=\"old@example.org\"/><player value=\"Old\"/></leaderboard>");
    Leaderboards old(settings);
    old.LoadFile();
    EXPECT_STREQ("old@example.org", old.mail.c_str());
    LeaderboardsXML(&old).BuildText(text);
    std::cmatch match;
    ASSERT_TRUE(std::regex_search(text.c_str(), match, std::regex("<login_secret value=\"([0-9a-f]{32})\"/>")));
    EXPECT_NE(std::string::npos, std::string(text.c_str()).find("<registration_pending/>"));
}

}  // namespace
