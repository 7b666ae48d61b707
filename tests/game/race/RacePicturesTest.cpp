#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "Controls/CSNode.h"
#include "engine/director/Director.h"
#include "engine/render/LabelAtlas.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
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
                for (int c = 0; c < 3; ++c)
                    most = std::max(most, std::abs(a[c] - b[c]));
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

namespace {

// The far country is drawn in pieces (its solid ground, stretches of skyline, the clouds
// apart), the guard rail as its beam over its posts. Laid on their own over a magenta card,
// at full and at half sheet density, no magenta may show through their solid parts, across
// the seams between the pieces included.
class RaceScenePieces : public PiecesOnCard {};

TEST_P(RaceScenePieces, MeetWithoutGaps) {
    startMatch(RaceGame::kMacro);
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    ASSERT_NE(scene, nullptr);
    scene->addChild(eng::LayerColor::create({255, 0, 255, 255}), 10000);
    CSNode* country = CSNode::create("race_bg_landscape.csb", "", false);
    ASSERT_NE(country, nullptr);
    scene->addChild(country, 10001);
    CSNode* rail = CSNode::create("race_rail.csb", "", false);
    ASSERT_NE(rail, nullptr);
    rail->setPositionY(1300);
    scene->addChild(rail, 10001);
    const eng::Image shot = screenshot("race_scene_pieces_" + std::to_string(GetParam()));
    ASSERT_FALSE(shot.isEmpty());
    // Solid from its foot to just under the far hill's lowest dip (178 up).
    EXPECT_EQ(magentaIn(shot, 0, 0, 1536, 178), 0);
    // The card still shows in the sky above it: the test can see a gap.
    EXPECT_GT(magentaIn(shot, 0, 500, 1536, 600), 0);
    // The guard rail's beam is whole, and stands on its six posts, 256 apart.
    EXPECT_EQ(magentaIn(shot, 0, 1300 + 52, 1536, 1300 + 98), 0);
    for (int post = 0; post < 6; ++post) {
        SCOPED_TRACE(post);
        const float middle = 56 + 256 * static_cast<float>(post);
        EXPECT_EQ(magentaIn(shot, middle - 6, 1300 + 4, middle + 6, 1300 + 44), 0);
        EXPECT_GT(magentaIn(shot, middle + 40, 1300 + 4, middle + 80, 1300 + 44), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Densities, RaceScenePieces, ::testing::Values(1536, 768),
                         [](const ::testing::TestParamInfo<int>& size) {
                             return "Wide" + std::to_string(size.param);
                         });

}  // namespace
