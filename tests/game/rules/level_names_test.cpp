// The names players read for the levels: translation first, then the
// catalogue's name.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/app/app_services.h"
#include "game/rules/level_names.h"
#include "game/rules/levels.h"
#include "tests/game/match/match_fixture.h"
#include "tests/support/temp_home.h"

namespace {

using Zubrik::LevelInfo;
using Zubrik::LevelName;

// Tests how a level's shown name is chosen. LevelInfo::NameKey builds a translation key from the
// level's image name, and LevelName looks that key up through a LocaleService. LevelName falls
// back to the catalogue title when the lookup yields an empty text, when there is no locale, or
// when the level came from a pack. TableLocale is a map-backed locale used only by these tests.
// The second test reaches LevelName through a Levels catalogue by index, including the placeholder
// at 0 and an index past the end.
class TableLocale : public KX::LocaleService {
public:
    void Refresh() override {}
    // Both lookups read the same table, so the tests pass whichever of the two LevelName calls.
    const KX::TString& GetByName(const char* text) override { return GetByNameDirect(text); }
    const KX::TString& GetByNameDirect(const char* name) override {
        // A key missing from the table yields an empty string, which is what makes the
        // untranslated cases fall back to the title.
        const auto it = texts.find(name);
        // The text is copied into scratch so the returned reference stays valid after this call;
        // the next lookup overwrites it.
        scratch = it == texts.end() ? "" : it->second.c_str();
        return scratch;
    }
    std::map<std::string, std::string> texts;
    KX::TString scratch;
};

TEST(LevelNames, TheTranslationWinsOverTheCatalogueName) {
    TableLocale locale;
    // Only lvl_05 is translated, so lvl_06 exercises the fallback with the same locale.
    locale.texts["levelname_lvl_05"] = "Außerirdischer";
    const struct {
        const char* image;
        const char* title;
        KX::LocaleService* locale;
        bool from_pack;
        const char* key;
        const char* name;
    } cases[] = {
        {"lvl_05", "Alien", &locale, false, "levelname_lvl_05", "Außerirdischer"},
        {"lvl_06", "Ghost", &locale, false, "levelname_lvl_06", "Ghost"},  // no translation
        {"lvl_05", "Alien", nullptr, false, "levelname_lvl_05", "Alien"},  // no locale
        {"lvl_06", "", &locale, false, "levelname_lvl_06", ""},             // neither
        // A pack's level keeps its own name, whatever its image is called.
        {"lvl_05", "Pond", &locale, true, "", "Pond"},
    };
    for (const auto& c : cases) {
        // The key comes from the image name, not the number: "lvl_05" gives "levelname_lvl_05".
        LevelInfo info(c.image, 5);
        info.title = c.title;
        info.from_pack = c.from_pack;
        EXPECT_EQ(info.NameKey(), c.key) << c.image;
        EXPECT_EQ(LevelName(info, c.locale), c.name) << c.image << " " << c.title;
    }
    // An entry whose image name was refused has no key to translate.
    LevelInfo refused("", 3);
    // Clearing file_name makes this entry look like one whose image name the catalogue refused.
    refused.file_name.clear();
    refused.title = "Boat";
    EXPECT_EQ(refused.NameKey(), "");
    EXPECT_EQ(LevelName(refused, &locale), "Boat");
}

TEST(LevelNames, OnlyPlayableEntriesOfTheCatalogueHaveNames) {
    KXTest::TempHome folder;
    // Two one-row images give a catalogue with levels 1 and 2 behind the placeholder at index 0.
    ZubrikTest::WriteCatalogue(folder.Path(), {ZubrikTest::LevelPixels({"A"}), ZubrikTest::LevelPixels({"B"})});
    Zubrik::Levels levels(folder.Path());
    ASSERT_EQ(levels.LastLevel(), 2u);
    levels.levels[1]->title = "First";
    levels.levels[2]->title = "Second";
    TableLocale locale;
    // The key matches the catalogue's second image file, so only level 2 is translated and level 1
    // keeps its title.
    locale.texts["levelname_lvl2"] = "Zweites";
    EXPECT_EQ(LevelName(&levels, 0, &locale), "") << "the placeholder";
    EXPECT_EQ(LevelName(&levels, 1, &locale), "First");
    EXPECT_EQ(LevelName(&levels, 2, &locale), "Zweites");
    EXPECT_EQ(LevelName(&levels, 3, &locale), "") << "past the last level";
    // A null catalogue gives an empty name for any index.
    EXPECT_EQ(LevelName(nullptr, 1, &locale), "");
}

}  // namespace
