// The umbrella headers compile on their own, together, and name the game.
#include "engine/kx.h"
#include "game/zubrik.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(UmbrellaHeaders, GameIdentity) {
    EXPECT_STREQ(Zubrik::GameIdentity().application_name, Zubrik::ApplicationName());
    EXPECT_STREQ(Zubrik::GameIdentity().application_name, "Zubrik");
    EXPECT_STREQ(Zubrik::GameIdentity().company_name, "Kxsoft");
    EXPECT_STREQ(Zubrik::GameIdentity().home_variable, "ZUBRIK_HOME");
    EXPECT_GT(std::strlen(Zubrik::ApplicationVersion()), 0u);
    static_assert(KX::HashOf("layout") == 0x14B2048Fu, "engine hash usable at compile time");
}

}  // namespace
