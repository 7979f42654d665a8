// The umbrella headers compile on their own, together, and the game's
// identity puts the player's files where the documentation says.
#include "engine/kx.h"
#include "game/zubrik.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/temp_home.h"

namespace {

// With the game's identity, settings.dat lives in
// $ZUBRIK_HOME/Kxsoft/Zubrik/ (README, docs). The test programs run under
// that identity already (tests/support/identity), so setting it changes
// nothing for the other cases.
TEST(UmbrellaHeaders, TheGameIdentityPlacesUserFilesUnderItsHomeVariable) {
    KX::PathBuilder* paths = KX::PathBuilder::Access();
    KXTest::TempHome home;
    paths->SetApplicationIdentity(Zubrik::GameIdentity());
    const std::string settings = paths->BuildCPath("settings.dat", KX::PathID::UserData).c_str();
    const std::string title = paths->ApplicationName().c_str();

    EXPECT_EQ(settings, home.Path() + "/Kxsoft/Zubrik/settings.dat");
    EXPECT_EQ(title, Zubrik::ApplicationName()) << "the window title is the game's name";
    EXPECT_GT(std::strlen(Zubrik::ApplicationVersion()), 0u);
    static_assert(KX::HashOf("layout") == 0x14B2048Fu, "engine hash usable at compile time");
}

}  // namespace
