// Where the game's screens are read from: a layout name is looked up in the
// resource folder's "layouts" folder first, then in the resource folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/layout/layout_loader.h"
#include "engine/resources/resources.h"
#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;

TEST(LayoutLoader, LayoutPathPrefersTheLayoutsFolder) {
    KXTest::TempHome home;
    const std::string res = home.Path() + "/res/";
    fs::create_directories(res + "layouts");
    std::ofstream(res + "layouts/layout_a.xml") << "<layout/>";
    std::ofstream(res + "layout_a.xml") << "<layout/>";
    std::ofstream(res + "layout_b.xml") << "<layout/>";
    KX::Resources& registry = *KX::Resources::Access();
    registry.SetResourceFolder(res.c_str());
    const struct {
        const char* file;
        std::string expected;
    } cases[] = {
        {"layout_a.xml", res + "layouts/layout_a.xml"},  // in both: the layouts folder wins
        {"layout_b.xml", res + "layout_b.xml"},          // only at the top
        {"layout_c.xml", res + "layout_c.xml"},          // nowhere: the top-level path
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(KX::LayoutPath(c.file).c_str()), c.expected) << c.file;
    registry.SetResourceFolder(nullptr);
}

}  // namespace
