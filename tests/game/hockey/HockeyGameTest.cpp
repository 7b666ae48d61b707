#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Controls/CSNode.h"
#include "engine/render/Sprite.h"
#include "game/support/MatchFixture.h"
#include "games/hockey/HockeyBot.h"
#include "games/hockey/HockeyContainer.h"
#include "games/hockey/HockeyGame.h"
#include "match/PauseLayer.h"
#include "menus/IngameLayer.h"

namespace {

constexpr int kHockeyMacro = HockeyGame::kMacro;

class HockeyMatch : public MatchTest {
protected:
    // From the menu to the go moment of both sides, with the first ball at the centre.
    HockeyGame* playing(int aiLevel = -1) {
        startMatch(kHockeyMacro, aiLevel);
        HockeyGame* hockey = gameAs<HockeyGame>();
        if (!hockey || !stepUntilBothReady()) return nullptr;
        step();
        return hockey;
    }
    // The ball at a window point with a velocity, in play.
    static void putBall(HockeyGame* hockey, eng::Vec2 at, eng::Vec2 velocity) {
        hockey->ball->setLastFrameCallFunc({});
        hockey->ballPosition = at;
        hockey->ballVelocity = velocity;
        hockey->roundState = HockeyGame::kPlaying;
    }
    static float saucerX(const HockeyContainer* side) { return side->saucer->getPositionX(); }
    // A window point in the middle of a side's own half.
    eng::Vec2 inHalf(bool isTop) const { return toWindow(isTop, {768, 300}); }
};

TEST_F(HockeyMatch, BuildsBothEndsWithTheirSaucersCatsAndHandles) {
    startMatch(kHockeyMacro);
    HockeyGame* hockey = gameAs<HockeyGame>();
    ASSERT_NE(hockey, nullptr);
    for (const HockeyContainer* side : {hockey->bottomSide, hockey->topSide}) {
        ASSERT_NE(side->role, nullptr);
        EXPECT_EQ(side->role->getParent(), side->saucer);
        EXPECT_EQ(side->role->roleSide, side->isTop ? 1 : 0);
        EXPECT_EQ(side->holder->getColor(), (eng::Color3B{180, 180, 180}));
        EXPECT_EQ(side->startDelay, HockeyContainer::kEntranceSeconds);
        EXPECT_FALSE(side->isAI);
    }
    EXPECT_EQ(hockey->fieldRect, eng::Rect(768 - 430, 1024 - 580, 860, 1160));
    EXPECT_FALSE(hockey->ball->isVisible());
    ASSERT_TRUE(stepUntilBothReady());
    EXPECT_EQ(hockey->bottomSide->holder->getColor(), eng::Color3B::white());
    // Both saucers end where the board put them, mirrored on the screen.
    const eng::Vec2 bottom = hockey->bottomSide->getRoleCollideWorldPos();
    const eng::Vec2 top = hockey->topSide->getRoleCollideWorldPos();
    EXPECT_NEAR(bottom.x + top.x, 1536, 0.5);
    EXPECT_NEAR(bottom.y + top.y, 2048, 0.5);
    EXPECT_LT(bottom.y, 1024);
}

TEST_F(HockeyMatch, TheServeComesAfterTheBallsEntranceAndGoesDownWhenTheTopSideLeads) {
    HockeyGame* hockey = playing();
    ASSERT_NE(hockey, nullptr);
    EXPECT_EQ(hockey->roundState, HockeyGame::kPlaying);
    EXPECT_TRUE(hockey->ball->isVisible());
    EXPECT_EQ(hockey->ballVelocity, eng::Vec2(0, 0));
    ASSERT_TRUE(stepSecondsUntil([&] { return hockey->ballVelocity.y != 0; }, 2));
    EXPECT_EQ(std::abs(hockey->ballVelocity.y), HockeyGame::kServeSpeed);
    EXPECT_LE(std::abs(hockey->ballVelocity.x), HockeyGame::kServeSpread);

    for (unsigned seed = 1; seed <= 8; ++seed) {
        std::srand(seed);
        setScores(2, 1);
        hockey->startRound();
        ASSERT_TRUE(stepSecondsUntil([&] { return hockey->ballVelocity.y != 0; }, 2));
        EXPECT_EQ(hockey->ballVelocity.y, -HockeyGame::kServeSpeed) << seed;
    }
}

// One hit per frame, whatever it touched: a 2 % speed-up, capped per component at 2600.
TEST_F(HockeyMatch, EachHitSpeedsTheBallUpOnceAndTheSpeedIsCapped) {
    HockeyGame* hockey = playing();
    ASSERT_NE(hockey, nullptr);
    const eng::Rect field = hockey->fieldRect;
    struct Case {
        const char* what;
        eng::Vec2 velocity;
        eng::Vec2 expected;
    };
    const Case cases[] = {
        {"left wall", {-500, 300}, {510, 306}},
        {"at the cap", {-2600, 2600}, {2600, 2600}},
        {"near the cap", {-2580, -100}, {2600, -102}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        putBall(hockey, {field.minX() + 90, 1024}, c.velocity);
        step();
        EXPECT_NEAR(hockey->ballVelocity.x, c.expected.x, 0.5);
        EXPECT_NEAR(hockey->ballVelocity.y, c.expected.y, 0.5);
    }
    // The wall and a saucer in the same frame still count as one hit.
    const eng::Vec2 centre = hockey->bottomSide->getRoleCollideWorldPos();
    hockey->bottomSide->moveHoldAndRole({-1000, 0});
    const eng::Vec2 corner = hockey->bottomSide->getRoleCollideWorldPos();
    ASSERT_LT(corner.x, centre.x);
    putBall(hockey, {field.minX() + 90, corner.y + 100}, {-1000, -1000});
    step();
    const eng::Vec2 ball = hockey->ballPosition;
    const eng::Vec2 away = (ball - corner).normalized();
    const float speed = std::sqrt(2.f) * 1000 * HockeyGame::kSpeedUpPerHit;
    EXPECT_NEAR(hockey->ballVelocity.x, away.x * speed, 1);
    EXPECT_NEAR(hockey->ballVelocity.y, away.y * speed, 1);
}

TEST_F(HockeyMatch, ASaucerSendsTheBallAwayFromItsCentreAtTheSameSpeed) {
    HockeyGame* hockey = playing();
    ASSERT_NE(hockey, nullptr);
    const eng::Vec2 centre = hockey->topSide->getRoleCollideWorldPos();
    putBall(hockey, centre + eng::Vec2{60, -120}, {0, 800});
    step();
    EXPECT_LT(hockey->ballVelocity.y, 0);
    EXPECT_GT(hockey->ballVelocity.x, 0);
    EXPECT_NEAR(hockey->ballVelocity.length(), 800 * HockeyGame::kSpeedUpPerHit, 1);
    // Still in range on the next frame: hit again, re-aimed and a little faster again.
    hockey->ballPosition = centre + eng::Vec2{-60, -120};
    step();
    EXPECT_LT(hockey->ballVelocity.x, 0);
    EXPECT_NEAR(hockey->ballVelocity.length(),
                800 * HockeyGame::kSpeedUpPerHit * HockeyGame::kSpeedUpPerHit, 1);
}

// A goal lights one more lamp, counts 2 s later and serves again; past 4 the match ends.
TEST_F(HockeyMatch, GoalsCountTwoSecondsLaterAndTheFifthEndsTheMatchOnce) {
    HockeyGame* hockey = playing();
    ASSERT_NE(hockey, nullptr);
    const eng::Rect field = hockey->fieldRect;
    setScores(4, 3);
    putBall(hockey, {768, field.minY() - 100}, {0, -1000});
    step();
    EXPECT_EQ(hockey->roundState, HockeyGame::kScored);
    EXPECT_EQ(topScore(), 4);
    stepSeconds(2.1);
    EXPECT_EQ(topScore(), 5);
    EXPECT_EQ(bottomScore(), 3);
    // No sixth serve: the ball stays where it went out, and the game set comes once.
    const eng::Vec2 out = hockey->ballPosition;
    stepSeconds(1);
    EXPECT_EQ(hockey->ballPosition, out);
    EXPECT_EQ(hockey->roundState, HockeyGame::kScored);
    EXPECT_NE(hockey->bottomFg->getChildByTag(BaseGame::kShadeTag), nullptr);
    EXPECT_TRUE(stepSecondsUntil([this] { return timesOpened("end screen") == 1; }, 4));
    EXPECT_EQ(topScore(), 5);
}

TEST_F(HockeyMatch, AGoalAtTheTopEndScoresForTheBottomSideAndLightsItsLamp) {
    HockeyGame* hockey = playing();
    ASSERT_NE(hockey, nullptr);
    eng::Node* lights = hockey->bottomSide->board->getRootNode()->getChildByTag(200);
    ASSERT_NE(lights, nullptr);
    const size_t before = lights->getChildren().size();
    putBall(hockey, {768, hockey->fieldRect.maxY() + 100}, {0, 1000});
    step();
    EXPECT_EQ(lights->getChildren().size(), before + 1);
    stepSeconds(2.1);
    EXPECT_EQ(bottomScore(), 1);
    EXPECT_EQ(topScore(), 0);
    EXPECT_EQ(hockey->roundState, HockeyGame::kPlaying);
}

// A board file without the place of the next light still counts the goal and serves again.
TEST_F(HockeyMatch, AGoalCountsOnABoardWithoutItsLightPlaces) {
    HockeyGame* hockey = playing();
    ASSERT_NE(hockey, nullptr);
    eng::Node* lights = hockey->bottomSide->board->getRootNode()->getChildByTag(200);
    ASSERT_NE(lights, nullptr);
    lights->removeChildByTag(200);
    test::LogCapture log;
    putBall(hockey, {768, hockey->fieldRect.maxY() + 100}, {0, 1000});
    step();
    EXPECT_TRUE(log.contains("hockey: hockey_bg.csb has no place for light 1"));
    stepSeconds(2.1);
    EXPECT_EQ(bottomScore(), 1);
    EXPECT_EQ(hockey->roundState, HockeyGame::kPlaying);
}

// The computer chases for aiExtTime seconds of a rally, longer at each level, then gives way.
TEST_F(HockeyMatch, TheComputerChasesForItsTimeThenDriftsAway) {
    struct Level {
        int aiLevel;
        float low, high;
    };
    for (const Level level : {Level{0, 7, 9}, Level{1, 12, 14}, Level{2, 16, 18}}) {
        SCOPED_TRACE(level.aiLevel);
        HockeyGame* hockey = playing(level.aiLevel);
        ASSERT_NE(hockey, nullptr);
        HockeyContainer* computer = hockey->topSide;
        ASSERT_TRUE(computer->isAI);
        EXPECT_GE(computer->aiExtTime, level.low);
        EXPECT_LE(computer->aiExtTime, level.high);
        // Chasing: its saucer closes on a ball held to the left of the screen.
        const float ballX = hockey->fieldRect.minX() + 200;
        auto holdBall = [&] { putBall(hockey, {ballX, 1024}, {0, 0}); };
        holdBall();
        computer->rallyTime = 0;
        const float gapBefore = std::abs(computer->getRoleCollideWorldPos().x - ballX);
        for (int i = 0; i < 30; ++i) {
            holdBall();
            step();
        }
        const float gapChasing = std::abs(computer->getRoleCollideWorldPos().x - ballX);
        EXPECT_LT(gapChasing, gapBefore / 2);
        // Tired: it moves away from a ball a little to its left, where it has room.
        computer->rallyTime = computer->aiExtTime;
        const float tiredBallX = computer->getRoleCollideWorldPos().x - 40;
        for (int i = 0; i < 30; ++i) {
            putBall(hockey, {tiredBallX, 1024}, {0, 0});
            step();
        }
        EXPECT_GT(std::abs(computer->getRoleCollideWorldPos().x - tiredBallX), 200);
    }
}

// Touches steer the side of the half they start in, one finger per half, none before the
// bottom side's go moment; the handles stay within reach.
TEST_F(HockeyMatch, TouchesSteerTheirOwnHalfOneFingerEach) {
    startMatch(kHockeyMacro);
    HockeyGame* hockey = gameAs<HockeyGame>();
    ASSERT_NE(hockey, nullptr);
    stepSeconds(2);
    ASSERT_FALSE(hockey->bottomSide->isReady);
    dragSide(false, {768, 300}, {968, 300});
    dragSide(true, {768, 300}, {968, 300});
    EXPECT_EQ(hockey->bottomSide->holder->getPositionX(), 0);
    EXPECT_EQ(hockey->topSide->holder->getPositionX(), 0);
    touchDownSide(false, {768, 300}, 4);
    EXPECT_FALSE(hockey->bottomTouch.has_value());
    touchUpSide(false, {768, 300}, 4);
    ASSERT_TRUE(stepUntilBothReady());

    dragSide(false, {768, 300}, {868, 300});
    EXPECT_NEAR(saucerX(hockey->bottomSide), 100, 0.01);
    EXPECT_EQ(saucerX(hockey->topSide), 0);
    // The top player's right is the screen's left: the side's own frame turns it right again.
    dragSide(true, {768, 300}, {668, 300});
    EXPECT_NEAR(saucerX(hockey->topSide), -100, 0.01);
    EXPECT_NEAR(hockey->topSide->holder->getPositionX(), -100, 0.01);

    touchDownSide(false, {500, 300}, 1);
    EXPECT_EQ(hockey->bottomTouch, 1);
    touchDownSide(false, {900, 300}, 2);
    touchMoveSide(false, {1200, 300}, 2);
    EXPECT_NEAR(saucerX(hockey->bottomSide), 100, 0.01);
    touchMoveSide(false, {1500, 300}, 1);
    EXPECT_EQ(saucerX(hockey->bottomSide), HockeyContainer::kHolderReach);
    touchUpSide(false, {1500, 300}, 1);
    EXPECT_FALSE(hockey->bottomTouch.has_value());
}

// While the pause dialog is open no finger steers, neither one held from before nor one that
// begins under the dialog, and that one stays out once play goes on.
TEST_F(HockeyMatch, NoFingerSteersUnderThePauseDialog) {
    HockeyGame* hockey = playing();
    ASSERT_NE(hockey, nullptr);
    touchDownSide(false, {768, 300}, 1);
    touchMoveSide(false, {868, 300}, 1);
    ASSERT_NEAR(saucerX(hockey->bottomSide), 100, 0.01);

    BaseGame::pauseCB();
    auto* dialog = dynamic_cast<PauseLayer*>(pauseDialog());
    ASSERT_NE(dialog, nullptr);
    touchMoveSide(false, {1068, 300}, 1);
    touchDownSide(true, {768, 300}, 2);
    touchMoveSide(true, {568, 300}, 2);
    EXPECT_NEAR(saucerX(hockey->bottomSide), 100, 0.01);
    EXPECT_EQ(saucerX(hockey->topSide), 0);
    touchUpSide(false, {1068, 300}, 1);
    EXPECT_FALSE(hockey->bottomTouch.has_value()) << "a lifted finger lets go";

    dialog->resumeCB();
    step();
    ASSERT_EQ(pauseDialog(), nullptr);
    touchMoveSide(true, {368, 300}, 2);
    EXPECT_EQ(saucerX(hockey->topSide), 0) << "a finger put down under the dialog";
    touchUpSide(true, {368, 300}, 2);
    dragSide(true, {768, 300}, {668, 300}, 10, 3);
    EXPECT_NEAR(saucerX(hockey->topSide), -100, 0.01) << "a new finger steers again";
}

// The same holds under any window opened over the match, here the settings.
TEST_F(HockeyMatch, NoFingerSteersUnderADialogOverTheMatch) {
    HockeyGame* hockey = playing();
    ASSERT_NE(hockey, nullptr);
    touchDownSide(false, {768, 300}, 1);
    global().showInGameLayer(IngameLayer::kSettings, 0, false, "", "");
    step();
    ASSERT_GT(global().openDialogs, 0);
    touchMoveSide(false, {968, 300}, 1);
    EXPECT_EQ(saucerX(hockey->bottomSide), 0);
    touchUpSide(false, {968, 300}, 1);
}

TEST_F(HockeyMatch, TheComputersHalfTakesNoFinger) {
    HockeyGame* hockey = playing(0);
    ASSERT_NE(hockey, nullptr);
    putBall(hockey, {768, 1024}, {0, 0});
    const float before = saucerX(hockey->topSide);
    touchDownSide(true, {768, 300}, 3);
    touchMoveSide(true, {468, 300}, 3);
    EXPECT_EQ(hockey->topTouch, 3);
    EXPECT_NEAR(saucerX(hockey->topSide), before, 1);
    touchUpSide(true, {468, 300}, 3);
}

// Two bots play whole matches through the touch path; over a few seeds each side wins some.
TEST_F(HockeyMatch, BotsOnBothSidesPlayWholeMatchesThatEitherSideCanWin) {
    int bottomWins = 0, topWins = 0;
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        const int endsBefore = timesOpened("end screen");
        startMatch(kHockeyMacro);
        HockeyGame* hockey = gameAs<HockeyGame>();
        ASSERT_NE(hockey, nullptr);
        const eng::RefPtr<HockeyBot> bottomBot = HockeyBot::attach(hockey, false);
        const eng::RefPtr<HockeyBot> topBot = HockeyBot::attach(hockey, true);
        ASSERT_TRUE(stepUntilEndScreenAfter(endsBefore, 400));
        const int top = topScore(), bottom = bottomScore();
        EXPECT_EQ(std::max(top, bottom), 5);
        EXPECT_LT(std::min(top, bottom), 5);
        EXPECT_GT(bottomBot->getLookCount() + topBot->getLookCount(), 20);
        bottomWins += bottom > top ? 1 : 0;
        topWins += top > bottom ? 1 : 0;
    }
    EXPECT_GT(bottomWins, 0);
    EXPECT_GT(topWins, 0);
}

// The bot lets go when a goal is scored and takes hold of its handle again for the next serve.
TEST_F(HockeyMatch, TheBotTakesHoldAgainForEveryServe) {
    HockeyGame* hockey = playing();
    ASSERT_NE(hockey, nullptr);
    const eng::RefPtr<HockeyBot> bot = HockeyBot::attach(hockey, false);
    ASSERT_TRUE(stepSecondsUntil([&] { return bot->isPressing(); }, 1));
    EXPECT_EQ(hockey->bottomTouch, HockeyBot::kTouchIdBase);
    for (int goal = 0; goal < 2; ++goal) {
        SCOPED_TRACE(goal);
        putBall(hockey, {768, hockey->fieldRect.maxY() + 100}, {0, 1000});
        step();
        EXPECT_FALSE(bot->isPressing());
        EXPECT_FALSE(hockey->bottomTouch.has_value());
        ASSERT_TRUE(
            stepSecondsUntil([&] { return hockey->roundState == HockeyGame::kPlaying; }, 3));
        EXPECT_TRUE(stepSecondsUntil([&] { return bot->isPressing(); }, 0.5));
        EXPECT_EQ(hockey->bottomTouch, HockeyBot::kTouchIdBase);
    }
}

// One bot against the computer at level 0: the computer tires before the bot does, so the bot
// wins some of its matches, and every match ends.
TEST_F(HockeyMatch, ABotBeatsTheComputerAtLevel0InSomeMatches) {
    int botWins = 0;
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        const int endsBefore = timesOpened("end screen");
        startMatch(kHockeyMacro, 0);
        HockeyGame* hockey = gameAs<HockeyGame>();
        ASSERT_NE(hockey, nullptr);
        const eng::RefPtr<HockeyBot> bot = HockeyBot::attach(hockey, false);
        ASSERT_TRUE(stepUntilEndScreenAfter(endsBefore, 400));
        EXPECT_EQ(std::max(topScore(), bottomScore()), 5);
        botWins += bottomScore() > topScore() ? 1 : 0;
    }
    EXPECT_GT(botWins, 0);
}

}  // namespace
