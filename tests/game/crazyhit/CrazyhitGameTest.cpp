#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "Controls/CSNode.h"
#include "engine/base/Log.h"
#include "engine/render/ClippingNodes.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/support/MatchFixture.h"
#include "game/support/RealScreensMatch.h"
#include "games/crazyhit/CrazyhitBot.h"
#include "games/crazyhit/CrazyhitContainer.h"
#include "games/crazyhit/CrazyhitGame.h"

namespace {

using Side = CrazyhitContainer;

class CrazyhitMatch : public MatchTest {
protected:
    CrazyhitMatch() = default;
    explicit CrazyhitMatch(eng::Size screen) : MatchTest(screen) {}

    // From the menu to the go moment of the first round.
    CrazyhitGame* playing() { return startPlaying<CrazyhitGame>(CrazyhitGame::kMacro); }
    static Side* sideOf(CrazyhitGame* crazyhit, bool isTop) {
        return isTop ? crazyhit->topSide : crazyhit->bottomSide;
    }
    // The side's fish shoots up to the other side's button.
    bool winRound(CrazyhitGame* crazyhit, bool isTop) {
        Side* side = sideOf(crazyhit, isTop);
        side->fishTarget = side->fishLimit + 2000;
        return stepSecondsUntil(
            [crazyhit] { return crazyhit->roundState == CrazyhitGame::kBombed; }, 3);
    }
    bool stepUntilNextRound(CrazyhitGame* crazyhit) {
        return stepSecondsUntil(
            [crazyhit] { return crazyhit->roundState == CrazyhitGame::kPlaying; }, 6);
    }
    static bool shows(const eng::Sprite* sprite, const std::string& frame) {
        return sprite->getSpriteFrame() &&
               sprite->getSpriteFrame() ==
                   eng::SpriteFrameCache::getInstance().getSpriteFrameByName(frame);
    }
    static int lightsOn(const Side* side) {
        const eng::Node* lights = side->board->getRootNode()->getChildByTag(Side::kLightsTag);
        int count = 0;
        for (const eng::Node* child : lights->getChildren())
            count += child->getTag() == -1 ? 1 : 0;  // the sockets are tagged, the lights not
        return count;
    }
    // The window point of the other side's button face, and of this side's fish nose.
    static eng::Vec2 buttonInWindow(const Side* side) {
        return side->button->getParent()->convertToWorldSpace(side->buttonRest);
    }
    static eng::Vec2 noseInWindow(const Side* side) {
        return side->fish->getParent()->convertToWorldSpace(side->fish->getPosition());
    }
};

TEST_F(CrazyhitMatch, BuildsTheCanTheClippedFishTheHiddenBombAndACatOnEachSide) {
    startMatch(CrazyhitGame::kMacro);
    CrazyhitGame* crazyhit = gameAs<CrazyhitGame>();
    ASSERT_NE(crazyhit, nullptr);
    EXPECT_EQ(crazyhit->roundState, CrazyhitGame::kWaiting);
    for (const Side* side : {crazyhit->bottomSide, crazyhit->topSide}) {
        SCOPED_TRACE(side->isTop);
        EXPECT_EQ(side->bgContainer, side->isTop ? crazyhit->topBg : crazyhit->bottomBg);
        EXPECT_EQ(side->fgContainer, side->isTop ? crazyhit->topFg : crazyhit->bottomFg);
        EXPECT_EQ(side->pows.size(), static_cast<size_t>(Side::kPowCount));
        EXPECT_NE(dynamic_cast<const eng::ClippingNode*>(side->fish->getParent()), nullptr);
        EXPECT_EQ(side->fish->getParent()->getParent()->getTag(), Side::kMouthTag);
        EXPECT_EQ(side->tapMarker->getTag(), Side::kTapMarkerTag);
        EXPECT_FALSE(side->tapMarker->isVisible());
        EXPECT_TRUE(shows(side->button, "crazyhit_button_on.png"));
        EXPECT_FALSE(side->bomb->isVisible()) << "it waits out of sight for the round";
        ASSERT_NE(side->role, nullptr);
        EXPECT_EQ(side->role->roleSide, side->isTop ? 1 : 0);
        EXPECT_EQ(side->role->playerIndex, global().getPlayerIndex(side->isTop));
        EXPECT_FALSE(side->isAI);
        EXPECT_EQ(side->startDelay, Side::kStartDelay);
        EXPECT_EQ(lightsOn(side), 0);
    }
}

// The fish of one side rises straight up to the other side's button, on any screen shape.
TEST_F(CrazyhitMatch, EachFishRisesStraightTowardsTheOtherSidesButton) {
    CrazyhitGame* crazyhit = playing();
    ASSERT_NE(crazyhit, nullptr);
    for (bool isTop : {false, true}) {
        SCOPED_TRACE(isTop);
        const Side* side = sideOf(crazyhit, isTop);
        EXPECT_NEAR(noseInWindow(side).x, buttonInWindow(side->opponent).x, 1);
        EXPECT_FLOAT_EQ(side->getFishHeight(), Side::kFishRestHeight);
        EXPECT_GT(side->fishLimit, 600) << "the button is beyond the middle of the screen";
    }
    EXPECT_FLOAT_EQ(crazyhit->bottomSide->fishLimit, crazyhit->topSide->fishLimit);
}

TEST_F(CrazyhitMatch, WithoutTapsTheFishStaysAtRestAndNobodyWins) {
    CrazyhitGame* crazyhit = playing();
    ASSERT_NE(crazyhit, nullptr);
    stepSeconds(8);
    for (bool isTop : {false, true})
        EXPECT_FLOAT_EQ(sideOf(crazyhit, isTop)->getFishHeight(), Side::kFishRestHeight);
    EXPECT_EQ(crazyhit->roundState, CrazyhitGame::kPlaying);
    EXPECT_EQ(topScore() + bottomScore(), 0);
}

// Each touch that begins is one tap for the side whose half it is in: a tap lifts the
// target by 10 (in window units), shows a pow, flips the can's marker and counts.
TEST_F(CrazyhitMatch, TapsGoToTheHalfTheyAreInOneTapPerFinger) {
    struct Case {
        const char* what;
        std::vector<eng::Vec2> points;  // window points, all at once
        int bottomTaps, topTaps;
    };
    const float w = winSize().width, h = winSize().height;
    const std::vector<Case> cases = {
        {"one tap below", {{w / 2, 300}}, 1, 0},
        {"one tap above", {{w / 2, h - 300}}, 0, 1},
        {"on the middle line: the bottom side", {{w / 2, h / 2}}, 1, 0},
        {"just above the middle line", {{w / 2, h / 2 + 1}}, 0, 1},
        {"five fingers at once below",
         {{100, 200}, {300, 200}, {500, 200}, {700, 200}, {900, 200}},
         5,
         0},
        {"both players at once", {{200, 400}, {w - 200, h - 400}, {400, 500}}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CrazyhitGame* crazyhit = playing();
        ASSERT_NE(crazyhit, nullptr);
        crazyhit->handleTaps(c.points);
        for (bool isTop : {false, true}) {
            const Side* side = sideOf(crazyhit, isTop);
            const int taps = isTop ? c.topTaps : c.bottomTaps;
            EXPECT_EQ(side->tapCount, taps);
            EXPECT_FLOAT_EQ(side->fishTarget, Side::kFishRestHeight + Side::kRisePerTap * taps);
            EXPECT_EQ(side->tapMarker->isVisible(), taps % 2 == 1);
            const auto shown = std::count_if(side->pows.begin(), side->pows.end(),
                                             [](const eng::Sprite* p) { return p->getOpacity(); });
            EXPECT_EQ(shown, taps);
        }
    }
}

// Through the real listener: touches before the go moment, and between a bomb and the next
// round's go moment, do nothing.
TEST_F(CrazyhitMatch, TapsCountOnlyWhileARoundIsOn) {
    startMatch(CrazyhitGame::kMacro);
    CrazyhitGame* crazyhit = gameAs<CrazyhitGame>();
    ASSERT_NE(crazyhit, nullptr);
    stepSeconds(1.5);
    tapSide(false, {768, 400});
    EXPECT_EQ(crazyhit->bottomSide->tapCount, 0) << "before the go moment";
    ASSERT_TRUE(stepUntilBothReady());
    step();
    tapSide(false, {768, 400});
    tapSide(true, {768, 400}, 2);
    EXPECT_EQ(crazyhit->bottomSide->tapCount, 1);
    EXPECT_EQ(crazyhit->topSide->tapCount, 1);
    ASSERT_TRUE(winRound(crazyhit, true));
    tapSide(false, {768, 400});
    stepSeconds(2);
    tapSide(false, {768, 400});
    EXPECT_EQ(crazyhit->bottomSide->tapCount, 0) << "a new round counts from 0";
    ASSERT_TRUE(stepUntilNextRound(crazyhit));
    tapSide(false, {768, 400});
    EXPECT_EQ(crazyhit->bottomSide->tapCount, 1);
}

// The fish closes the same share of the distance to its target every second, so a burst of
// taps carries it on after the last tap, slower and slower.
TEST_F(CrazyhitMatch, TheFishKeepsRisingAfterABurstAndSlowsAsItNearsItsTarget) {
    CrazyhitGame* crazyhit = playing();
    ASSERT_NE(crazyhit, nullptr);
    Side* side = crazyhit->bottomSide;
    for (int i = 0; i < 20; ++i)
        tapSide(false, {600, 300});
    const float target = side->fishTarget;
    EXPECT_FLOAT_EQ(target, Side::kFishRestHeight + 20 * Side::kRisePerTap);
    float before = side->getFishHeight();
    float lastGain = target;
    for (double t : {0.25, 0.5, 0.75, 1.0}) {
        SCOPED_TRACE(t);
        stepSeconds(0.25);
        const float now = side->getFishHeight();
        EXPECT_GT(now, before);
        EXPECT_LT(now, target);
        EXPECT_LT(now - before, lastGain);
        lastGain = now - before;
        before = now;
    }
    // After a second about 1 - 1/e of the way.
    EXPECT_NEAR(side->getFishHeight() - Side::kFishRestHeight, 200 * 0.63f, 10);
}

// A frame of several seconds (a stall, or a large fixed step) takes the fish to its target,
// not past it: it would otherwise reach the button without the taps for it.
TEST_F(CrazyhitMatch, ALongFrameNeverCarriesTheFishPastItsTarget) {
    CrazyhitGame* crazyhit = playing();
    ASSERT_NE(crazyhit, nullptr);
    Side* side = crazyhit->bottomSide;
    side->fishTarget = side->fishLimit - 50;
    step(1, 3.0f);
    EXPECT_FLOAT_EQ(side->getFishHeight(), side->fishLimit - 50);
    EXPECT_EQ(crazyhit->roundState, CrazyhitGame::kPlaying);
    EXPECT_EQ(bottomScore(), 0);
}

TEST_F(CrazyhitMatch, TheTapSoundsPitchRisesByAnEightiethATap) {
    struct Case {
        int taps;
        float pitch;
    };
    for (const Case& c : {Case{1, 0.5125f}, Case{2, 0.525f}, Case{40, 1.0f}, Case{80, 1.5f}}) {
        SCOPED_TRACE(c.taps);
        EXPECT_FLOAT_EQ(Side::tapPitch(c.taps), c.pitch);
    }
}

// The knock: the button goes down, the bang comes a tenth of a second later, the loser's cat
// is blown up into its lost pose, and the winner gets a light and the point.
TEST_F(CrazyhitMatch, AFishAtTheButtonSetsOffTheBombAndWinsTheRound) {
    CrazyhitGame* crazyhit = playing();
    ASSERT_NE(crazyhit, nullptr);
    Side* winner = crazyhit->bottomSide;
    Side* loser = crazyhit->topSide;
    CSNode* winnerCat = winner->role;
    ASSERT_TRUE(winRound(crazyhit, false));
    EXPECT_FLOAT_EQ(winner->getFishHeight(), winner->fishLimit) << "it stops at the button";
    EXPECT_TRUE(shows(loser->button, "crazyhit_button_off.png"));
    EXPECT_FLOAT_EQ(loser->button->getPositionY(), loser->buttonRest.y - Side::kPressDepth);
    EXPECT_TRUE(shows(winner->button, "crazyhit_button_on.png"));
    EXPECT_EQ(bottomScore(), 0) << "not before the bang";

    stepSeconds(Side::kBangDelay + 0.05);
    EXPECT_EQ(bottomScore(), 1);
    EXPECT_EQ(topScore(), 0);
    EXPECT_EQ(lightsOn(winner), 1);
    EXPECT_EQ(lightsOn(loser), 0);
    EXPECT_EQ(loser->role, nullptr);
    ASSERT_NE(loser->lostFigure, nullptr);
    EXPECT_EQ(loser->lostFigure->getFileName(), "roles/anim_lost.csb");
    EXPECT_FALSE(loser->bomb->isVisible());
    EXPECT_EQ(winner->role, winnerCat);

    // The next round: the winner keeps its cat, the loser gets a fresh one and its bomb back.
    ASSERT_TRUE(stepUntilNextRound(crazyhit));
    EXPECT_EQ(winner->role, winnerCat);
    ASSERT_NE(loser->role, nullptr);
    EXPECT_EQ(loser->lostFigure, nullptr);
    EXPECT_TRUE(loser->bomb->isVisible());
    EXPECT_TRUE(shows(loser->button, "crazyhit_button_on.png"));
    EXPECT_FLOAT_EQ(loser->button->getPositionY(), loser->buttonRest.y);
    for (const Side* side : {winner, loser}) {
        EXPECT_FLOAT_EQ(side->getFishHeight(), Side::kFishRestHeight);
        EXPECT_FLOAT_EQ(side->fishTarget, Side::kFishRestHeight);
    }
}

// A board file without the light places still counts the round, and says what it lacks.
TEST_F(CrazyhitMatch, ABoardWithoutItsLightsStillCountsTheRound) {
    CrazyhitGame* crazyhit = playing();
    ASSERT_NE(crazyhit, nullptr);
    crazyhit->bottomSide->board->getRootNode()->getChildByTag(Side::kLightsTag)->removeFromParent();
    test::LogCapture log;
    ASSERT_TRUE(winRound(crazyhit, false));
    stepSeconds(Side::kBangDelay + 0.05);
    EXPECT_EQ(bottomScore(), 1);
    EXPECT_TRUE(log.contains("crazyhit: crazyhit_bg.csb has no place for light 1"));
    EXPECT_TRUE(stepUntilNextRound(crazyhit));
}

// The loser's button is still down when the next round measures how far the winner's fish
// must go; both fish must still have the same way to go.
TEST_F(CrazyhitMatch, BothFishHaveTheSameWayToGoInEveryRound) {
    CrazyhitGame* crazyhit = playing();
    ASSERT_NE(crazyhit, nullptr);
    const float firstLimit = crazyhit->bottomSide->fishLimit;
    for (bool topWins : {true, false, true}) {
        SCOPED_TRACE(topWins);
        ASSERT_TRUE(winRound(crazyhit, topWins));
        ASSERT_TRUE(stepUntilNextRound(crazyhit));
        EXPECT_FLOAT_EQ(crazyhit->bottomSide->fishLimit, firstLimit);
        EXPECT_FLOAT_EQ(crazyhit->topSide->fishLimit, firstLimit);
    }
}

// The first side to three rounds wins, whatever the other side has; the match then ends with
// the game-set banner and the end screen, and no new round starts.
TEST_F(CrazyhitMatch, TheThirdRoundWonEndsTheMatch) {
    struct Case {
        int top, bottom;
        bool topWins;
    };
    for (const Case& c :
         {Case{2, 2, false}, Case{2, 0, true}, Case{0, 2, false}, Case{1, 2, true}}) {
        SCOPED_TRACE(testing::Message()
                     << c.top << ":" << c.bottom << (c.topWins ? " top" : " bottom"));
        const int endsBefore = timesOpened("end screen");
        CrazyhitGame* crazyhit = playing();
        ASSERT_NE(crazyhit, nullptr);
        setScores(c.top, c.bottom);
        ASSERT_TRUE(winRound(crazyhit, c.topWins));
        stepSeconds(Side::kBangDelay + 0.05);
        const bool ends = (c.topWins ? c.top : c.bottom) + 1 == CrazyhitGame::kRoundsToWin;
        EXPECT_EQ(topScore(), c.top + (c.topWins ? 1 : 0));
        EXPECT_EQ(bottomScore(), c.bottom + (c.topWins ? 0 : 1));
        stepSeconds(CrazyhitGame::kNextRoundDelay + 0.1);
        EXPECT_EQ(crazyhit->bottomFg->getChildByTag(BaseGame::kShadeTag) != nullptr, ends);
        if (ends) {
            EXPECT_TRUE(stepUntilEndScreenAfter(endsBefore, 4));
        } else {
            EXPECT_TRUE(stepUntilNextRound(crazyhit));
            EXPECT_EQ(timesOpened("end screen"), endsBefore);
        }
    }
}

// Two bots play whole matches through the touch path; over a few seeds each side wins some.
TEST_F(CrazyhitMatch, BotsOnBothSidesPlayWholeMatchesThatEitherSideCanWin) {
    int bottomWins = 0, topWins = 0;
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        const int endsBefore = timesOpened("end screen");
        startMatch(CrazyhitGame::kMacro);
        CrazyhitGame* crazyhit = gameAs<CrazyhitGame>();
        ASSERT_NE(crazyhit, nullptr);
        const eng::RefPtr<CrazyhitBot> bottomBot = CrazyhitBot::attach(crazyhit, false);
        const eng::RefPtr<CrazyhitBot> topBot = CrazyhitBot::attach(crazyhit, true);
        ASSERT_TRUE(stepUntilEndScreenAfter(endsBefore, 240));
        const int top = topScore(), bottom = bottomScore();
        EXPECT_EQ(std::max(top, bottom), CrazyhitGame::kRoundsToWin);
        EXPECT_LT(std::min(top, bottom), CrazyhitGame::kRoundsToWin);
        EXPECT_GT(bottomBot->getTapCount(), 100);
        EXPECT_GT(topBot->getTapCount(), 100);
        bottomWins += bottom > top ? 1 : 0;
        topWins += top > bottom ? 1 : 0;
    }
    EXPECT_GT(bottomWins, 0);
    EXPECT_GT(topWins, 0);
}

}  // namespace

namespace {

// On the narrowest phone shape every piece of both sides stays on the screen and the fish
// still rise under the buttons.
class CrazyhitNarrowMatch : public CrazyhitMatch {
protected:
    CrazyhitNarrowMatch() : CrazyhitMatch({946, 2048}) {}
};

TEST_F(CrazyhitNarrowMatch, EverythingStaysOnTheScreen) {
    CrazyhitGame* crazyhit = playing();
    ASSERT_NE(crazyhit, nullptr);
    const float w = winSize().width;
    for (bool isTop : {false, true}) {
        SCOPED_TRACE(isTop);
        const Side* side = sideOf(crazyhit, isTop);
        EXPECT_NEAR(noseInWindow(side).x, buttonInWindow(side->opponent).x, 1);
        for (const eng::Node* node :
             {static_cast<const eng::Node*>(side->can), static_cast<const eng::Node*>(side->bomb),
              static_cast<const eng::Node*>(side->role)}) {
            const eng::Vec2 at = node->getParent()->convertToWorldSpace(node->getPosition());
            // Half the widest of them (the bomb with its wings, 232 either way, at s).
            const float half = 232 * node->getScaleX();
            EXPECT_GT(at.x - half, 0);
            EXPECT_LT(at.x + half, w);
        }
    }
}

}  // namespace

namespace {

// From the start screen through a whole match to the end screen, on the real screens, as
// `--game crazyhit --autoplay` plays it.
class CrazyhitAutoplay : public RealScreensMatch<> {};

TEST_F(CrazyhitAutoplay, BotsPlayFromTheStartScreenToTheEndScreen) {
    test::LogCapture log;
    global().singleMode = false;
    global().startGame(CrazyhitGame::kMacro, -1, false);
    ASSERT_TRUE(stepSecondsUntil([this] { return onEndScreen(); }, 400));
    const int top = topScore(), bottom = bottomScore();
    EXPECT_EQ(std::max(top, bottom), CrazyhitGame::kRoundsToWin);
    EXPECT_LT(std::min(top, bottom), CrazyhitGame::kRoundsToWin);
    ASSERT_EQ(global().matchHistory.size(), 1u);
    EXPECT_EQ(global().matchHistory[0].gameMacro, CrazyhitGame::kMacro);
    EXPECT_EQ(global().matchHistory[0].topScore, top);
    EXPECT_EQ(global().matchHistory[0].bottomScore, bottom);
    stepSeconds(4);
    EXPECT_EQ(eng::MissingAssets::count(), 0u) << missingAssets();
    EXPECT_FALSE(log.contains("crazyhit:")) << "no complaint about the game's files";
}

}  // namespace
