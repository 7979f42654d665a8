// The focus highlight of every screen: a button that names another item as
// its focus highlight draws it right after itself, so its label (drawn
// after the button) stays readable on the highlighted button.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/foundation/hash.h"
#include "engine/layout/layout.h"
#include "engine/layout/layout_animation.h"
#include "engine/layout/layout_from_xml.h"

namespace {

TEST(LayoutFocus, HighlightsAreDrawnRightAfterTheirButtons) {
    int buttons = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(ZUBRIK_BUILT_RES) + "/layouts")) {
        const std::string file = entry.path().filename().string();
        if (entry.path().extension() != ".xml")
            continue;
        KX::Layout layout;
        KX::LayoutFromXML reader;
        if (!reader.Load(&layout, entry.path().string().c_str(), true))
            continue;  // the screens' own tests report files that do not load
        for (KX::Layout_Animation* animation : layout.animations)
            for (KX::Layout_AnimationItem* item : animation->items) {
                if (!item->focus_highlight || item->focus_highlight == item->name ||
                    !animation->GetAnimationItemByNameHash(item->focus_highlight))
                    continue;
                ++buttons;
                EXPECT_TRUE(item->Has(KX::StateFlag_HighlightAfter))
                    << file << ": an item draws its focus highlight over everything after it";
            }
    }
    EXPECT_GT(buttons, 10);
}

}  // namespace
