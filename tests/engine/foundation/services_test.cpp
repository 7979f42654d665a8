/*
 * Checks that the screen-saver flag starts enabled and that an installed hook hears each change,
 * with the last value and the call count kept in file-scope variables.
 */
#include "engine/foundation/services.h"

#include <gtest/gtest.h>

namespace {

bool last_hook_value = false;
int hook_calls = 0;
void RecordHook(bool enabled) {
    last_hook_value = enabled;
    ++hook_calls;
}

TEST(ScreenSaver, FlagStartsOnAndHookHearsChanges) {
    EXPECT_TRUE(KX::IsScreenSaverEnabled());
    KX::SetScreenSaverHook(RecordHook);
    KX::EnableScreenSaver(false);
    EXPECT_FALSE(KX::IsScreenSaverEnabled());
    EXPECT_EQ(hook_calls, 1);
    EXPECT_FALSE(last_hook_value);
    KX::EnableScreenSaver(true);
    EXPECT_TRUE(KX::IsScreenSaverEnabled());
    EXPECT_EQ(hook_calls, 2);
    EXPECT_TRUE(last_hook_value);
    // Once the hook is cleared, a further enable leaves the count at two, so a null hook means no
    // notification.
    KX::SetScreenSaverHook(nullptr);
    KX::EnableScreenSaver(true);
    EXPECT_EQ(hook_calls, 2);
}

}  // namespace
