#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "Controls/CSNode.h"
#include "engine/render/LabelAtlas.h"
#include "game/support/MatchFixture.h"
#include "game/support/PictureTest.h"
#include "games/race/RaceBot.h"
#include "games/race/RaceContainer.h"
#include "games/race/RaceGame.h"

namespace {

// Race matches drawn headless, kept in screenshots/ for a person to look at: each player's road
// the right way up from their end, the same cars on both, the scores legible, the cats in the
// players' chosen skins.
class RacePictures : public PictureTest<> {
protected:
    // Compares the right part of the bottom half (away from the cats, which differ by skin)
    // with the same part of the top half turned by 180 degrees: how many points differ
    // noticeably, as a share.
    static float turnedDifference(const eng::Image& image, float fromShare) {
        const int w = image.width, h = image.height;
        int differ = 0, all = 0;
        for (int row = h / 2 + 4; row < h; row += 3)
            for (int col = static_cast<int>(w * fromShare); col < w; col += 3, ++all) {
                const uint8_t* a = &image.pixels[static_cast<size_t>((row * w + col) * 4)];
                const uint8_t* b =
                    &image.pixels[static_cast<size_t>(((h - 1 - row) * w + (w - 1 - col)) * 4)];
                int most = 0;
                for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(a[c] - b[c]));
                differ += most > 40 ? 1 : 0;
            }
        return static_cast<float>(differ) / static_cast<float>(all);
    }
};

TEST_F(RacePictures, BothRoadsAreTheSameRoadTurnedForTheFarPlayer) {
    std::srand(2);
    startMatch(RaceGame::kMacro);
    RaceGame* race = gameAs<RaceGame>();
    ASSERT_NE(race, nullptr);
    stepSeconds(0.6);
    screenshot("race_zoom_in");
    ASSERT_TRUE(stepUntilBothReady());
    stepSeconds(0.7);  // the first cars are on the road, nobody has scored
    ASSERT_FALSE(race->cars.empty());
    const eng::Image picture = screenshot("race_first_cars");
    ASSERT_GT(picture.width, 0);
    EXPECT_LT(turnedDifference(picture, 0.42f), 0.01f);
    // ... and the cats are not the same cat.
    EXPECT_GT(turnedDifference(picture, 0.0f), turnedDifference(picture, 0.42f));
}

TEST_F(RacePictures, MidMatchAndACrash) {
    std::srand(4);
    startMatch(RaceGame::kMacro);
    RaceGame* race = gameAs<RaceGame>();
    ASSERT_NE(race, nullptr);
    ASSERT_TRUE(stepUntilBothReady());
    RaceBot::attach(race, false);
    const eng::RefPtr<RaceBot> top = RaceBot::attach(race, true);
    stepSeconds(5);
    screenshot("race_mid_match");
    ASSERT_EQ(race->roundState, RaceGame::kPlaying);
    // The top bot gives up; its board is flung off and its road comes to a stop.
    top->removeFromParent();
    ASSERT_TRUE(stepSecondsUntil([&] { return race->topSide->crashed; }, 10));
    stepSeconds(0.5);
    screenshot("race_crash");
    EXPECT_EQ(race->topSide->role->getFileName(), "roles/anim_lost.csb");
}

// A tall phone: the board, the score and the cars stay on the screen.
class RaceTallPictures : public PictureTest<> {
protected:
    RaceTallPictures() : PictureTest({945, 2048}) {}
};

TEST_F(RaceTallPictures, TheBoardAndTheScoreStayOnTheScreen) {
    std::srand(6);
    startMatch(RaceGame::kMacro);
    RaceGame* race = gameAs<RaceGame>();
    ASSERT_NE(race, nullptr);
    ASSERT_TRUE(stepUntilBothReady());
    RaceBot::attach(race, false);
    RaceBot::attach(race, true);
    stepSeconds(3);
    screenshot("race_tall_mid_match");
    for (const RaceContainer* side : {race->bottomSide, race->topSide}) {
        EXPECT_GT(side->board->getPositionX() - 170 * RaceContainer::kBoardScale, 0);
        EXPECT_LT(side->scoreLabel->getPositionX(), winSize().width);
    }
}

}  // namespace

namespace {

class RaceStartPictures : public PictureTest<> {};

// The real start screen before a race: its tutorial shows the board dodging a car.
TEST_F(RaceStartPictures, StartScreenTutorial) {
    test::LogCapture log;
    openStartScreen(RaceGame::kMacro);
    stepSeconds(4.5);
    screenshot("race_start_tutorial");
    stepSeconds(0.7);
    screenshot("race_start_tutorial_2");
    EXPECT_FALSE(log.contains("missing: animation tuto/tuto_race.csb"));
    EXPECT_FALSE(log.contains("missing: frame race_"));
}

}  // namespace
