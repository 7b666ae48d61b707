/*
 * Drives headless curling matches through simulated fingers and reads the game's own state back to
 * check scoring, grabbing, sliding and the end of the match. Most tests start from playing(),
 * which stops with the bottom player's first stone out and untouched, then throw with the
 * fixture's hand and step until the throw is counted. Calling playing() again inside a loop starts
 * a fresh match, so node and body pointers are fetched anew for each case. Some tests write
 * straight to physics bodies, node names or the stone list to set up positions that a throw could
 * not hit exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/Global.h"
#include "engine/render/LabelAtlas.h"
#include "game/curling/CurlingFixture.h"

namespace {

using Side = bool;
constexpr Side kTop = true, kBottom = false;

// Adds nothing to the fixture. googletest names a suite after its fixture class, so this keeps
// these tests apart from the CurlingTest suite used with the bots.
class CurlingMatch : public CurlingTest {};

// --- the rules
// ------------------------------------------------------------------------------------

TEST(CurlingRules, PointsFallOffRingByRing) {
    // Distances are from the centre of the house. A ring's outer edge belongs to the next ring
    // out: 15.9 still earns 4, while exactly 16 earns 3, and from 440 on a stone earns nothing.
    struct Case {
        float distance;
        int points;
    };
    for (const Case& c :
         {Case{0, 4}, Case{15.9f, 4}, Case{16, 3}, Case{189.9f, 3}, Case{190, 2}, Case{289.9f, 2},
          Case{290, 1}, Case{439.9f, 1}, Case{440, 0}, Case{2000, 0}}) {
        SCOPED_TRACE(c.distance);
        EXPECT_EQ(CurlingGame::pointsAt(c.distance), c.points);
    }
}

// Uses startMatch instead of playing(), which would step past the waiting state and the four
// untouched stones a side that are checked first.
TEST_F(CurlingMatch, OpensWithBothSidesEmptyAndTheBottomPlayerThrowingFirst) {
    startMatch(CurlingGame::kMacro);
    CurlingGame* curling = gameAs<CurlingGame>();
    ASSERT_NE(curling, nullptr);
    ASSERT_NE(curling->physicsWorld, nullptr);
    for (const CurlingContainer* side : {curling->bottomSide, curling->topSide}) {
        EXPECT_EQ(side->waitingRoles.size(), 4u);
        EXPECT_EQ(side->scoreLabel->getString(), "00");
        EXPECT_EQ(side->startDelay, CurlingContainer::kOpeningDelay);
    }
    EXPECT_EQ(curling->decos.size(), 15u);
    EXPECT_EQ(curling->snowflakes.size(), 6u);
    EXPECT_EQ(curling->roundState, CurlingGame::kWaiting);

    ASSERT_TRUE(stepUntilBothReady());
    step();
    // A throw is counted when its stone is handed out, not when it is let go: the count is already
    // 1 and the bottom side's waiting stones have gone from 4 to 3, though nobody has touched the
    // ice.
    EXPECT_EQ(curling->throwCount, 1);
    ASSERT_NE(curling->currentStone, nullptr);
    EXPECT_EQ(curling->currentStone->getName(), CurlingGame::kBottomName);
    EXPECT_EQ(curling->bottomSide->waitingRoles.size(), 3u);
    EXPECT_NE(curling->bottomSide->getChildByTag(CurlingContainer::kBubbleTag), nullptr)
        << "the first throw says how";
    ASSERT_TRUE(stepUntilStoneIsOut(curling));
    EXPECT_NE(curling->bottomSide->whiteLay, nullptr);
    EXPECT_EQ(curling->topSide->whiteLay, nullptr);
}

TEST_F(CurlingMatch, ScoresAreCountedAfreshFromWhereAllStonesLie) {
    CurlingGame* curling = playing();
    ASSERT_NE(curling, nullptr);
    struct Stone {
        Side side;
        float dx, dy;  // from the centre
    };
    struct Case {
        const char* name;
        std::vector<Stone> stones;
        int top, bottom;
    };
    // Worked through for the first case: bottom stones at distances 10 and 200 earn 4 + 2 = 6, and
    // the top stone at 300 earns 1. In the last case 0, 100, 100 and 250 give 4 + 3 + 3 + 2 = 12,
    // so a side's total is the sum over its stones and not its best one.
    const std::vector<Case> cases = {
        {"button and rings", {{kBottom, 0, 10}, {kBottom, 200, 0}, {kTop, 0, -300}}, 1, 6},
        {"just outside each ring", {{kTop, 16, 0}, {kTop, 0, 190}, {kBottom, -290, 0}}, 5, 1},
        {"off the house", {{kTop, 440, 0}, {kBottom, 0, 700}}, 0, 0},
        {"every stone counts",
         {{kTop, 0, 0}, {kTop, 0, 100}, {kTop, 100, 0}, {kTop, 0, 250}},
         12,
         0},
    };
    // Expected to hold just the waiting stone, as playing() stops at the first one. The clean-up
    // below spares the last entry alone, so any other real stone in here would be taken off the
    // ice too.
    const std::vector<CSNode*> real = curling->stones;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        curling->stones = real;  // the waiting stone, far from the house: nothing
        for (const Stone& s : c.stones) {
            // These stones get a name, which tells the side, and a position, but no throw and no
            // physics step, so they stay exactly on the ring edges the cases ask for.
            CSNode* stone = CSNode::create("roles/anim_curling.csb", "", false);
            stone->setName(s.side == kTop ? CurlingGame::kTopName : CurlingGame::kBottomName);
            stone->setPosition(curling->getCentre() + eng::Vec2{s.dx, s.dy});
            curling->addChild(stone);
            curling->stones.push_back(stone);
        }
        const CurlingGame::Totals totals = curling->countStones();
        EXPECT_EQ(totals.top, c.top);
        EXPECT_EQ(totals.bottom, c.bottom);
        for (CSNode* stone : curling->stones)
            if (stone != real.back()) stone->removeFromParent();
    }
    // The last case's stones have left the scene, so their pointers must not stay in the game's
    // list while the fixture shuts the match down.
    curling->stones = real;
}

TEST_F(CurlingMatch, ScoreLabelShowsTwoDigitsAndBouncesOnlyWhenItChanges) {
    startMatch(CurlingGame::kMacro);
    CurlingGame* curling = gameAs<CurlingGame>();
    ASSERT_NE(curling, nullptr);
    CurlingContainer* side = curling->topSide;
    struct Case {
        int score;
        const char* shown;
        bool bounces;
    };
    // The order matters, as each case starts from the text the one before left. The second 5 finds
    // "05" already shown and so must not bounce; 100 and -1 do not fit two digits and must leave
    // "12" standing.
    for (const Case& c : {Case{5, "05", true}, Case{5, "05", false}, Case{12, "12", true},
                          Case{100, "12", false}, Case{-1, "12", false}}) {
        SCOPED_TRACE(c.score);
        // Ends the bounce of the case before, which would otherwise count as a running action of
        // this one, and undoes whatever scale it was stopped at.
        side->scoreLabel->stopAllActions();
        side->scoreLabel->setScale(CurlingContainer::kScoreScale);
        side->setScore(c.score);
        EXPECT_EQ(side->scoreLabel->getString(), c.shown);
        EXPECT_EQ(side->scoreLabel->getNumberOfRunningActions() > 0, c.bounces);
    }
}

// --- throwing
// -------------------------------------------------------------------------------------

TEST_F(CurlingMatch, AThrownStoneSlowsDownStopsAndTheOtherSideThrowsNext) {
    CurlingGame* curling = playing();
    ASSERT_NE(curling, nullptr);
    CSNode* stone = curling->currentStone;
    throwTowards(curling, curling->getCentre(), 750);
    ASSERT_EQ(stone->getTag(), CurlingGame::kReleasedTag);
    EXPECT_EQ(curling->joint, nullptr);
    EXPECT_EQ(curling->bottomSide->whiteLay, nullptr) << "the band goes with the release";
    EXPECT_EQ(curling->bottomSide->getChildByTag(CurlingContainer::kBubbleTag), nullptr);

    const eng::PhysicsBody* body = bodyOf(curling, stone);
    float speed = body->getVelocity().length();
    EXPECT_GT(speed, 500);
    bool slowing = true;
    // Steps by hand instead of with stepUntilScored so that the speed can be compared after each
    // frame.
    while (curling->roundState == CurlingGame::kPlaying) {
        step();
        const float now = body->getVelocity().length();
        // The 0.01 leaves room for rounding; a real gain in speed during any frame clears the flag
        // for good.
        slowing = slowing && now <= speed + 0.01f;
        speed = now;
        // Gets out of the loop if the game has moved on to the second throw without being seen in
        // another state here.
        ASSERT_LT(curling->throwCount, 2);
    }
    EXPECT_TRUE(slowing);
    // The loop leaves speed at its value from the frame in which the throw was counted. It is
    // squared because the game's rest limit is a squared speed.
    EXPECT_LE(speed * speed, CurlingGame::kRestSpeedSquared);
    // About as far as it was fast, with a damping of 1: into the house.
    EXPECT_LT(at(stone).distance(curling->getCentre()), 200);
    EXPECT_EQ(bottomScore(), curling->countStones().bottom);
    EXPECT_GT(bottomScore(), 0);

    ASSERT_TRUE(stepUntilStoneIsOut(curling));
    EXPECT_EQ(curling->throwCount, 2);
    EXPECT_EQ(curling->currentStone->getName(), CurlingGame::kTopName);
    EXPECT_NE(curling->topSide->whiteLay, nullptr);
}

// Where the stone is let go: out of the zone, or into a side strip even inside it; a finger
// lifted inside the zone leaves it tied where the finger was.
TEST_F(CurlingMatch, TheStoneIsLetGoOnlyOutsideTheThrowingZone) {
    struct Case {
        const char* name;
        eng::Vec2 fingerTo;  // from the stone's place at the bottom middle
        bool released;
    };
    const float w = 1536;
    // The strip cases end at heights 150 and 200, lower than the 230 at which the last case stays
    // tied, so it is the sideways position that lets those stones go.
    for (const Case& c : {Case{"up out of the zone", {w / 2, 420}, true},
                          Case{"into the left strip", {60, 150}, true},
                          Case{"into the right strip", {w - 60, 200}, true},
                          Case{"lifted inside the zone", {w / 2 + 150, 230}, false}}) {
        SCOPED_TRACE(c.name);
        CurlingGame* curling = playing();
        ASSERT_NE(curling, nullptr);
        CSNode* stone = curling->currentStone;
        dragSide(false, at(stone), c.fingerTo, 20, kFinger);
        // The stone is pulled along by the joint and trails the finger, so it gets a second to
        // catch up before its tag and place are read.
        stepSeconds(1);
        EXPECT_EQ(stone->getTag() == CurlingGame::kReleasedTag, c.released);
        EXPECT_EQ(curling->joint == nullptr, c.released);
        if (c.released) continue;
        // Settled where the finger was, and still tied: the next finger, anywhere, drags on.
        EXPECT_LT(at(stone).distance(c.fingerTo), 20);
        // About 720 from the stone, far beyond the reach of a first grab. It works here because
        // the joint was kept when the first finger lifted.
        const eng::Vec2 elsewhere{300, 600};
        touchDown(kFinger + 1, elsewhere);
        // Height 700 is well out of the zone, since 420 was enough in the first case, so this drag
        // must end in a release.
        touchMove(kFinger + 1, {w / 2, 700});
        stepSeconds(0.5);
        touchUp(kFinger + 1, {w / 2, 700});
        EXPECT_EQ(stone->getTag(), CurlingGame::kReleasedTag);
    }
}

TEST_F(CurlingMatch, ATouchFarFromTheStoneBlocksGrabsUntilItLifts) {
    CurlingGame* curling = playing();
    ASSERT_NE(curling, nullptr);
    const eng::Vec2 stone = at(curling->currentStone);
    // The reach of a grab lies between 89 and 91 from the stone's middle. This finger lands just
    // outside it, and while it stays down even the second finger, right on the stone, gets no
    // joint.
    touchDown(1, stone + eng::Vec2{0, 91});
    touchDown(2, stone);
    EXPECT_EQ(curling->joint, nullptr);
    touchUp(2, stone);
    touchUp(1, stone + eng::Vec2{0, 91});
    // Either player may take it, from wherever the stone lies.
    touchDown(3, stone + eng::Vec2{0, 89});
    EXPECT_NE(curling->joint, nullptr);
    touchUp(3, stone);
}

TEST_F(CurlingMatch, StonesKnockEachOtherAndAStoneKnockedAwayLosesItsPoints) {
    CurlingGame* curling = playing();
    ASSERT_NE(curling, nullptr);
    CSNode* first = curling->currentStone;
    throwAndWait(curling, curling->getCentre(), 750);
    const eng::Vec2 resting = at(first);
    const int before = bottomScore();
    // With no points on the board the later check for a lower score could not hold, so a first
    // throw that missed the house stops the test here.
    ASSERT_GT(before, 0);

    // The top player aims straight at it, hard.
    test::LogCapture log;
    // The bottom player throws nothing in between, so a lower bottom score can come only from the
    // first stone having been pushed outwards.
    throwAndWait(curling, resting, 1800);
    EXPECT_GT(at(first).distance(resting), 100) << "the first stone was hit";
    EXPECT_EQ(bottomScore(), curling->countStones().bottom);
    EXPECT_LT(bottomScore(), before);
    EXPECT_EQ(curling->bottomSide->scoreLabel->getString(),
              (bottomScore() < 10 ? "0" : "") + std::to_string(bottomScore()));
}

// A stone rests right where the next one appears; the new stone, waiting for its thrower,
// must not shove it (and so change the score before anyone throws).
TEST_F(CurlingMatch, AWaitingStoneDoesNotShoveAStoneRestingWhereItAppears) {
    CurlingGame* curling = playing();
    ASSERT_NE(curling, nullptr);
    CSNode* first = curling->currentStone;
    // Not throwAndWait: the stone has to be still sliding, with its throw not yet counted, when it
    // is moved below.
    throwTowards(curling, curling->getCentre(), 750);
    ASSERT_EQ(first->getTag(), CurlingGame::kReleasedTag);
    // Knocked back up to the top player's end while it was still sliding.
    const eng::Vec2 topStart{winSize().width / 2 + 40, winSize().height - 150};
    eng::PhysicsBody* body = bodyOf(curling, first);
    // The body is moved, not the node, because the physics world works from the body. With its
    // speed at zero the stone counts as resting and the throw is scored from the new place, far
    // from the house, hence the 0 points at the end.
    body->setPosition(topStart);
    body->setVelocity({0, 0});
    ASSERT_TRUE(stepUntilScored(curling));
    ASSERT_TRUE(stepUntilStoneIsOut(curling));
    ASSERT_EQ(curling->currentStone->getName(), CurlingGame::kTopName);
    // Gives a push between the two overlapping stones time to show before both places are checked.
    stepSeconds(1);
    EXPECT_LT(at(first).distance(topStart), 1);
    EXPECT_LT(at(curling->currentStone).distance({winSize().width / 2, winSize().height - 120}), 1);
    EXPECT_EQ(bottomScore(), 0);
}

TEST_F(CurlingMatch, AFullStrengthThrowStaysOnTheIce) {
    struct Case {
        const char* name;
        eng::Vec2 fingerTo;
    };
    // Each finger ends one point inside the screen's edge, the longest pulls a touch can give from
    // the bottom middle.
    for (const Case& c : {Case{"far end", {768, 2047}}, Case{"far corner", {1, 2047}},
                          Case{"near corner", {1535, 1}}}) {
        SCOPED_TRACE(c.name);
        CurlingGame* curling = playing();
        ASSERT_NE(curling, nullptr);
        CSNode* stone = curling->currentStone;
        // The finger flies there in one frame and lifts: the pull is all the stone gets.
        touchDown(kFinger, at(stone));
        touchMove(kFinger, c.fingerTo);
        touchUp(kFinger, c.fingerTo);
        const float r = CurlingGame::kStoneRadius;
        float fastest = 0;
        bool inside = true;
        // Capped at 1200 frames so that a stone that does not come to rest fails the check on the
        // round state instead of hanging the test.
        for (int frame = 0; frame < 60 * 20 && curling->roundState == CurlingGame::kPlaying;
             ++frame) {
            step();
            const eng::Vec2 p = at(stone);
            // A stone's middle should stay one radius from each edge; the 10 allows for it sinking
            // a little into a wall as it bounces.
            inside = inside && p.x > r - 10 && p.x < winSize().width - r + 10 && p.y > r - 10 &&
                     p.y < winSize().height - r + 10;
            fastest = std::max(fastest, bodyOf(curling, stone)->getVelocity().length());
        }
        EXPECT_TRUE(inside);
        EXPECT_EQ(curling->roundState, CurlingGame::kScored);
        EXPECT_LE(fastest, CurlingGame::kStoneSpeedLimit + 400);
    }
}

// The physics world steps in fixed slices: a stone let go at a given speed comes to rest at
// the same place whatever the frame rate.
TEST_F(CurlingMatch, WhereAStoneStopsDoesNotDependOnTheFrameRate) {
    std::vector<eng::Vec2> rests;
    for (float dt : {1.0f / 30, 1.0f / 60, 1.0f / 144}) {
        SCOPED_TRACE(dt);
        CurlingGame* curling = playing();
        ASSERT_NE(curling, nullptr);
        CSNode* stone = curling->currentStone;
        dragSide(false, at(stone), {768, 420}, 10, kFinger);
        stepSeconds(0.5);
        ASSERT_EQ(stone->getTag(), CurlingGame::kReleasedTag);
        // The drag was needed just to get a proper release. Place, speed and spin are then
        // overwritten, so nothing left over from the drag can make one run differ from the next.
        eng::PhysicsBody* body = bodyOf(curling, stone);
        body->setPosition({600, 400});
        body->setVelocity({150, 800});
        body->setAngularVelocity(0);
        ASSERT_TRUE(stepSecondsUntil(
            [curling] { return curling->roundState == CurlingGame::kScored; }, 15));
        step(1, dt);
        stepSeconds(5, dt);
        rests.push_back(at(stone));
    }
    EXPECT_NEAR(rests[0].x, rests[1].x, 1);
    EXPECT_NEAR(rests[0].y, rests[1].y, 1);
    EXPECT_NEAR(rests[2].x, rests[1].x, 1);
    EXPECT_NEAR(rests[2].y, rests[1].y, 1);
}

TEST_F(CurlingMatch, TheSameThrowsGiveTheSameFinalStones) {
    // Plays four throws in a new match and returns where they came to rest. The sides take turns,
    // so stones of both are among them and may knock each other on the way.
    auto play = [this] {
        std::vector<eng::Vec2> finals;
        CurlingGame* curling = playing();
        if (!curling) return finals;
        const eng::Vec2 centre = curling->getCentre();
        const eng::Vec2 aims[] = {centre + eng::Vec2{-60, 40}, centre, centre + eng::Vec2{80, 0},
                                  centre + eng::Vec2{0, -90}};
        for (const eng::Vec2& aim : aims)
            throwAndWait(curling, aim, 820);
        // The four thrown ones; the fifth is waiting for its thrower.
        for (size_t i = 0; i < 4 && i < curling->stones.size(); ++i)
            finals.push_back(at(curling->stones[i]));
        return finals;
    };
    const std::vector<eng::Vec2> first = play();
    Global::GetInstance()->firstTurnToggle = false;  // the same thrower opens again
    const std::vector<eng::Vec2> second = play();
    // play() returns an empty list when the match does not start, and two empty lists would
    // compare as equal; asking for four rules that out.
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        // Compared exactly, with no tolerance: the same touches on the same frames must give the
        // same floating-point results.
        EXPECT_EQ(first[i], second[i]);
    }
}

TEST_F(CurlingMatch, TheEighthThrowEndsTheMatchOnceWithTheHigherScoreWinning) {
    CurlingGame* curling = playing();
    ASSERT_NE(curling, nullptr);
    const eng::Vec2 centre = curling->getCentre();
    for (int i = 0; i < CurlingGame::kThrows; ++i) {
        SCOPED_TRACE(i);
        // The count runs one ahead of i because the stone now waiting is already included.
        ASSERT_EQ(curling->throwCount, i + 1);
        // The bottom side keeps its stones close; the top side throws short of the house.
        const bool top = CurlingGame::isTopStone(curling->currentStone);
        // The integer division gives both throws of a pair the same column: i = 0 and 1 aim 255
        // left of the centre, then come 85 left, 85 right and 255 right. On target, the bottom
        // side's stones earn 2, 3, 3 and 2, while the top side's, 600 up, lie beyond the 440 where
        // points end.
        const float x = centre.x + static_cast<float>((i / 2) * 170 - 255);
        throwAndWait(curling, {x, top ? centre.y + 600 : centre.y}, top ? 400 : 750);
    }
    // After the eighth throw throwAndWait does not wait for another stone, so the round is still
    // in its scored state here.
    EXPECT_EQ(curling->roundState, CurlingGame::kScored);
    stepSeconds(CurlingGame::kGameSetDelay + 0.1);
    EXPECT_NE(curling->bottomFg->getChildByTag(BaseGame::kShadeTag), nullptr);
    EXPECT_EQ(curling->stones.size(), 8u);
    EXPECT_TRUE(curling->bottomSide->waitingRoles.empty());
    EXPECT_GT(bottomScore(), topScore());
    // The extra second gives a second end screen time to open, which the count of 1 would then
    // catch.
    stepSeconds(BaseGame::kGameSetSeconds + 1);
    EXPECT_EQ(timesOpened("end screen"), 1);
}

// Bad input: many fingers at once, on the middle line and off the stone, do no harm; the
// first one down is the one that drags.
TEST_F(CurlingMatch, ManyFingersAtOnceMoveOnlyTheFirst) {
    CurlingGame* curling = playing();
    ASSERT_NE(curling, nullptr);
    const eng::Vec2 stone = at(curling->currentStone);
    touchDown(1, stone);
    // Ten more fingers at x from 200 to 1100 on the middle line, none near the stone. They then
    // slide towards the bottom edge, so if one of them had hold of the stone it would be pulled
    // from its place.
    for (int id = 2; id < 12; ++id)
        touchDown(id, {static_cast<float>(id * 100), winSize().height / 2});
    for (int id = 2; id < 12; ++id)
        touchMove(id, {static_cast<float>(id * 100), 10});
    stepSeconds(0.3);
    EXPECT_LT(at(curling->currentStone).distance(stone), 2);
    // The first finger has kept its hold through all of that; 400 upwards takes the stone out of
    // the zone and so lets it go.
    touchMove(1, stone + eng::Vec2{0, 400});
    stepSeconds(0.3);
    for (int id = 1; id < 12; ++id)
        touchUp(id, {0, 0});
    EXPECT_EQ(curling->currentStone->getTag(), CurlingGame::kReleasedTag);
}

}  // namespace
