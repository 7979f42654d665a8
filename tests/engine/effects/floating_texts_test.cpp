// The floating-text pool without drawing: spawning into a full pool, text
// cutting, fading with the default template, motion and culling.
#include <gtest/gtest.h>

#include <string>

#include "engine/effects/floating_texts.h"
#include "engine/resources/resources.h"

namespace {

using KX::FloatingTexts;
using KX::Vector3D;

class FloatingTextsTest : public ::testing::Test {
protected:
    KX::Resources registry;  // empty: the pool runs without its font
};

TEST_F(FloatingTextsTest, FullPoolDropsTheOldest) {
    FloatingTexts pool(&registry, "font", 3);
    for (int i = 0; i < 5; ++i)
        pool.Spawn(std::to_string(i).c_str(), Vector3D<float>(float(i), 0, 0));
    ASSERT_EQ(pool.Count(), 3u);
    const char* expected[] = {"2", "3", "4"};
    for (KX::u32 i = 0; i < 3; ++i)
        EXPECT_STREQ(pool.At(i).text, expected[i]);
    FloatingTexts default_pool(&registry, "font", 0);
    for (int i = 0; i < 40; ++i)
        default_pool.Spawn("x", Vector3D<float>());
    EXPECT_EQ(default_pool.Count(), 32u);
}

TEST_F(FloatingTextsTest, TextsAreCutAndCopyTheTemplate) {
    FloatingTexts pool(&registry, "font", 4);
    const std::string long_text(40, 'a');
    EXPECT_EQ(std::string(pool.Spawn(long_text.c_str(), Vector3D<float>())->text), std::string(32, 'a'));
    EXPECT_STREQ(pool.Spawn(nullptr, Vector3D<float>())->text, "");
    pool.scale = 0.04f;
    pool.shadow_color = KX::Vector4D<float>(0, 0, 0, 0.5f);
    const KX::FloatingText* t = pool.Spawn("7", Vector3D<float>(1, 2, 3));
    EXPECT_FLOAT_EQ(t->scale, 0.04f);
    EXPECT_FLOAT_EQ(t->width, -1.0f);
    EXPECT_FLOAT_EQ(t->shadow_alpha, 0.5f);
    EXPECT_FLOAT_EQ(t->color_alpha, 2.0f);
    EXPECT_FLOAT_EQ(pool.At(0).scale, 1.0f);  // earlier texts keep their look
}

TEST_F(FloatingTextsTest, DefaultTemplateFadesAfterHalfItsLife) {
    FloatingTexts pool(&registry, "font", 4);
    pool.Spawn("100", Vector3D<float>(0, 0, 0));
    struct Step {
        float life;   // after the update
        float alpha;  // colour alpha after it
    };
    // Life 1.5 losing 2 per second, steps of 0.125 s: alpha = 2 x life
    // once life is below 1, opaque (> 1) until life falls below 0.5.
    const Step steps[] = {{1.25f, 2.0f}, {1.0f, 2.0f}, {0.75f, 1.5f}, {0.5f, 1.0f}, {0.25f, 0.5f}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.life);
        pool.Update(0.125f);
        ASSERT_EQ(pool.Count(), 1u);
        EXPECT_FLOAT_EQ(pool.At(0).life, s.life);
        EXPECT_FLOAT_EQ(pool.At(0).color.w, s.alpha);
    }
    EXPECT_FLOAT_EQ(pool.At(0).position.y, -300.0f * 0.625f);
    pool.Update(0.125f);
    EXPECT_EQ(pool.Count(), 0u);
}

TEST_F(FloatingTextsTest, RemovalKeepsOrderAndEqualMotion) {
    FloatingTexts pool(&registry, "font", 8);
    pool.velocity = Vector3D<float>(10, 0, 0);
    const float lives[] = {1.0f, 0.1f, 1.0f, 0.1f, 1.0f};
    for (int i = 0; i < 5; ++i) {
        pool.life = lives[i];
        pool.Spawn(std::to_string(i).c_str(), Vector3D<float>(0, float(i), 0));
    }
    pool.Update(0.1f);
    ASSERT_EQ(pool.Count(), 3u);
    const char* expected[] = {"0", "2", "4"};
    for (KX::u32 i = 0; i < 3; ++i) {
        EXPECT_STREQ(pool.At(i).text, expected[i]);
        EXPECT_FLOAT_EQ(pool.At(i).position.x, 1.0f);
    }
    pool.Move(Vector3D<float>(0, 5, 0));
    EXPECT_FLOAT_EQ(pool.At(2).position.y, 9.0f);
    pool.Render();  // no font: nothing to draw, nothing breaks
    pool.Clear();
    EXPECT_EQ(pool.Count(), 0u);
}

}  // namespace
