/*
 * Checks CountText. Each %u or %d takes the next number, and %% becomes one percent sign. Any
 * other percent sequence is copied as written, a placeholder past the last number becomes nothing,
 * and extra numbers are ignored. A null format gives an empty string.
 */
#include "game/screens/count_text.h"

#include <gtest/gtest.h>

namespace {

TEST(CountText, FillsNumbersAndLeavesEveryOtherPercentAlone) {
    const struct {
        const char* format;
        std::initializer_list<Zubrik::u32> numbers;
        const char* text;
    } cases[] = {
        {"%u of %u unlocked", {12, 54}, "12 of 54 unlocked"},
        {"%u sur %u débloqués", {0, 54}, "0 sur 54 débloqués"},
        {"Level %d", {7}, "Level 7"},
        {"100%% %u", {3}, "100% 3"},
        {"%s %n %x %", {1}, "%s %n %x %"},  // never handed to printf
        {"%u and %u", {5}, "5 and "},
        {"no numbers", {1, 2}, "no numbers"},
        {"", {}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Zubrik::CountText(c.format, c.numbers), c.text) << c.format;
    EXPECT_EQ(Zubrik::CountText(nullptr, {1}), "");
}

}  // namespace
