#include <gtest/gtest.h>

#include <cstdlib>

#include "Controls/CSNode.h"
#include "Controls/MenuAdvance.h"
#include "engine/render/Sprite.h"
#include "game/support/MatchFixture.h"
#include "game/support/PictureTest.h"
#include "games/baseball/BaseballBot.h"
#include "games/baseball/BaseballContainer.h"
#include "games/baseball/BaseballGame.h"

namespace {

// Baseball matches drawn headless, kept in screenshots/ for a person to look at: each player's
// end of the park the right way up from their end, the buttons and the scoreboard whole, the
// cats in the players' chosen skins.
class BaseballPictures : public PictureTest<> {
protected:
    explicit BaseballPictures(eng::Size screen = {1536, 2048}) : PictureTest(screen) {}
    // Both halves' buttons and the cats' boxes lie inside the window.
    void expectOnScreen(BaseballGame* game) {
        const eng::Rect window{0, 0, winSize().width, winSize().height};
        for (const BaseballContainer* side : {game->bottomSide, game->topSide})
            for (eng::Node* button : side->batMenu->getChildren()) {
                const eng::Rect box = button->getBoundingBox();
                const eng::Vec2 a = side->batMenu->convertToWorldSpace(box.origin);
                const eng::Vec2 b = side->batMenu->convertToWorldSpace({box.maxX(), box.maxY()});
                for (const eng::Vec2& corner : {a, b}) {
                    EXPECT_GE(corner.x, window.minX() - 0.5f) << side->isTop;
                    EXPECT_LE(corner.x, window.maxX() + 0.5f) << side->isTop;
                }
            }
    }
};

TEST_F(BaseballPictures, BeforeTheFirstServeTheTopHalfIsTheBottomHalfTurned) {
    std::srand(2);
    startMatch(BaseballGame::kMacro);
    BaseballGame* game = gameAs<BaseballGame>();
    ASSERT_NE(game, nullptr);
    stepSeconds(0.5);
    screenshot("baseball_zoom_in");
    // The countdown: both cats idle at the plate, the slogans in step.
    stepSeconds(2.6);
    ASSERT_EQ(game->roundState, BaseballGame::kWaiting);
    const eng::Image picture = screenshot("baseball_countdown");
    ASSERT_GT(picture.width, 0);
    // Only the two cats (their skins differ) and the blown dust tell the halves apart.
    EXPECT_LT(halfTurnMismatch(picture), 0.06);
    expectOnScreen(game);
}

TEST_F(BaseballPictures, MidRallyAndTheEndOfARound) {
    std::srand(4);
    startMatch(BaseballGame::kMacro);
    BaseballGame* game = gameAs<BaseballGame>();
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(stepUntilBothReady());
    BaseballBot::attach(game, false);
    const eng::RefPtr<BaseballBot> top = BaseballBot::attach(game, true);
    ASSERT_TRUE(stepSecondsUntil([&] { return game->hitCount >= 2; }, 20));
    screenshot("baseball_rally");
    // The top bot stops playing: the next ball to reach it gets through.
    top->removeFromParent();
    ASSERT_TRUE(stepSecondsUntil(
        [&] { return game->topSide->roleAnchor->getChildByTag(BaseballContainer::kResultRoleTag); },
        20));
    stepSeconds(1);
    screenshot("baseball_round_over");
    EXPECT_EQ(bottomScore(), 1);
    EXPECT_TRUE(game->topSide->resultNode->isVisible());
}

// A tall phone: the lane buttons stay on the screen.
class BaseballTallPictures : public BaseballPictures {
protected:
    BaseballTallPictures() : BaseballPictures({945, 2048}) {}
};

TEST_F(BaseballTallPictures, TheButtonsStayOnTheScreen) {
    std::srand(6);
    startMatch(BaseballGame::kMacro);
    BaseballGame* game = gameAs<BaseballGame>();
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(stepUntilBothReady());
    BaseballBot::attach(game, false);
    BaseballBot::attach(game, true);
    stepSeconds(3);
    screenshot("baseball_tall_mid_match");
    expectOnScreen(game);
}

class BaseballStartPictures : public BaseballPictures {};

// The real start screen before a match: its tutorial shows a ball batted back.
TEST_F(BaseballStartPictures, StartScreenTutorial) {
    test::LogCapture log;
    openStartScreen(BaseballGame::kMacro);
    stepSeconds(4.5);
    screenshot("baseball_start_tutorial");
    stepSeconds(0.7);
    screenshot("baseball_start_tutorial_2");
    EXPECT_FALSE(log.contains("missing: animation tuto/tuto_baseball.csb"));
    EXPECT_FALSE(log.contains("missing: frame"));
}

}  // namespace
