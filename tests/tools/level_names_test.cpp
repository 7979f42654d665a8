// The built campaign's level names in every language: each image's
// translation belongs to that image (the English one is the name in the
// catalogue), so a reordered campaign cannot show another level's name.
#include <gtest/gtest.h>

#include <string>

#include "engine/app/app_services.h"
#include "engine/foundation/text_crypt.h"
#include "engine/locale/locale.h"
#include "engine/locale/locale_from_xml.h"
#include "game/base/game_info.h"
#include "game/rules/level_names.h"
#include "game/rules/levels.h"
#include "tests/support/locale_table.h"

namespace {

// Loads the built campaign's level catalogue with the game's data-file key in place, then checks
// each level's English title against the locale entry under its name key, and spot-checks
// translated names of chosen levels in several languages. The fixture swaps the process-wide text
// key in SetUp and restores the old one in TearDown, so later tests see their own key.
const std::string kBuiltRes = ZUBRIK_BUILT_RES;

using KXTest::LocaleTable;

class BuiltLevelNames : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the swap so TearDown can put it back, which gtest runs even when an
        // assertion in SetUp fails.
        saved_key = KX::TextCrypt::key;
        KX::TextCrypt::key = Zubrik::DataFileKey();
        levels.reset(new Zubrik::Levels(kBuiltRes));
        // The test expects exactly 30 levels, and the name cases below reach level 30.
        ASSERT_EQ(levels->LastLevel(), 30u);
    }
    void TearDown() override { KX::TextCrypt::key = saved_key; }
    // The name of level `number` in `language`.
    std::string Name(const char* language, Zubrik::u32 number) {
        KX::Locale locale;
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function returning a value;
        // a failed load is recorded and the lookup still runs.
        EXPECT_TRUE(KX::LocaleFromXML::Load(locale, (kBuiltRes + "/locale.xml").c_str(), language));
        LocaleTable table(locale);
        return Zubrik::LevelName(levels.get(), number, &table);
    }
    const char* saved_key = nullptr;
    std::unique_ptr<Zubrik::Levels> levels;
};

TEST_F(BuiltLevelNames, EnglishNamesAreTheCatalogueNames) {
    KX::Locale locale;
    ASSERT_TRUE(KX::LocaleFromXML::Load(locale, (kBuiltRes + "/locale.xml").c_str(), "en"));
    LocaleTable table(locale);
    for (Zubrik::u32 n = 1; n <= levels->LastLevel(); ++n) {
        const Zubrik::LevelInfo& info = levels->At(n);
        EXPECT_FALSE(info.title.empty()) << "level " << n;
        EXPECT_EQ(table.GetByNameDirect(info.NameKey().c_str()).c_str(), info.title) << "level " << n;
    }
}

TEST_F(BuiltLevelNames, EachLanguageNamesTheLevelsPicture) {
    const struct {
        const char* language;
        Zubrik::u32 level;
        const char* name;
    } cases[] = {
        {"en", 5, "Alien"},       {"de", 5, "Außerirdischer"}, {"fr", 7, "Baleine"},
        {"es", 7, "Ballena"},     {"en", 13, "Duck"},          {"de", 24, "Burg"},
        {"fr", 25, "Manchot"},    {"es", 27, "Diana"},         {"de", 30, "Zubrik"},
    };
    // Name reloads locale.xml for every case, so the cases may mix languages in any order.
    for (const auto& c : cases)
        EXPECT_EQ(Name(c.language, c.level), c.name) << c.language << " level " << c.level;
}

}  // namespace
