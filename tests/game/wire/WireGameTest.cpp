/*
 * Drives wire matches frame by frame and checks what becomes of both sides: segway direction,
 * bombs, scores, riders on or off the wire, and the end of the round. Tests that need a running
 * match get it from playing(); those that need a known outcome silence the turret with
 * holdTurret() and place a bomb themselves with dropAt(). They read and write the fields of the
 * game and its containers directly, so a step() has to follow before the game reacts to a change.
 * The last test leaves the play to bots and looks only at who won.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "Controls/CSNode.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/Sprite.h"
#include "game/support/MatchFixture.h"
#include "games/wire/WireBot.h"
#include "games/wire/WireContainer.h"
#include "games/wire/WireGame.h"

namespace {

class WireMatch : public MatchTest {
protected:
    // Returns null when the running game is not a WireGame or the two sides never become ready, so
    // callers assert the result before using it. The default -1 starts a match without a computer
    // player; levels 0 to 2 put one on the top side.
    WireGame* playing(int aiLevel = -1) {
        startMatch(WireGame::kMacro, aiLevel);
        WireGame* wire = gameAs<WireGame>();
        if (!wire || !stepUntilBothReady()) return nullptr;
        return wire;
    }
    // No drops of the turret's own while a test places its bombs.
    static void holdTurret(WireGame* wire) { wire->dropTimer = -1000; }
    // Reuses the first hidden bomb in the holder instead of creating one, so null means that all
    // of them are already visible. The position is in the holder's own points, which is why
    // callers go through segwayInHolder().
    static eng::Node* dropAt(WireContainer* side, eng::Vec2 at) {
        for (eng::Node* bomb : side->bombHolder->getChildren())
            if (!bomb->isVisible()) {
                bomb->setVisible(true);
                bomb->setTag(0);
                bomb->setPosition(at);
                return bomb;
            }
        return nullptr;
    }
    // The segway's middle in the bomb holder's points.
    static eng::Vec2 segwayInHolder(const WireContainer* side) {
        // Only x is shifted, by half the view's width: in a view 1536 wide a segway at x 768 comes
        // out at 0, and one at 900 at 132.
        return side->segway->getPosition() - eng::Vec2{side->viewSize.width / 2, 0};
    }
};

TEST_F(WireMatch, BuildsTheWireTheSegwayWithItsCatAndSixteenHiddenBombsOnEachSide) {
    // There is no wait for readiness here, because the opening delay is expected at its full value
    // and the bombs are expected to be still hidden.
    startMatch(WireGame::kMacro);
    WireGame* wire = gameAs<WireGame>();
    ASSERT_NE(wire, nullptr);
    for (const WireContainer* side : {wire->bottomSide, wire->topSide}) {
        ASSERT_EQ(side->bombHolder->getChildren().size(), 16u);
        for (const eng::Node* bomb : side->bombHolder->getChildren()) EXPECT_FALSE(bomb->isVisible());
        EXPECT_NE(side->role, nullptr);
        EXPECT_TRUE(side->isOnWire());
        EXPECT_EQ(side->startDelay, WireContainer::kOpeningDelay);
        EXPECT_NE(eng::Timeline::findOn(side->turretNode, WireContainer::kTurretTag), nullptr);
    }
    // The sides start in opposite directions. The tap test depends on this: one tap has to make
    // movingRight false at the bottom but true at the top.
    EXPECT_TRUE(wire->bottomSide->movingRight);
    EXPECT_FALSE(wire->topSide->movingRight);
}

TEST_F(WireMatch, ATapTurnsTheSegwayWhenTheFingerLiftsAndACancelledTouchDoesNot) {
    WireGame* wire = playing();
    ASSERT_NE(wire, nullptr);
    WireContainer* bottom = wire->bottomSide;
    touchDownSide(false, {700, 300}, 1);
    EXPECT_TRUE(bottom->movingRight);
    touchUpSide(false, {700, 300}, 1);
    EXPECT_FALSE(bottom->movingRight);
    // The segway is heading left by now, so a cancel wrongly taken for a tap would show up as
    // movingRight going back to true.
    touchDownSide(false, {700, 300}, 2);
    eng::Director::getInstance()->getEventDispatcher().touchCancel(2);
    EXPECT_FALSE(bottom->movingRight);
    tapSide(true, {700, 300}, 3);
    EXPECT_TRUE(wire->topSide->movingRight);
}

TEST_F(WireMatch, TheSegwayAndTheTurretMoveBySpeedsInPointsPerFrameAndTurnAtTheEnds) {
    WireGame* wire = playing();
    ASSERT_NE(wire, nullptr);
    holdTurret(wire);
    WireContainer* side = wire->bottomSide;
    const float middle = winSize().width / 2;
    // Over a few seconds both stay near their tracks (a turn swings the speed over gradually,
    // so they run on a little past the end) and turn round by themselves.
    bool turned = false;
    // At the default frame time 300 frames are five seconds. Nothing touches the screen meanwhile,
    // so a change of movingRight seen in any single frame comes from the game itself.
    for (int frame = 0; frame < 300; ++frame) {
        const bool before = side->movingRight;
        step();
        turned = turned || before != side->movingRight;
        EXPECT_LE(std::abs(side->segwaySpeed), WireContainer::kSegwayTopSpeed);
        EXPECT_LE(std::abs(wire->turretSpeed), WireGame::kTurretTopSpeed);
        EXPECT_LE(std::abs(side->segway->getPositionX() - middle), WireContainer::kTrackReach + 70);
        EXPECT_LE(std::abs(wire->turretBody->getPositionX() - middle), WireGame::kTurretReach + 130);
    }
    EXPECT_TRUE(turned);
    // Both halves show the turret above the same point of the screen.
    const eng::Vec2 bottomGun = wire->bottomSide->turretNode->getParent()->convertToWorldSpace(
        wire->bottomSide->turretNode->getPosition());
    const eng::Vec2 topGun = wire->topSide->turretNode->getParent()->convertToWorldSpace(
        wire->topSide->turretNode->getPosition());
    // The two halves are turned against each other, so their local positions can't be compared;
    // both guns are converted to world space first and may be off by half a point.
    EXPECT_NEAR(bottomGun.x, wire->turretBody->getPositionX(), 0.5f);
    EXPECT_NEAR(topGun.x, wire->turretBody->getPositionX(), 0.5f);
}

TEST_F(WireMatch, ABombThatFallsPastScoresOnlyWhileTheRiderIsOnTheWire) {
    WireGame* wire = playing();
    ASSERT_NE(wire, nullptr);
    holdTurret(wire);
    WireContainer* side = wire->bottomSide;
    // Picks the side with more room: a segway right of the middle sends the bomb 600 points to its
    // left, any other 600 to its right. That keeps the bomb clear of the segway and near the
    // track.
    const eng::Vec2 away = segwayInHolder(side) + eng::Vec2{side->segway->getPositionX() > winSize().width / 2 ? -600.f : 600.f, 0};
    // Only the x of `away` is used. Starting as low as y -290, the bomb needs no more than two
    // frames to fall past and score.
    dropAt(side, {away.x, -290});
    step(2);
    EXPECT_EQ(bottomScore(), 1);
    EXPECT_EQ(side->scoreLabel->getString(), "1");
    // A bomb into the segway blows the rider off; later bombs score nothing.
    dropAt(side, segwayInHolder(side) + eng::Vec2{0, 100});
    // One frame is enough for the hit, as the bomb starts only 100 points above the segway's
    // middle.
    step();
    EXPECT_FALSE(side->isOnWire());
    EXPECT_EQ(side->role->getFileName(), "roles/anim_lost.csb");
    // A bomb from this same spot scored a point earlier, so a score that stays at 1 is down to the
    // rider being off the wire.
    dropAt(side, {away.x, -290});
    step(2);
    EXPECT_EQ(bottomScore(), 1);
    stepSeconds(1.3);
    EXPECT_TRUE(side->boardOver);
    EXPECT_EQ(wire->roundState, WireGame::kPlaying);  // the top rider is still on
}

TEST_F(WireMatch, TheComputerCannotBeHitUpToItsThresholdThenItStopsDodging) {
    struct Case {
        int level, low, high;
    };
    for (const Case& c : {Case{0, 3, 5}, Case{1, 20, 25}, Case{2, 60, 70}}) {
        SCOPED_TRACE(c.level);
        // Both start values lie outside every range in the table, so the first draw replaces them.
        int lowest = 1000, highest = -1;
        // The threshold is set when a match starts, so each seed gets a new match. Thirty seeds
        // sample the draw: the checks prove that no value left the inclusive range, not that both
        // of its ends were reached.
        for (unsigned seed = 1; seed <= 30; ++seed) {
            std::srand(seed);
            startMatch(WireGame::kMacro, c.level);
            const int drawn = gameAs<WireGame>()->topSide->aiThreshold;
            lowest = std::min(lowest, drawn);
            highest = std::max(highest, drawn);
        }
        EXPECT_GE(lowest, c.low);
        EXPECT_LE(highest, c.high);
    }
    WireGame* wire = playing(0);
    ASSERT_NE(wire, nullptr);
    holdTurret(wire);
    WireContainer* top = wire->topSide;
    // The limit itself still protects: with a threshold of 4, a score of 4 must leave the rider on
    // the wire, and only 5 lifts the protection.
    setScores(top->aiThreshold, 0);
    dropAt(top, segwayInHolder(top) + eng::Vec2{0, 100});
    step();
    EXPECT_TRUE(top->isOnWire()) << "at its threshold nothing can hit it";
    EXPECT_FALSE(top->spareFlag);
    setScores(top->aiThreshold + 1, 0);
    // This frame has to come before the next bomb: the game sets spareFlag while stepping, and the
    // flag must be up when the bomb arrives.
    step();
    EXPECT_TRUE(top->spareFlag);
    dropAt(top, segwayInHolder(top) + eng::Vec2{0, 100});
    step();
    EXPECT_FALSE(top->isOnWire());
}

TEST_F(WireMatch, TheMatchEndsWhenBothRidersAreDownOrTheHumanAgainstTheComputer) {
    struct Case {
        int aiLevel;
        bool bottomDown, topDown, over;
    };
    // Without a computer, one rider down is not enough and the match goes on until both are.
    // Against the computer the bottom rider is the human, whose fall ends the match alone, while
    // the computer's fall does not.
    for (const Case& c : {Case{-1, true, false, false}, Case{-1, true, true, true},
                          Case{1, true, false, true}, Case{1, false, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.aiLevel << c.bottomDown << c.topDown);
        WireGame* wire = playing(c.aiLevel);
        ASSERT_NE(wire, nullptr);
        holdTurret(wire);
        setScores(2, 1);
        // Setting the flags directly skips the bombs and the fall, so a single step shows how the
        // game judges each combination.
        wire->bottomSide->boardOver = c.bottomDown;
        wire->topSide->boardOver = c.topDown;
        step();
        EXPECT_EQ(wire->roundState == WireGame::kOver, c.over);
        if (c.over) {
            EXPECT_TRUE(stepSecondsUntil([this] { return timesOpened("end screen") > 0; }, 5));
        }
    }
}

TEST_F(WireMatch, BotsOnBothSidesPlayWholeMatchesToTheEndScreen) {
    int bottomWins = 0, topWins = 0;
    for (unsigned seed : {4u, 5u, 6u, 8u}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        // Counted before the match starts, so that the wait below is for this match's end screen
        // and not satisfied by one from an earlier seed.
        const int endsBefore = timesOpened("end screen");
        startMatch(WireGame::kMacro);
        WireGame* wire = gameAs<WireGame>();
        ASSERT_NE(wire, nullptr);
        const eng::RefPtr<WireBot> bottomBot = WireBot::attach(wire, false);
        const eng::RefPtr<WireBot> topBot = WireBot::attach(wire, true);
        ASSERT_TRUE(stepUntilEndScreenAfter(endsBefore, 600));
        // A draw counts for neither side.
        bottomWins += bottomScore() > topScore() ? 1 : 0;
        topWins += topScore() > bottomScore() ? 1 : 0;
    }
    // One win each in four matches is all that is asked. The winners follow from the seeds, so a
    // change in how often or in what order the game draws random numbers can shift them and call
    // for other seeds.
    EXPECT_GT(bottomWins, 0);
    EXPECT_GT(topWins, 0);
}

}  // namespace
