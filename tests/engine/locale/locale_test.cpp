// Locale tables: references in texts, lookups, files per language with the
// English fallback, the language change and the environment's default.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/foundation/hash.h"
#include "engine/foundation/settings.h"
#include "engine/foundation/text_crypt.h"
#include "engine/locale/locale.h"
#include "engine/locale/locale_from_xml.h"
#include "engine/locale/locale_manager.h"
#include "tests/support/temp_home.h"

namespace {

using KX::Locale;
using KX::LocaleFromXML;

// Lookup by name: text without a leading "%" is returned as it is. "%key" is replaced by the key's
// value, or by nothing when the key is unknown. "%%" yields a literal "%".
TEST(LocaleTest, ResolvesReferencesLiteralsAndEscapes) {
    Locale locale;
    ASSERT_TRUE(LocaleFromXML::LoadFromString(
        locale, R"(<locale><play value="Spielen"/><Play value="Upper"/><empty value=""/></locale>)"));
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"Play", "Play"},        // literal text stays
        {"%play", "Spielen"},    // key reference
        {"%Play", "Upper"},      // keys are case-sensitive
        {"%%play", "%play"},     // escaped literal
        {"%unknown", ""},        // unknown key
        {"%empty", ""},          // an empty value adds nothing
        {"", ""},
        {"%", ""},
    };
    // Each case goes through both the const char* and the TString overload, which must agree.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(locale.GetByName(c.text).c_str(), c.expected);
        EXPECT_STREQ(locale.GetByName(KX::TString(c.text)).c_str(), c.expected);
    }
    // GetByNameDirect takes the bare key without "%".
    EXPECT_STREQ(locale.GetByNameDirect("play").c_str(), "Spielen");
    // GetByHash finds "Play" apart from "play", matching the case-sensitive keys above.
    EXPECT_STREQ(locale.GetByHash(KX::GenerateHashFromString("Play")).c_str(), "Upper");
}

// A repeated element overwrites the earlier one, so three elements give two entries. Add replaces
// an existing hash and inserts a new one, raising the count to 3.
TEST(LocaleTest, LaterElementWinsAndAddReplaces) {
    Locale locale;
    LocaleFromXML::LoadFromString(locale, R"(<l><a value="one"/><b value="b"/><a value="two"/></l>)");
    EXPECT_EQ(locale.Count(), 2u);
    EXPECT_STREQ(locale.GetByNameDirect("a").c_str(), "two");
    locale.Add(KX::GenerateHashFromString("a"), "three");
    locale.Add(KX::GenerateHashFromString("c"), "new");
    EXPECT_EQ(locale.Count(), 3u);
    EXPECT_STREQ(locale.GetByNameDirect("a").c_str(), "three");
    EXPECT_STREQ(locale.GetByNameDirect("c").c_str(), "new");
}

// An "os" section whose value is not the running system is skipped. A "notos" section with the
// same value is read. Neither section element becomes an entry itself.
TEST(LocaleTest, ConditionalSectionsAreHonoured) {
    Locale locale;
    LocaleFromXML::LoadFromString(locale, R"(<l><os value="nosuchsystem"><hidden value="x"/></os>)"
                                          R"(<notos value="nosuchsystem"><shown value="y"/></notos></l>)");
    EXPECT_STREQ(locale.GetByNameDirect("hidden").c_str(), "");
    EXPECT_STREQ(locale.GetByNameDirect("shown").c_str(), "y");
    EXPECT_STREQ(locale.GetByNameDirect("os").c_str(), "");
}

TEST(LocaleTest, LookupsOverManyKeysFindEveryEntry) {
    Locale locale;
    std::string xml = "<l>";
    for (int i = 0; i < 3000; ++i)
        xml += "<k" + std::to_string(i) + " value=\"v" + std::to_string(i) + "\"/>";
    xml += "</l>";
    LocaleFromXML::LoadFromString(locale, xml.c_str());
    ASSERT_EQ(locale.Count(), 3000u);
    // Every seventh key is checked (0, 7, … 2996), which gives 429 lookups spread across the whole
    // table.
    for (int i = 0; i < 3000; i += 7) {
        const std::string key = "k" + std::to_string(i);
        EXPECT_EQ(std::string(locale.GetByNameDirect(key.c_str()).c_str()), "v" + std::to_string(i));
    }
}

// Ten elements beyond kMaxLocaleEntries are loaded, and the table must stop at the bound.
TEST(LocaleTest, EntryCountIsBounded) {
    Locale locale;
    std::string xml = "<l>";
    for (unsigned i = 0; i < KX::kMaxLocaleEntries + 10; ++i)
        xml += "<k" + std::to_string(i) + " value=\"v\"/>";
    xml += "</l>";
    LocaleFromXML::LoadFromString(locale, xml.c_str());
    // Names hash to 32 bits, so a few of this many keys may share a hash.
    EXPECT_LE(locale.Count(), KX::kMaxLocaleEntries);
    // The lower bound leaves room for up to 15 keys lost to hash collisions.
    EXPECT_GT(locale.Count(), KX::kMaxLocaleEntries - 16);
}

TEST(LocaleTest, FileNamePerLanguage) {
    // FileNameFor puts "_" and the code before ".xml", and adds ".xml" when the path lacks it. An
    // empty code leaves the path unchanged.
    EXPECT_STREQ(LocaleFromXML::FileNameFor("/r/locale.xml", "en").c_str(), "/r/locale_en.xml");
    EXPECT_STREQ(LocaleFromXML::FileNameFor("/r/locale", "de").c_str(), "/r/locale_de.xml");
    EXPECT_STREQ(LocaleFromXML::FileNameFor("/r/locale.xml", "").c_str(), "/r/locale.xml");
}

// A resource folder with locale files, a manager reading from it and the
// "language" setting restored afterwards.
class LocaleManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The trailing slash lets Write append a bare file name.
        folder = home.Path() + "/";
        manager.SetFolder(folder.c_str());
        // Settings is a shared singleton, so the language is saved here and restored in TearDown
        // for the tests that follow.
        saved_language = KX::Settings::Access()->Get("language").c_str();
    }
    void TearDown() override { KX::Settings::Access()->Set("language", saved_language.c_str()); }
    // Writes a file into the locale folder. With `scramble`, the text is first passed through
    // TextCrypt::EnCrypt, so the manager must read the scrambled form.
    void Write(const std::string& name, std::string content, bool scramble = false) {
        if (scramble) {
            KX::TString text(content.c_str());
            KX::TextCrypt::EnCrypt(text, true);
            content = text.c_str();
        }
        std::FILE* f = std::fopen((folder + name).c_str(), "wb");
        // An ASSERT inside a void helper returns only from Write. The calling test goes on.
        ASSERT_NE(f, nullptr);
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }

    KXTest::TempHome home;
    std::string folder;
    std::string saved_language;
    KX::LocaleManager manager;
};

TEST_F(LocaleManagerTest, LanguageChangeAndFallbackToEnglish) {
    Write("locale_en.xml", R"(<l><play value="Play"/></l>)");
    Write("locale_de.xml", R"(<l><play value="Spielen"/></l>)", true);  // scrambled
    struct Case {
        const char* language;
        const char* expected;
    };
    // "de" reads the scrambled German file. "fr" has no file and falls back to English. Switching
    // back to "de" reloads German, and "en" reads English.
    const Case cases[] = {{"de", "Spielen"}, {"fr", "Play"}, {"de", "Spielen"}, {"en", "Play"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        KX::Settings::Access()->Set("language", c.language);
        manager.Refresh();
        EXPECT_STREQ(manager.GetByName("%play").c_str(), c.expected);
    }
}

TEST_F(LocaleManagerTest, NoFilesLeaveAnEmptyTable) {
    KX::Settings::Access()->Set("language", "de");
    // The entry added by hand must not survive Refresh when no file exists for "de" or English.
    manager.Add(KX::GenerateHashFromString("play"), "stale");
    manager.Refresh();
    EXPECT_EQ(manager.Count(), 0u);
    EXPECT_STREQ(manager.GetByName("%play").c_str(), "");
    // A literal text is still returned with an empty table.
    EXPECT_STREQ(manager.GetByName("Play").c_str(), "Play");
}

TEST_F(LocaleManagerTest, DamagedScrambledFileKeepsTheTable) {
    Write("locale_en.xml", R"(<l><play value="Play"/></l>)");
    KX::Settings::Access()->Set("language", "en");
    manager.Refresh();
    // A scrambled text whose checksum does not match.
    Write("locale_en.xml", "abcdefgh00000000KXTXT1++");
    // Load reports the failed checksum with false and leaves the entries already in the manager
    // unchanged.
    EXPECT_FALSE(LocaleFromXML::Load(manager, manager.BasePath().c_str(), "en"));
    EXPECT_STREQ(manager.GetByName("%play").c_str(), "Play");
}

// A locale file that cannot be read, or breaks off, is reported once with the
// reason; a FIFO never blocks the read (the alarm ends a run that hangs).
TEST_F(LocaleManagerTest, UnusableFilesAreReportedOnce) {
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
        const char* message;
        // The truncated case keeps "Play", because the entry before the break was read. Each other
        // case leaves "%play" empty.
        const char* play;  // the text of %play afterwards
    };
    const Case cases[] = {
        {"missing", [](const std::string&) {}, "locale_en.xml: locale file not read: No such file or directory", ""},
        {"empty",
         [](const std::string& path) { std::fclose(std::fopen(path.c_str(), "wb")); },
         "locale_en.xml: locale file not read: it is empty", ""},
        {"FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         "locale_en.xml: locale file not read: it is not a regular file", ""},
        {"truncated",
         [](const std::string& path) {
             std::FILE* f = std::fopen(path.c_str(), "wb");
             std::fputs(R"(<l><play value="Play"/><quit val)", f);
             std::fclose(f);
         },
         "locale_en.xml: the locale file ends before its root element is closed", "Play"},
        {"over 8 MiB",
         [](const std::string& path) {
             std::FILE* f = std::fopen(path.c_str(), "wb");
             // Nine blocks of 1 << 20 bytes make 9437184 bytes, above the 8388608-byte limit in
             // the message.
             const std::string block(1 << 20, ' ');
             for (int i = 0; i < 9; ++i)
                 std::fwrite(block.data(), 1, block.size(), f);
             std::fclose(f);
         },
         "locale_en.xml: locale file of 9437184 bytes is larger than 8388608 bytes", ""},
    };
    KX::Settings::Access()->Set("language", "en");
    // If a read blocks, SIGALRM's default action ends the process after 30 seconds, so a hang
    // fails the run. alarm(0) below cancels it.
    alarm(30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder + "locale_en.xml";
        // The previous case's file is removed first. mkfifo fails when the path already exists,
        // and each case must start from its own file.
        std::remove(path.c_str());
        c.make(path);
        testing::internal::CaptureStderr();
        manager.Refresh();
        const std::string err = testing::internal::GetCapturedStderr();
        const size_t at = err.find(c.message);
        EXPECT_NE(at, std::string::npos) << err;
        // A second search starting after the first match proves the message is written only once
        // per Refresh.
        EXPECT_EQ(err.find(c.message, at + 1), std::string::npos) << "reported twice: " << err;
        EXPECT_STREQ(manager.GetByName("%play").c_str(), c.play);
    }
    alarm(0);
}

// Sets (or unsets, for null) the three locale variables for one scope.
class ScopedLocaleEnvironment {
public:
    // Each of the four arguments is set, or unset when null. LANGUAGE is unset unless given.
    ScopedLocaleEnvironment(const char* all, const char* messages, const char* lang,
                            const char* language = nullptr) {
        const char* values[4] = {all, messages, lang, language};
        for (int i = 0; i < 4; ++i) {
            // The earlier value and whether it existed are saved, so the destructor can restore an
            // unset variable as unset rather than as empty.
            const char* old = std::getenv(kNames[i]);
            had[i] = old != nullptr;
            saved[i] = old ? old : "";
            if (values[i])
                setenv(kNames[i], values[i], 1);
            else
                unsetenv(kNames[i]);
        }
    }
    ~ScopedLocaleEnvironment() {
        for (int i = 0; i < 4; ++i) {
            if (had[i])
                setenv(kNames[i], saved[i].c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
    }

private:
    // The same order as the constructor's arguments.
    static constexpr const char* kNames[4] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};
    bool had[4] = {};
    std::string saved[4];
};

TEST(LocaleEnvironmentTest, LanguageCodeFromTheEnvironment) {
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        const char* expected;
    };
    // Traced cases: LC_ALL is checked before LC_MESSAGES and LANG. The territory, codeset and "@"
    // modifier are stripped, and "PT_br" becomes "pt". "C" and "POSIX" give no language.
    const Case cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", "de"},
        {"fr_FR", nullptr, "de_DE.UTF-8", "fr"},     // LC_ALL first
        {"", "es_ES@euro", "de_DE.UTF-8", "es"},     // empty counts as unset
        {nullptr, nullptr, "C.UTF-8", ""},
        {nullptr, nullptr, "POSIX", ""},
        {nullptr, nullptr, nullptr, ""},
        {nullptr, nullptr, "PT_br", "pt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ScopedLocaleEnvironment env(c.all, c.messages, c.lang);
        EXPECT_STREQ(KX::LocaleManager::LanguageFromEnvironment().c_str(), c.expected);
    }
    // LANGUAGE: its entries first, in order, then the locale's language;
    // ignored under a "C" locale.
    const struct {
        const char* lang;
        const char* language;
        const char* expected;  // the codes joined by ","
    } lists[] = {
        {"en_US.UTF-8", "fr_FR:de", "fr,de,en"},
        {"en_US.UTF-8", "", "en"},
        {"en_US.UTF-8", "::es", "es,en"},
        {"C.UTF-8", "de", ""},
        {nullptr, "de", ""},
    };
    // LANGUAGE is split at ":", and empty entries are skipped, so "::es" gives "es" before the
    // locale's "en".
    for (const auto& c : lists) {
        SCOPED_TRACE(c.expected);
        ScopedLocaleEnvironment env(nullptr, nullptr, c.lang, c.language);
        std::string joined;
        for (const KX::TString& code : KX::LocaleManager::LanguagesFromEnvironment())
            joined += (joined.empty() ? "" : ",") + std::string(code.c_str());
        EXPECT_EQ(joined, c.expected);
    }
}

TEST_F(LocaleManagerTest, FirstRunDefaultFollowsTheEnvironmentWhenAFileExists) {
    Write("locale_en.xml", "<l/>");
    Write("locale_de.xml", "<l/>");
    KX::Settings* settings = KX::Settings::Access();
    // RegisterValue on an existing "language" returns its entry, whose default is then changed by
    // the manager.
    KX::Settings_Value* value = settings->RegisterValue("language", "en");
    ASSERT_NE(value, nullptr);
    const std::string saved_default = value->default_value.c_str();
    struct LanguageCase {
        const char* lang;
        const char* language;
        const char* expected;
    };
    const LanguageCase cases[] = {
        {"de_DE.UTF-8", nullptr, "de"},
        {"fr_FR.UTF-8", nullptr, "en"},  // no file for French here
        {"C", nullptr, "en"},
        {"fr_FR.UTF-8", "fr:de:en", "de"},  // the first of the list with a file
        {"en_GB.UTF-8", "de_AT", "de"},     // the list before the locale
        {"C", "de", "en"},                  // a "C" locale ignores the list
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " / " + (c.language ? c.language : "-"));
        // Both fields are reset to "en" each round, so one case's result cannot carry into the
        // next.
        value->default_value = "en";
        value->value = "en";
        ScopedLocaleEnvironment env(nullptr, nullptr, c.lang, c.language);
        // Only languages with a locale file in the folder (here "en" and "de") can become the
        // default. Otherwise it stays "en".
        manager.SetDefaultLanguageFromEnvironment(*settings);
        EXPECT_STREQ(value->default_value.c_str(), c.expected);
        EXPECT_STREQ(settings->Get("language").c_str(), c.expected);
    }
    // The shared entry gets its previous default back for the tests that follow.
    value->default_value = saved_default.c_str();
}

}  // namespace
