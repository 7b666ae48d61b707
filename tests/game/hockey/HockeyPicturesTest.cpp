#include <gtest/gtest.h>

#include "game/support/MatchFixture.h"
#include "game/support/PictureTest.h"
#include "games/hockey/HockeyBot.h"
#include "games/hockey/HockeyContainer.h"
#include "games/hockey/HockeyGame.h"

namespace {

// A hockey match drawn headless mid-play, kept in screenshots/ for a person to look at: each
// player's end of the rink the right way up, the goal lights legible, the cats in the
// players' chosen skins riding their saucers.
class HockeyPictures : public PictureTest<> {};

TEST_F(HockeyPictures, MidMatchWithBothSaucersAndTheBall) {
    test::LogCapture log;
    startMatch(HockeyGame::kMacro);
    HockeyGame* hockey = gameAs<HockeyGame>();
    ASSERT_NE(hockey, nullptr);
    stepSeconds(1.5);
    screenshot("hockey_saucers_fly_in");
    ASSERT_TRUE(stepUntilBothReady());
    HockeyBot::attach(hockey, false);
    HockeyBot::attach(hockey, true);
    // A few real goals, so the lights show the score, then a moment of the next rally.
    ASSERT_TRUE(stepSecondsUntil([this] { return topScore() + bottomScore() >= 3; }, 120));
    ASSERT_TRUE(stepSecondsUntil(
        [hockey] {
            return hockey->roundState == HockeyGame::kPlaying && hockey->ballVelocity.y != 0;
        },
        5));
    stepSeconds(0.4);
    const eng::Image picture = screenshot("hockey_mid_match");
    ASSERT_GT(picture.width, 0);
    EXPECT_EQ(hockey->roundState, HockeyGame::kPlaying);
    EXPECT_FALSE(log.contains("missing:"));
}

// Against the computer at its top level: the top saucer carries the computer's own skin.
TEST_F(HockeyPictures, AgainstTheComputerAtLevelTwo) {
    test::LogCapture log;
    startMatch(HockeyGame::kMacro, 2);
    HockeyGame* hockey = gameAs<HockeyGame>();
    ASSERT_NE(hockey, nullptr);
    ASSERT_TRUE(stepUntilBothReady());
    HockeyBot::attach(hockey, false);
    stepSeconds(3);
    ASSERT_GT(screenshot("hockey_vs_computer_2").width, 0);
    EXPECT_TRUE(hockey->topSide->isAI);
    EXPECT_FALSE(log.contains("missing:"));
}

// The real start screen before a hockey match: its tutorial shows a paw sliding the handle
// and the saucer batting the ball back, drawn from the hockey sheet the start screen loads.
TEST_F(HockeyPictures, StartScreenTutorial) {
    test::LogCapture log;
    openStartScreen(HockeyGame::kMacro);
    stepSeconds(4.2);
    screenshot("hockey_start_tutorial");
    stepSeconds(0.5);
    screenshot("hockey_start_tutorial_2");
    EXPECT_FALSE(log.contains("missing: animation tuto/tuto_hockey.csb"));
    EXPECT_FALSE(log.contains("missing: frame hockey_"));
}

}  // namespace
