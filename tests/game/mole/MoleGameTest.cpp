/*
 * Plays the mole game through the real match screens and checks its layout, scoring, timing and
 * end. Both sides show one shared array of holes, which the tests write directly to put a chosen
 * cat in a chosen hole. A change there reaches the screen on the next step, so tests step between
 * setting a hole and looking at its figure. Most taps land at the figure's place in the window,
 * and scores are then read back from the match.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "Controls/CSNode.h"
#include "engine/render/ClippingNodes.h"
#include "engine/render/LabelAtlas.h"
#include "game/support/MatchFixture.h"
#include "games/mole/MoleBot.h"
#include "games/mole/MoleContainer.h"
#include "games/mole/MoleGame.h"

namespace {

constexpr int kMoleMacro = MoleGame::kMacro;

// Drives one match at a time. The bool that picks a side means the top one when true, and
// showsOpponent is meant from each side's own view, so the same hole shows a different cat above
// and below.
class MoleMatch : public MatchTest {
protected:
    // From the menu to the go moment of both sides, with every hole shut.
    MoleGame* playing() {
        startMatch(kMoleMacro);
        MoleGame* mole = gameAs<MoleGame>();
        // Null covers both a wrong or absent game and sides that never got ready, so callers
        // assert on the result before using it.
        if (!mole || !stepUntilBothReady()) return nullptr;
        return mole;
    }
    // Keeps only hole i open (the others shut this frame) and lets its cat come all the way up.
    static void openOnly(MoleGame* mole, int hole, bool showsOpponent, float seconds) {
        // Clears the whole array first, then fills the one entry; the game itself may open others
        // again on later steps.
        mole->holes.fill({});
        mole->holes[static_cast<size_t>(hole)] = {showsOpponent, seconds};
    }
    void raise(MoleGame* mole, int hole, bool showsOpponent) {
        // Three seconds keep the hole open well past the rise, so the cat is not yet ducking when
        // a test taps it.
        openOnly(mole, hole, showsOpponent, 3);
        for (int frame = 0; frame < 15; ++frame) {
            step();
            // Shuts whatever the game opened during this step, before the next one can build on
            // it. The chosen hole is left alone, so its remaining time keeps running down.
            for (size_t i = 0; i < mole->holes.size(); ++i)
                if (static_cast<int>(i) != hole) mole->holes[i] = {};
        }
    }
    static MoleContainer* sideOf(MoleGame* mole, bool isTop) {
        return isTop ? mole->topSide : mole->bottomSide;
    }
    void tapCat(MoleGame* mole, bool isTop, int hole) {
        tap(sideOf(mole, isTop)->getFigureCentreInWindow(hole));
    }
    // Counts direct children of the overlay whose text matches exactly, so "+1" finds the score
    // pop-ups and leaves other labels out.
    static int countPopUps(const SideContainer* overlay, const std::string& text) {
        int count = 0;
        for (const eng::Node* child : overlay->getChildren())
            if (const auto* label = dynamic_cast<const eng::LabelAtlas*>(child))
                count += label->getString() == text ? 1 : 0;
        return count;
    }
};

TEST_F(MoleMatch, BuildsSevenMaskedHolesAndTheScoreOnEachSide) {
    // No wait for the go moment here: the opening delay is checked at its full value and the round
    // must still be waiting.
    startMatch(kMoleMacro);
    MoleGame* mole = gameAs<MoleGame>();
    ASSERT_NE(mole, nullptr);
    for (const MoleContainer* side : {mole->bottomSide, mole->topSide}) {
        ASSERT_EQ(side->slots.size(), 7u);
        for (const eng::Node* slot : side->slots) {
            // The clipping parent is what hides the part of a cat that is still below its hole.
            EXPECT_NE(dynamic_cast<const eng::ClippingNode*>(slot->getParent()), nullptr);
            EXPECT_EQ(slot->getTag(), MoleContainer::kSlotTag);
        }
        EXPECT_EQ(side->scoreLabel->getString(), "0");
        EXPECT_EQ(side->startDelay, MoleContainer::kOpeningDelay);
    }
    EXPECT_EQ(mole->roundState, MoleGame::kWaiting);
}

// The score reads "0 / 30": the slash sits centred between the two, at the height of both.
TEST_F(MoleMatch, TheSlashIsCentredBetweenTheScoreAndTheGoal) {
    startMatch(kMoleMacro);
    const eng::Node* display = gameAs<MoleGame>()->bottomSide->scoreLabel->getParent();
    ASSERT_NE(display, nullptr);
    const eng::Node* slash = nullptr;
    const eng::Node* goal = nullptr;
    // The labels are told apart by their text, as the display gives no other handle on them here.
    for (const eng::Node* child : display->getChildren()) {
        const auto* label = dynamic_cast<const eng::LabelAtlas*>(child);
        if (label && label->getString() == "/") slash = child;
        if (label && label->getString() == "30") goal = child;
    }
    ASSERT_NE(slash, nullptr);
    ASSERT_NE(goal, nullptr);
    // Bounding boxes are in the parent's coordinates, so a middle at 0, 0 means the slash sits on
    // the display's origin. The goal's left edge then lies about 32 to the right of it.
    const eng::Rect box = slash->getBoundingBox();
    EXPECT_NEAR(box.midX(), 0, 0.5);
    EXPECT_NEAR(box.midY(), 0, 0.5);
    EXPECT_NEAR(goal->getBoundingBox().minX() - box.midX(), 32, 0.5);
}

// Each side sees hole i of the same shared state: the opponent's cat for one and the same.
TEST_F(MoleMatch, EachSideSeesTheOtherSidesCatInAnOpponentHole) {
    MoleGame* mole = playing();
    ASSERT_NE(mole, nullptr);
    raise(mole, 3, true);
    const CSNode* bottomCat = mole->bottomSide->getFigure(3);
    const CSNode* topCat = mole->topSide->getFigure(3);
    ASSERT_NE(bottomCat, nullptr);
    ASSERT_NE(topCat, nullptr);
    // Role side 1 is the top player's cat and 0 the bottom player's, so each side sees the
    // other's.
    EXPECT_EQ(bottomCat->roleSide, 1);
    EXPECT_EQ(topCat->roleSide, 0);
    EXPECT_FLOAT_EQ(mole->bottomSide->getSlot(3)->getPositionY(), MoleContainer::kUpY);
}

TEST_F(MoleMatch, TappingTheOpponentsCatScoresOnceAndMarksItDead) {
    MoleGame* mole = playing();
    ASSERT_NE(mole, nullptr);
    raise(mole, 0, true);
    tapCat(mole, false, 0);
    EXPECT_EQ(bottomScore(), 1);
    EXPECT_EQ(mole->bottomSide->scoreLabel->getString(), "1");
    ASSERT_NE(mole->bottomSide->getFigure(0), nullptr);
    // A hit cat stays in its slot under another name, which is how it can still be found here
    // after scoring.
    EXPECT_EQ(mole->bottomSide->getFigure(0)->getName(), MoleContainer::kDeadName);
    EXPECT_EQ(countPopUps(mole->bottomFg, "+1"), 1);

    step();
    tapCat(mole, false, 0);  // the same cat again
    EXPECT_EQ(bottomScore(), 1);
    // Both players race for the same opening: the top one can still score on its side.
    tapCat(mole, true, 0);
    EXPECT_EQ(topScore(), 1);
}

TEST_F(MoleMatch, TappingYourOwnCatCostsTwoButNeverGoesBelowZero) {
    struct Case {
        int before, after;
    };
    // The first two would fall to -2 and -1 and stop at 0; the third has enough to lose and goes
    // from 5 to 3.
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{5, 3}}) {
        SCOPED_TRACE(c.before);
        MoleGame* mole = playing();
        ASSERT_NE(mole, nullptr);
        // The top score comes first, the bottom score second.
        setScores(0, c.before);
        raise(mole, 2, false);
        ASSERT_EQ(mole->bottomSide->getFigure(2)->roleSide, 0);  // the player's own cat
        tapCat(mole, false, 2);
        EXPECT_EQ(bottomScore(), c.after);
        // The pop-up reads "-2" even when fewer points, or none, were there to take.
        EXPECT_EQ(countPopUps(mole->bottomFg, "-2"), 1);
    }
}

TEST_F(MoleMatch, TouchesBeforeTheBottomSidesGoMomentAreIgnored) {
    startMatch(kMoleMacro);
    MoleGame* mole = gameAs<MoleGame>();
    ASSERT_NE(mole, nullptr);
    ASSERT_TRUE(stepUntilReady(true));
    // Both sides may have become ready by now, so the bottom one is set back by hand. The touch is
    // on the top side, which shows that its taps depend on the bottom side too.
    mole->bottomSide->isReady = false;  // the top side went first
    raise(mole, 6, true);
    mole->handleTouches({mole->topSide->getFigureCentreInWindow(6)});
    EXPECT_EQ(topScore(), 0);
}

TEST_F(MoleMatch, ACatDucksWithAFifthOfASecondLeftAndLeavesWhenTheHoleShuts) {
    MoleGame* mole = playing();
    ASSERT_NE(mole, nullptr);
    // Uses openOnly because raise would hold the hole for 3 seconds. Of the 0.3 seconds, under 0.2
    // are left after the 0.12 wait below, so the duck has begun; the further 0.25 runs past the
    // end and the cat is gone.
    openOnly(mole, 1, true, 0.3f);
    const eng::Node* slot = mole->bottomSide->getSlot(1);
    step();
    ASSERT_NE(mole->bottomSide->getFigure(1), nullptr);
    EXPECT_FLOAT_EQ(slot->getPositionY(), MoleContainer::kDownY);
    EXPECT_EQ(slot->getActionByTag(MoleContainer::kDuckActionTag), nullptr);
    stepSeconds(0.12);
    EXPECT_GT(slot->getPositionY(), MoleContainer::kDownY + 100);  // on its way up
    EXPECT_NE(slot->getActionByTag(MoleContainer::kDuckActionTag), nullptr);
    stepSeconds(0.25);
    EXPECT_EQ(mole->bottomSide->getFigure(1), nullptr);
}

TEST_F(MoleMatch, TheThirtiethPointEndsTheMatchAndShutsEveryHole) {
    MoleGame* mole = playing();
    ASSERT_NE(mole, nullptr);
    setScores(12, 29);
    raise(mole, 4, true);
    // Set after raise, which would have shut it again.
    mole->holes[0] = {true, 2};  // another hole still open
    tapCat(mole, false, 4);
    EXPECT_EQ(bottomScore(), 30);
    // The tap adds the point at once, while the end of the round is looked for after a step. One
    // more step below lets the sides drop their figures.
    step();
    EXPECT_EQ(mole->roundState, MoleGame::kOver);
    for (const MoleGame::HoleState& hole : mole->holes)
        EXPECT_FALSE(hole.isOpen());
    step();
    for (int i = 0; i < MoleGame::kHoleCount; ++i) {
        EXPECT_EQ(mole->bottomSide->getFigure(i), nullptr);
        EXPECT_EQ(mole->topSide->getFigure(i), nullptr);
    }
    // No hole opens again and taps no longer count.
    stepSeconds(1);
    for (const MoleGame::HoleState& hole : mole->holes)
        EXPECT_FALSE(hole.isOpen());
    tap(mole->topSide->getFigureCentreInWindow(4));
    EXPECT_EQ(topScore(), 12);
    EXPECT_TRUE(stepSecondsUntil([this] { return timesOpened("end screen") == 1; }, 6));
}

// Two bots play whole matches through the touch path; over a few seeds each side wins some.
TEST_F(MoleMatch, BotsOnBothSidesPlayWholeMatchesThatEitherSideCanWin) {
    int bottomWins = 0, topWins = 0;
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        // Seeded before the match starts, so that whatever draws from std::rand gets the same
        // sequence on each run.
        std::srand(seed);
        // The count of end screens keeps growing over the six matches, so each one waits for its
        // own relative to this.
        const int endsBefore = timesOpened("end screen");
        startMatch(kMoleMacro);
        MoleGame* mole = gameAs<MoleGame>();
        ASSERT_NE(mole, nullptr);
        // Held past the end of the match: the game layer goes with its scene.
        const eng::RefPtr<MoleBot> bottomBot = MoleBot::attach(mole, false);
        const eng::RefPtr<MoleBot> topBot = MoleBot::attach(mole, true);
        ASSERT_TRUE(stepUntilEndScreenAfter(endsBefore, 120));
        const int top = topScore(), bottom = bottomScore();
        EXPECT_GE(std::max(top, bottom), MoleGame::kWinScore);
        // The loser may have at most 30, which allows both sides to reach the goal together; such
        // a draw counts as a win for neither below.
        EXPECT_LT(std::min(top, bottom), MoleGame::kWinScore + 1);
        EXPECT_GT(bottomBot->getTapCount() + topBot->getTapCount(), 30);
        bottomWins += bottom > top ? 1 : 0;
        topWins += top > bottom ? 1 : 0;
    }
    EXPECT_GT(bottomWins, 0);
    EXPECT_GT(topWins, 0);
}

}  // namespace
