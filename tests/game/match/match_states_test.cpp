// The match panels' jingle cross-fade: how loud the match's song and the
// panel's jingle play as the panel fades in and out.
#include <gtest/gtest.h>

#include "game/match/match_states.h"

namespace {

TEST(JingleCrossFade, TheJingleFollowsThePanelAndTheSongMakesRoom) {
    struct Case {
        float fade;
        float song;
        float jingle;
    } kCases[] = {
        {0.0f, 1.0f, 0.0f},    // panel hidden: the song alone
        {0.25f, 0.75f, 0.25f},
        {0.5f, 0.5f, 0.5f},
        {1.0f, 0.0f, 1.0f},    // panel shown: the jingle alone
        {-0.5f, 1.0f, 0.0f},   // below 0 counts as 0
        {1.5f, 0.0f, 1.0f},    // above 1 as 1
    };
    for (const Case& c : kCases) {
        const Zubrik::SongVolumes v = Zubrik::CrossFadeVolumes(c.fade);
        EXPECT_FLOAT_EQ(v.song, c.song) << c.fade;
        EXPECT_FLOAT_EQ(v.jingle, c.jingle) << c.fade;
    }
}

}  // namespace
