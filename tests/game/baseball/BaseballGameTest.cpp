/*
 * Checks the baseball rules by playing rounds on a stepped clock and reading the sides' own
 * fields. A test starts a match, puts a ball by hand into the state it needs, then taps, presses
 * keys or calls the game directly, and steps until the effect shows. The ball carries its state in
 * its node name and its lane, -1 to 1, in its tag. A side's roleAnchor carries the swing in its
 * name, and an empty name means the cat is free to swing. Tests that play several matches end each
 * one and step before starting the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "Controls/CSNode.h"
#include "Controls/MenuAdvance.h"
#include "core/KeyPlay.h"
#include "engine/anim/Timeline.h"
#include "engine/director/Director.h"
#include "engine/render/Sprite.h"
#include "game/support/MatchFixture.h"
#include "games/baseball/BaseballBot.h"
#include "games/baseball/BaseballContainer.h"
#include "games/baseball/BaseballGame.h"

namespace {

using Side = BaseballContainer;

class BaseballMatch : public MatchTest {
protected:
    // From the menu to the first round, both sides ready.
    BaseballGame* playing(int aiLevel = -1) {
        // The result can be null if the match did not get going, so each test asserts on it before
        // using it.
        return startPlaying<BaseballGame>(BaseballGame::kMacro, aiLevel);
    }
    // sideOf takes true for the top side, so a true serveToggle means the top player serves this
    // round.
    static Side* server(BaseballGame* game) { return game->sideOf(game->serveToggle); }
    static Side* receiver(BaseballGame* game) { return game->sideOf(!game->serveToggle); }
    // A ball standing still on a side, in a state and lane, at a height of that side.
    static eng::Sprite* placeBall(Side* side, const std::string& name, int lane, float y) {
        // appearBall sets the ball moving, so its actions are stopped before it is placed;
        // otherwise it would drift out of the height under test.
        side->appearBall();
        eng::Sprite* ball = side->ball;
        ball->stopAllActions();
        ball->setName(name);
        ball->setTag(lane);
        // Balls and lane buttons have separate spacings, so a ball's x is not the x of the button
        // that hits it; only the lane number joins the two.
        ball->setPosition(side->viewSize.width / 2 + Side::kBallLaneSpacing * lane, y);
        return ball;
    }
    // A finger on a lane button of a side, through the real touch path.
    void tapLane(const Side* side, int lane) {
        // The point is in the side's own axes, the same for both players, and the flag tells
        // tapSide which half is meant.
        tapSide(side->isTop, {side->viewSize.width / 2 + Side::kLaneSpacing * lane, Side::kMenuY});
    }
    static eng::Node* lanePick(int lane) {
        eng::Node* pick = eng::Node::create();
        pick->setTag(lane);
        return pick;
    }
};

TEST_F(BaseballMatch, BuildsEachSideWithItsCatsTheButtonsAndTheBannerAndWaitsForTheCountdown) {
    startMatch(BaseballGame::kMacro);
    BaseballGame* game = gameAs<BaseballGame>();
    ASSERT_NE(game, nullptr);
    for (const Side* side : {game->bottomSide, game->topSide}) {
        SCOPED_TRACE(side->isTop ? "top" : "bottom");
        EXPECT_EQ(side->batter->getFileName(), "roles/anim_baseball.csb");
        EXPECT_EQ(side->backRole->getFileName(), "roles/anim_baseball_back.csb");
        EXPECT_FALSE(side->backRole->isVisible());
        EXPECT_FALSE(side->batterProp->isVisible()) << "the bat comes with the first round";
        EXPECT_NE(dynamic_cast<eng::Sprite*>(side->batterProp), nullptr);
        std::set<int> lanes;
        for (eng::Node* button : side->batMenu->getChildren())
            lanes.insert(button->getTag());
        EXPECT_EQ(lanes, (std::set<int>{-1, 0, 1}));
        EXPECT_EQ(side->slogans.size(), 3u);
        EXPECT_FALSE(side->arrowNode->isVisible());
        EXPECT_EQ(side->ball, nullptr);
        EXPECT_EQ(side->startDelay, Side::kOpeningDelay);
        const float h = side->viewSize.height;
        // The clip is in window coordinates, so the two halves start at 0 and at half the height,
        // although each side lays out its content alike.
        EXPECT_EQ(side->getClipRect().origin.y, side->isTop ? h / 2 : 0);
        EXPECT_EQ(side->getClipRect().size.height, h / 2);
    }
    EXPECT_EQ(game->roundState, BaseballGame::kWaiting);
    // A finger before the go moment does nothing.
    tapLane(game->bottomSide, 0);
    // An empty name shows that no swing began: the buttons are there, but taps are ignored while
    // the game waits.
    EXPECT_TRUE(game->bottomSide->roleAnchor->getName().empty());
}

TEST_F(BaseballMatch, TheFirstServerAlternatesFromMatchToMatchAndTheServeFromRoundToRound) {
    std::vector<bool> firstServers;
    for (int match = 0; match < 2; ++match) {
        BaseballGame* game = playing();
        ASSERT_NE(game, nullptr);
        firstServers.push_back(game->serveToggle);
        // The arrow points out the server, who stands as the batter with the bat, while the
        // receiver is shown from behind.
        EXPECT_TRUE(server(game)->arrowNode->isVisible());
        EXPECT_FALSE(receiver(game)->arrowNode->isVisible());
        EXPECT_TRUE(server(game)->batter->isVisible());
        EXPECT_TRUE(receiver(game)->backRole->isVisible());
        EXPECT_TRUE(server(game)->batterProp->isVisible());
        EXPECT_FLOAT_EQ(game->ballTime, BaseballGame::kFirstBallTime);
        const bool first = game->serveToggle;
        // Calling startRound directly skips the play. It must hand the serve over and replace the
        // opening ball time with the normal one.
        game->startRound();
        EXPECT_NE(game->serveToggle, first);
        EXPECT_FLOAT_EQ(game->ballTime, BaseballGame::kBallTime);
        // Ends the match and lets two steps pass so the next one starts clean. The toggle has to
        // outlive the match, or both would open with the same server.
        global().endGame(false);
        step(2);
    }
    EXPECT_NE(firstServers[0], firstServers[1]);
}

TEST_F(BaseballMatch, AHitNeedsTheBallsLaneWhileItIsRedAndInTheZone) {
    BaseballGame* game = playing();
    ASSERT_NE(game, nullptr);
    Side* side = receiver(game);
    struct Case {
        const char* state;
        int ballLane;
        float y;
        int tapped;
        bool hit;
    };
    // The zone is open at both ends: heights 1 and 599 count, 0 and 600 do not. Beyond that the
    // tapped lane must equal the ball's, and the state must be kBallCanHit; a ball just appearing
    // or already hit is refused even in the right place.
    const Case cases[] = {
        {Side::kBallCanHit, 0, 300, 0, true},   {Side::kBallCanHit, -1, 1, -1, true},
        {Side::kBallCanHit, 1, 599, 1, true},   {Side::kBallCanHit, 0, 300, 1, false},
        {Side::kBallCanHit, 1, 300, -1, false}, {Side::kBallCanHit, 0, 600, 0, false},
        {Side::kBallCanHit, 0, 0, 0, false},    {Side::kBallCanHit, 0, -40, 0, false},
        {Side::kBallAppear, 0, 300, 0, false},  {Side::kBallHit, 0, 300, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " lane " + std::to_string(c.ballLane) + " y " +
                     std::to_string(c.y) + " tapped " + std::to_string(c.tapped));
        // Puts the cat back to rest, since a swing left from the case before would swallow this
        // tap.
        side->roleShowBack();
        placeBall(side, c.state, c.ballLane, c.y);
        // The count runs on through the cases, so each one is compared with the value just before
        // its tap.
        const int hits = game->hitCount;
        tapLane(side, c.tapped);
        EXPECT_EQ(game->hitCount, hits + (c.hit ? 1 : 0));
        EXPECT_EQ(side->ball->getName(), c.hit ? Side::kBallHit : c.state);
        EXPECT_EQ(side->roleAnchor->getName(), Side::kDrive) << "a tap always swings";
        // The cat needs a few frames to reach the lane. It goes to the tapped lane, not the
        // ball's, so a miss shows where the player aimed.
        step(3);
        EXPECT_FLOAT_EQ(side->roleAnchor->getPositionX(),
                        side->viewSize.width / 2 + Side::kLaneSpacing * c.tapped);
    }
}

TEST_F(BaseballMatch, AMissedSwingMustEndBeforeTheNextOne) {
    BaseballGame* game = playing();
    ASSERT_NE(game, nullptr);
    Side* side = receiver(game);
    placeBall(side, Side::kBallAppear, 0, 900);
    tapLane(side, 0);  // too early
    EXPECT_EQ(side->roleAnchor->getName(), Side::kDrive);
    // Now a hit would be possible in every other respect, so only the swing still running can
    // explain why the count stays at 0.
    placeBall(side, Side::kBallCanHit, 0, 300);
    tapLane(side, 0);
    EXPECT_EQ(game->hitCount, 0) << "still swinging";
    // The name is cleared when the swing is over, and that is what lets the next tap through.
    ASSERT_TRUE(stepSecondsUntil([&] { return side->roleAnchor->getName().empty(); }, 2));
    EXPECT_TRUE(side->backRole->isVisible());
    placeBall(side, Side::kBallCanHit, 0, 300);
    tapLane(side, 0);
    EXPECT_EQ(game->hitCount, 1);
}

TEST_F(BaseballMatch, EveryHitShortensTheFlightDownToTheShortest) {
    struct Case {
        float before, after;
    };
    // Each hit takes 0.08 off, but never below 0.67: 1.4 becomes 1.32, while 0.7 would become 0.62
    // and is held at 0.67.
    for (const Case& c : {Case{1.4f, 1.32f}, Case{1.0f, 0.92f}, Case{0.75f, 0.67f},
                          Case{0.7f, 0.67f}, Case{0.67f, 0.67f}}) {
        SCOPED_TRACE(c.before);
        EXPECT_NEAR(BaseballGame::ballTimeAfterHit(c.before), c.after, 1e-5);
    }
    BaseballGame* game = playing();
    ASSERT_NE(game, nullptr);
    Side* side = receiver(game);
    // Twelve hits can take off 0.96 in all, enough to reach the floor from the first round's time;
    // the hits after that must leave it there. The count still goes up each time.
    for (int hit = 0; hit < 12; ++hit) {
        // No frames are stepped in this loop, so the swing has to be reset by hand for the next
        // tap to count.
        side->roleShowBack();
        placeBall(side, Side::kBallCanHit, 0, 300);
        tapLane(side, 0);
    }
    EXPECT_FLOAT_EQ(game->ballTime, BaseballGame::kShortestBallTime);
    EXPECT_EQ(game->hitCount, 12);
}

TEST_F(BaseballMatch, TheServeBatsTheBallAwayAndItComesDownOnTheOtherSide) {
    BaseballGame* game = playing();
    ASSERT_NE(game, nullptr);
    Side* serving = server(game);
    Side* receiving = receiver(game);
    // On the serving side the same lane button starts a serve instead of a drive.
    tapLane(serving, 1);
    EXPECT_EQ(serving->roleAnchor->getName(), Side::kServe);
    EXPECT_FALSE(serving->arrowNode->isVisible());
    // No ball exists while the bat is still coming round; it appears once the animation is past
    // the contact frame, already marked as hit, and the serve counts as the first hit.
    ASSERT_TRUE(stepSecondsUntil([&] { return serving->ball != nullptr; }, 2));
    EXPECT_GT(serving->batter->getCurFrameIndex(), Side::kServeHitFrame);
    EXPECT_EQ(serving->ball->getName(), Side::kBallHit);
    EXPECT_EQ(game->hitCount, 1);
    ASSERT_TRUE(stepSecondsUntil([&] { return receiving->ball != nullptr; }, 3));
    // The ball is handed over, not shared: when the receiver has one, the server's pointer is
    // already null.
    EXPECT_EQ(serving->ball, nullptr);
    EXPECT_EQ(receiving->ball->getName(), Side::kBallAppear);
    // The pointer is checked again in each step, because the side's ball can be gone by the time
    // the name is read.
    ASSERT_TRUE(stepSecondsUntil(
        [&] { return receiving->ball && receiving->ball->getName() == Side::kBallCanHit; }, 3));
    EXPECT_LT(receiving->ball->getPositionY(), Side::kCanHitBelow);
    EXPECT_TRUE(receiving->hintNode->isVisible());
}

// The ball used to wait for frame 305 of the serve: a file whose serve stops short of it, or
// a serve that never moves on, brought no ball and the match stood still.
TEST_F(BaseballMatch, TheServeLetsTheBallGoEvenWhenItsAnimationNeverReachesTheContactFrame) {
    struct Case {
        const char* what;
        void (*spoil)(CSNode* batter);
    };
    // Three ways to miss the contact frame: the animation stands still, jumps to its last frame,
    // or is replaced by a name the file does not have.
    const Case cases[] = {
        {"stuck", [](CSNode* batter) { batter->getTimeline()->setTimeSpeed(0); }},
        {"ends early", [](CSNode* batter) { batter->gotoLast(); }},
        {"unknown swing", [](CSNode* batter) { batter->play("no-such-swing", false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BaseballGame* game = playing();
        ASSERT_NE(game, nullptr);
        Side* serving = server(game);
        tapLane(serving, 0);
        // The serve must be running before it is spoilt, or starting it would set the animation
        // right again.
        step(6);  // the serve has begun
        ASSERT_TRUE(serving->isServing());
        c.spoil(serving->batter);
        // kServeLongest is the limit after which the ball is let go whatever the animation shows;
        // the half second on top is slack for the test.
        ASSERT_TRUE(
            stepSecondsUntil([&] { return serving->ball != nullptr; }, Side::kServeLongest + 0.5));
        EXPECT_FALSE(serving->isServing());
        // The time limit and the contact frame must not both release a ball, so the count is
        // exactly 1.
        EXPECT_EQ(game->hitCount, 1) << "one ball, once";
        ASSERT_TRUE(stepSecondsUntil([&] { return receiver(game)->ball != nullptr; }, 3));
        global().endGame(false);
        step(2);
    }
}

// A batted ball flies out for most of a second: a second press after the swing must not
// send it again (hitTheBall once left it "canhit").
TEST_F(BaseballMatch, ABattedBallCannotBeHitAgainOnItsWayOut) {
    BaseballGame* game = playing();
    ASSERT_NE(game, nullptr);
    Side* side = receiver(game);
    placeBall(side, Side::kBallCanHit, 0, 300);
    tapLane(side, 0);
    ASSERT_EQ(game->hitCount, 1);
    // Waits for the cat to be free, so that the ball's own state is the only thing left to refuse
    // the second tap.
    ASSERT_TRUE(stepSecondsUntil([&] { return side->roleAnchor->getName().empty(); }, 2));
    ASSERT_NE(side->ball, nullptr) << "still flying out";
    side->ball->setPositionY(300);  // even back in the zone and lane
    side->ball->setTag(0);
    tapLane(side, 0);
    EXPECT_EQ(game->hitCount, 1);
    EXPECT_EQ(side->ball->getName(), Side::kBallHit);
    // It arrives on the other side once only.
    Side* other = game->otherSide(side);
    ASSERT_TRUE(stepSecondsUntil([&] { return other->ball != nullptr; }, 3));
    // Compares the ball itself, not just its presence: a second arrival within the next 0.3
    // seconds would put another sprite in its place.
    const eng::Sprite* arrived = other->ball;
    stepSeconds(0.3);
    EXPECT_EQ(other->ball, arrived);
}

TEST_F(BaseballMatch, ABallThatGetsThroughScoresForTheOtherSideAndTheOtherSideServesNext) {
    BaseballGame* game = playing();
    ASSERT_NE(game, nullptr);
    Side* losing = receiver(game);
    Side* scoring = server(game);
    const bool scoringIsTop = scoring->isTop;
    placeBall(losing, Side::kBallCanHit, 1, 100);
    // Called directly in place of waiting for the ball to fall through; it is called on the side
    // that failed to return it.
    losing->onBomb();
    EXPECT_EQ(losing->ball, nullptr);
    // The point goes to the opposite half, so which score to read depends on which side happened
    // to serve first in this match.
    EXPECT_EQ(scoringIsTop ? topScore() : bottomScore(), 1);
    EXPECT_EQ(scoringIsTop ? bottomScore() : topScore(), 0);
    // The buttons disappear with the point and come back with the next round, which is what the
    // wait further down looks for.
    EXPECT_FALSE(losing->batMenu->isVisible());
    EXPECT_TRUE(losing->resultNode->isVisible());
    EXPECT_TRUE(losing->resultNode->getChildByTag(Side::kLostTag)->isVisible());
    EXPECT_FALSE(losing->resultNode->getChildByTag(Side::kWinTag)->isVisible());
    EXPECT_TRUE(scoring->resultNode->getChildByTag(Side::kWinTag)->isVisible());
    // Both result cats share one tag under their own side's anchor, the loser from a separate file
    // and the winner by its current animation.
    auto* loser = dynamic_cast<CSNode*>(losing->roleAnchor->getChildByTag(Side::kResultRoleTag));
    auto* winner = dynamic_cast<CSNode*>(scoring->roleAnchor->getChildByTag(Side::kResultRoleTag));
    ASSERT_NE(loser, nullptr);
    ASSERT_NE(winner, nullptr);
    EXPECT_EQ(loser->getFileName(), "roles/anim_lost.csb");
    EXPECT_EQ(winner->getCurAnimName(), "win");
    // A light on the scorer's board, in the first socket.
    eng::Node* lights = scoring->board->getRootNode()->getChildByTag(Side::kLightsTag);
    ASSERT_NE(lights, nullptr);
    EXPECT_EQ(lights->getChildrenCount(), 6u);
    // The loser is blown off towards its edge; then the other side serves.
    stepSeconds(3);
    // The anchor itself is moved below the side's edge, so the next round must put it back at
    // kRoleY and remove the result cat; both are checked at the end.
    EXPECT_LT(losing->roleAnchor->getPositionY(), 0);
    ASSERT_TRUE(stepSecondsUntil([&] { return losing->batMenu->isVisible(); }, 2));
    // The toggle is true for the top, so it must be the opposite of the scorer's side.
    EXPECT_EQ(game->serveToggle, !scoringIsTop) << "the side that let it through serves";
    EXPECT_TRUE(losing->arrowNode->isVisible());
    EXPECT_EQ(losing->roleAnchor->getChildByTag(Side::kResultRoleTag), nullptr);
    EXPECT_FLOAT_EQ(losing->roleAnchor->getPositionY(), Side::kRoleY);
}

TEST_F(BaseballMatch, TheMatchEndsWhenARoundWouldStartWithAScorePastFour) {
    struct Case {
        int top, bottom;
        bool over;
    };
    // The score is tested at the start of a round and must be above four: 4 to 4 plays on, while a
    // single side at 5 ends the match, whichever side it is.
    for (const Case& c : {Case{4, 4, false}, Case{5, 3, true}, Case{2, 5, true}}) {
        SCOPED_TRACE(std::to_string(c.top) + ":" + std::to_string(c.bottom));
        BaseballGame* game = playing();
        ASSERT_NE(game, nullptr);
        setScores(c.top, c.bottom);
        game->startRound();
        EXPECT_EQ(game->roundState == BaseballGame::kOver, c.over);
        if (c.over) {
            // The end screen opens only after a while, so a repeated call in between must not
            // order a second one; the count below would then be 2.
            game->startRound();  // a second call changes nothing
            ASSERT_TRUE(stepSecondsUntil([&] { return timesOpened("end screen") > 0; }, 4));
            EXPECT_EQ(timesOpened("end screen"), 1);
        }
        global().endGame(false);
        step(2);
    }
}

TEST_F(BaseballMatch, TheComputerDrawsItsStrengthPerRoundFromItsLevelsRange) {
    struct Case {
        int level, low, high;
    };
    for (const Case& c : {Case{0, 2, 4}, Case{1, 7, 9}, Case{2, 13, 16}}) {
        SCOPED_TRACE(c.level);
        BaseballGame* game = playing(c.level);
        ASSERT_NE(game, nullptr);
        Side* computer = game->topSide;
        ASSERT_TRUE(computer->isAI);
        std::set<int> seen;
        // Each enterRole draws a new threshold. If the three or four values come up evenly, 80
        // draws leave practically no chance of missing either end of the range.
        for (int round = 0; round < 80; ++round) {
            computer->enterRole(false);
            seen.insert(computer->aiThreshold);
        }
        // A std::set is sorted, so its first and last elements are the lowest and highest
        // thresholds seen.
        EXPECT_EQ(*seen.begin(), c.low);
        EXPECT_EQ(*seen.rbegin(), c.high);
        global().endGame(false);
        step(2);
    }
}

TEST_F(BaseballMatch, TheComputerReturnsEveryBallUpToItsThresholdAndThenSwingsAtANeighbour) {
    BaseballGame* game = playing(0);
    ASSERT_NE(game, nullptr);
    Side* computer = game->topSide;
    // It serves at once.
    computer->enterRole(true);
    step(6);
    EXPECT_EQ(computer->roleAnchor->getName(), Side::kServe);
    EXPECT_TRUE(computer->isServing());
    struct Case {
        int hitCount, threshold, ballLane;
        bool returns;
    };
    // The ball is returned while the hit count is below the threshold: 1 against 2 goes back, 2
    // against 2 does not.
    const Case cases[] = {{0, 2, -1, true},  {1, 2, 1, true},  {3, 4, 0, true},
                          {2, 2, -1, false}, {4, 2, 1, false}, {3, 3, 0, false}};
    for (const Case& c : cases) {
        // Repeated because the lane of a wrong swing may vary, and none of the choices may be the
        // ball's own.
        for (int attempt = 0; attempt < 6; ++attempt) {
            SCOPED_TRACE("hits " + std::to_string(c.hitCount) + ", threshold " +
                         std::to_string(c.threshold) + ", lane " + std::to_string(c.ballLane));
            computer->enterRole(false);
            // Must come after enterRole, which draws a threshold of its own and would overwrite
            // this one.
            computer->aiThreshold = c.threshold;
            game->hitCount = c.hitCount;
            // At 560 the ball can be hit but is still above the computer's own line of 550, so it
            // holds its swing; at 400 it must act.
            placeBall(computer, Side::kBallCanHit, c.ballLane, 560);
            step();
            EXPECT_TRUE(computer->roleAnchor->getName().empty()) << "waits below 550";
            computer->ball->setPositionY(400);
            step(4);
            EXPECT_EQ(computer->roleAnchor->getName(), Side::kDrive);
            EXPECT_EQ(game->hitCount, c.hitCount + (c.returns ? 1 : 0));
            const float x = computer->roleAnchor->getPositionX() - computer->viewSize.width / 2;
            // Turns the cat's place back into a lane number: the distance from the middle divided
            // by the lane spacing, rounded, gives -1, 0 or 1.
            const int swungAt = static_cast<int>(std::lround(x / Side::kLaneSpacing));
            if (c.returns) {
                EXPECT_EQ(swungAt, c.ballLane);
            } else {
                // A neighbour, wrapping at the edges: every lane but the ball's.
                EXPECT_NE(swungAt, c.ballLane);
            }
            computer->roleShowBack();
            // The ball leaves the tree and the side's pointer is cleared with it, so the next
            // attempt does not start with a pointer to a removed sprite.
            computer->ball->removeFromParent();
            computer->ball = nullptr;
        }
    }
}

// The arrows (A and D for the top player) swing at the side lanes, Enter or Up (Space or W) at
// the middle one, each on its own player's half.
TEST_F(BaseballMatch, KeysSwingAtTheLanesOfTheirPlayersSide) {
    using namespace eng::KeyCode;
    BaseballGame* game = playing();
    ASSERT_NE(game, nullptr);
    // The key handling is attached to the running game separately; without it the presses below
    // would reach no player.
    ASSERT_NE(keyplay::attachTo(game), nullptr);
    eng::EventDispatcher& events = eng::Director::getInstance()->getEventDispatcher();
    struct Case {
        int code;
        bool isTop;
        int lane;
    };
    for (const Case& c :
         {Case{kLeft, false, -1}, Case{kRight, false, 1}, Case{kEnter, false, 0},
          Case{kUp, false, 0}, Case{kA, true, -1}, Case{kD, true, 1}, Case{kSpace, true, 0}}) {
        SCOPED_TRACE(c.code);
        Side* side = game->sideOf(c.isTop);
        Side* other = game->sideOf(!c.isTop);
        side->roleShowBack();
        // The other half is put to rest too, so that its empty name afterwards proves the key did
        // not start a swing there.
        other->roleShowBack();
        placeBall(side, Side::kBallCanHit, c.lane, 300);
        const int hits = game->hitCount;
        // Pressed and released before any step, as a short tap on the key, which must still be
        // enough for one hit.
        events.keyPressed(c.code);
        events.keyReleased(c.code);
        step(3);
        EXPECT_EQ(game->hitCount, hits + 1);
        EXPECT_TRUE(other->roleAnchor->getName().empty()) << "the other half is untouched";
        side->ball->removeFromParent();
        side->ball = nullptr;
    }
}

}  // namespace
