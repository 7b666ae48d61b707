// Whole matches played by the bots, from the start screen to the end screen, through the
// real screens and the same touch path as a finger.
#include <gtest/gtest.h>

#include "core/Autoplay.h"
#include "core/ScreenFactory.h"
#include "game/support/MatchFixture.h"
#include "games/hockey/HockeyGame.h"
#include "games/mole/MoleContainer.h"
#include "games/mole/MoleGame.h"
#include "match/EndLayer.h"
#include "persistence/ValueSystem.h"

namespace {

constexpr int kHockey = HockeyGame::kMacro;
constexpr int kMole = MoleGame::kMacro;

struct Case {
    const char* name;
    int macro;
    int aiLevel;
    int winScore;  // the score that ends the match
};

class AutoplayMatch : public MatchTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        screens::resetBuilders();  // the real start and end screens and games
        autoplay::enable();
    }
    void TearDown() override {
        autoplay::disable();
        MatchTest::TearDown();
    }
    bool onEndScreen() const {
        eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
        if (!scene) return false;
        for (eng::Node* child : scene->getChildren())
            if (dynamic_cast<EndLayer*>(child)) return true;
        return false;
    }
};

TEST_P(AutoplayMatch, BotsPlayFromTheStartScreenToTheEndScreen) {
    const Case& c = GetParam();
    global().singleMode = c.aiLevel >= 0;  // as the intro's buttons (or --game) leave it
    global().startGame(c.macro, c.aiLevel, false);
    ASSERT_TRUE(stepSecondsUntil([&] { return onEndScreen(); }, 600)) << c.name;

    const int top = topScore(), bottom = bottomScore();
    EXPECT_NE(top, bottom) << "a drawn match replays instead";
    EXPECT_EQ(std::max(top, bottom), c.winScore) << c.name;
    if (c.aiLevel < 0) {
        ASSERT_EQ(global().matchHistory.size(), 1u) << "one record per two-player match";
        EXPECT_EQ(global().matchHistory[0].topScore, top);
        EXPECT_EQ(global().matchHistory[0].bottomScore, bottom);
    } else {
        EXPECT_TRUE(global().matchHistory.empty());
        const size_t cup = static_cast<size_t>(1 + 16 * c.aiLevel + c.macro);
        EXPECT_EQ(ValueSystem::GetInstance()->progressData[cup] != 0, bottom > top)
            << "the cup is won exactly when player 1 beats the computer";
    }

    // The whole way, the end screen's own opening included, finds every file it asks for.
    stepSeconds(4);
    std::string missing;
    for (const std::string& entry : eng::MissingAssets::entries())
        missing += entry + "; ";
    EXPECT_EQ(eng::MissingAssets::count(), 0u) << missing;
}

INSTANTIATE_TEST_SUITE_P(
    Games, AutoplayMatch,
    ::testing::Values(Case{"mole_two_players", kMole, -1, MoleGame::kWinScore},
                      Case{"hockey_two_players", kHockey, -1, HockeyGame::kLastScoreBeforeWin + 1},
                      Case{"hockey_ai_0", kHockey, 0, HockeyGame::kLastScoreBeforeWin + 1},
                      Case{"hockey_ai_1", kHockey, 1, HockeyGame::kLastScoreBeforeWin + 1},
                      Case{"hockey_ai_2", kHockey, 2, HockeyGame::kLastScoreBeforeWin + 1}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace

namespace {

// The bots keep their taps off the pause buttons (a paused match would wait for ever), and
// off nothing else a player aims at.
class AutoplayKeepOff : public MatchTest {};

TEST_F(AutoplayKeepOff, TapsOnOrNearAPauseButtonAreHeldBackAndAimedTapsAreNot) {
    startMatch(kMole);
    MoleGame* mole = gameAs<MoleGame>();
    ASSERT_NE(mole, nullptr);
    ASSERT_TRUE(stepUntilBothReady());
    const eng::Node* menu = mole->getChildByTag(BaseGame::kPauseMenuTag);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->getChildren().size(), 2u);
    for (const eng::Node* button : menu->getChildren()) {
        const eng::Vec2 at = menu->convertToWorldSpace(button->getPosition());
        EXPECT_TRUE(autoplay::isOnPauseButton(mole, at));
        const float reach = button->getBoundingBox().size.width / 2 + 40;
        EXPECT_TRUE(autoplay::isOnPauseButton(mole, at + eng::Vec2{reach, 0}));
    }
    for (const MoleContainer* side : {mole->bottomSide, mole->topSide})
        for (int hole = 0; hole < MoleGame::kHoleCount; ++hole)
            EXPECT_FALSE(autoplay::isOnPauseButton(mole, side->getFigureCentreInWindow(hole)))
                << hole;
    EXPECT_FALSE(autoplay::isOnPauseButton(nullptr, {0, 0}));
}

}  // namespace
