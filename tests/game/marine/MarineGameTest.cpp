/*
 * Checks the marine game from the start of a match to its end screen: bombs, submarines, waves,
 * scores, the computer's plan and whole matches between bots. The tests that need a calm start
 * call playing(), which hands back a match with a loaded bomb on both sides and an empty sea; they
 * then place submarines, fire by a tap and step time until a state changes. Other tests look at
 * the match right after startMatch or let bots play it out. Game state is written directly in
 * places, so order matters: a computer's plan and targets must be set before isReady lets it act.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "Controls/CSNode.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/Sprite.h"
#include "game/support/MatchFixture.h"
#include "games/marine/MarineBot.h"
#include "games/marine/MarineContainer.h"
#include "games/marine/MarineGame.h"

namespace {

constexpr int kMarineMacro = MarineGame::kMacro;
// One past the last score that leaves the match running. The eighth-point test shows it in
// numbers: a side at 7 scores once more and the match is over at 8.
constexpr int kWinScore = MarineGame::kLastScoreBeforeWin + 1;

class MarineMatch : public MatchTest {
protected:
    // The screen size is a parameter so that a derived fixture can use the same helpers on a
    // screen of another shape.
    explicit MarineMatch(eng::Size screen = {1536, 2048}) : MatchTest(screen) {}
    // From the menu to both go moments with a loaded bomb on each side and no submarines.
    MarineGame* playing(int aiLevel = -1) {
        startMatch(kMarineMacro, aiLevel);
        MarineGame* marine = gameAs<MarineGame>();
        // GoogleTest's ASSERT macros cannot be used in a function that returns a value, so a
        // failed start is reported as null and the caller has to assert on the result before using
        // it.
        if (!marine || !stepUntilBothReady()) return nullptr;
        // Holds the computer back while the bombs load, so that it does not spend its shot or move
        // on in its plan. The aiming test raises isReady again once aiPlan, aiStep and the
        // submarine are in place.
        if (marine->topSide->isAI) marine->topSide->isReady = false;  // the test sets it up
        const bool loaded = stepSecondsUntil(
            [marine] {
                return marine->bottomSide->bombState() == MarineContainer::kLoaded &&
                       marine->topSide->bombState() == MarineContainer::kLoaded;
            },
            3);
        // Comes after the wait because waves may have sent submarines while the bombs were
        // loading.
        clearSea(marine);
        return loaded ? marine : nullptr;
    }
    // Every submarine hidden, and waves that never end so no new one comes.
    static void clearSea(MarineGame* marine) {
        // Hiding is enough to take a submarine out of play; no node is removed, and addSub later
        // shows one from the pool again.
        for (MarineContainer* side : {marine->bottomSide, marine->topSide})
            for (CSNode* sub : side->visibleSubs())
                sub->setVisible(false);
        // An entry is a position and a signed speed. At one unit a second from x = 0 it would need
        // 0.8 of the width, many minutes, to count as crossed. Emptying the lists instead would
        // have the opposite effect, since checkSubs fills an empty row with a new wave.
        marine->upperWave = {{0, 1}};
        marine->lowerWave = {{0, 1}};
    }
    static MarineContainer* sideOf(MarineGame* marine, bool isTop) {
        return isTop ? marine->topSide : marine->bottomSide;
    }
    // Puts a submarine of that kind on a side's row at x, still.
    static CSNode* placeSub(MarineContainer* side, const char* name, bool upperRow, float x) {
        // The second number is the speed; 0 keeps the submarine where it is put, so the exact
        // comparison of x below can find it. Two of the same kind at the same x could not be told
        // apart, even in different rows.
        side->addSub({x, 0.0f}, name, upperRow);
        for (CSNode* sub : side->visibleSubs())
            if (sub->getName() == name && sub->getPositionX() == x) return sub;
        return nullptr;
    }
    // A tap is a request that the side may refuse: while its bomb is loading or in flight, or once
    // the match is over, the bomb's state stays as it was.
    void fire(bool isTop) { tapSide(isTop, {winSize().width / 2, 300}); }
    // Looks at the layer's direct children and compares the whole text, so "+1" would not match
    // "+10".
    static int countLabels(const eng::Node* layer, const std::string& text) {
        int count = 0;
        for (const eng::Node* child : layer->getChildren())
            if (const auto* label = dynamic_cast<const eng::LabelAtlas*>(child))
                count += label->getString() == text ? 1 : 0;
        return count;
    }
};

TEST_F(MarineMatch, BuildsShipsTurretsAndTenHiddenSubmarinesOnEachSide) {
    startMatch(kMarineMacro);
    MarineGame* marine = gameAs<MarineGame>();
    ASSERT_NE(marine, nullptr);
    for (const MarineContainer* side : {marine->bottomSide, marine->topSide}) {
        SCOPED_TRACE(side->isTop);
        ASSERT_EQ(side->subsNode->getChildrenCount(), 10u);
        int others = 0;
        for (const eng::Node* child : side->subsNode->getChildren()) {
            EXPECT_FALSE(child->isVisible());
            others += child->getName() == MarineContainer::kOtherName ? 1 : 0;
        }
        EXPECT_EQ(others, 6);
        EXPECT_NE(side->turretTimeline, nullptr);
        ASSERT_NE(side->role, nullptr);
        EXPECT_EQ(side->role->roleSide, side->isTop ? 1 : 0);
        EXPECT_EQ(side->scoreLabel->getString(), "0");
        EXPECT_EQ(side->bomb, nullptr) << "the first bomb comes once the turret is up";
    }
    ASSERT_TRUE(stepUntilBothReady());
    EXPECT_EQ(marine->roundState, MarineGame::kPlaying);
    // By the go moment the bomb may be loading or already loaded. The comparison accepts both and
    // so relies on the order of the state constants.
    EXPECT_GE(marine->bottomSide->bombState(), MarineContainer::kLoading);
}

// A tap fires only a loaded bomb; it arcs, splashes below 500, sinks and the turret reloads.
TEST_F(MarineMatch, OnlyALoadedBombFiresAndAMissReloads) {
    MarineGame* marine = playing();
    ASSERT_NE(marine, nullptr);
    MarineContainer* side = marine->bottomSide;
    // The state is kept in the bomb's tag, so writing the tag turns a loaded bomb back into a
    // loading one without waiting for a real reload.
    side->bomb->setTag(MarineContainer::kLoading);
    fire(false);
    EXPECT_EQ(side->bombState(), MarineContainer::kLoading);
    side->bomb->setTag(MarineContainer::kLoaded);
    fire(false);
    EXPECT_EQ(side->bombState(), MarineContainer::kFlying);
    // A fired bomb hangs in the effects layer, no longer on the turret, and bombInFx() gives its
    // place in that layer's coordinates.
    EXPECT_EQ(side->bomb->getParent(), side->fxLayer);
    const eng::RefPtr<eng::Sprite> first(side->bomb);  // held, so a new bomb gets a new address
    fire(false);                                       // in flight: nothing
    EXPECT_EQ(side->bomb, first.get());
    ASSERT_TRUE(
        stepSecondsUntil([&] { return side->bombState() == MarineContainer::kSinking; }, 2));
    EXPECT_LT(side->bombInFx().y, MarineContainer::kSurfaceY + 20);
    EXPECT_NEAR(side->bombInFx().x, winSize().width / 2, 40) << "it has drifted to the middle";
    ASSERT_TRUE(stepSecondsUntil([&] { return side->bomb != first.get(); }, 4));
    EXPECT_EQ(side->bombState(), MarineContainer::kLoading);
}

// The drift always pulls towards the middle, from either side of it and from the middle itself.
TEST_F(MarineMatch, TheBombDriftsTowardsTheMiddleFromWhereverTheTurretStands) {
    startMatch(kMarineMacro);
    MarineGame* marine = gameAs<MarineGame>();
    ASSERT_NE(marine, nullptr);
    MarineContainer* side = marine->bottomSide;
    const float middle = winSize().width / 2;
    struct Case {
        float launchX, x;
        int sign;  // of the drift
    };
    // The last two cases launch from the middle itself, where there is no launch distance to scale
    // the drift by; the expected drift is 0 even when the bomb is 30 units off.
    for (const Case& c : {Case{middle - 300, middle - 300, 1}, Case{middle - 300, middle - 100, 1},
                          Case{middle + 200, middle + 200, -1}, Case{middle + 200, middle + 50, -1},
                          Case{middle, middle, 0}, Case{middle, middle + 30, 0}}) {
        SCOPED_TRACE(testing::Message() << c.launchX - middle << " " << c.x - middle);
        side->launchX = c.launchX;
        const float drift = side->driftFor(c.x);
        // Turns the drift into 1, 0 or -1, so the cases check its direction and leave its size to
        // the two checks after the loop.
        EXPECT_EQ((drift > 0) - (drift < 0), c.sign);
    }
    // The pull shrinks with the distance still to go. Launched 300 left of the middle, the bomb
    // gets the full kPull there, and at 150 left it gets 150 / 300, half of it.
    side->launchX = middle - 300;
    EXPECT_FLOAT_EQ(side->driftFor(middle - 300), MarineContainer::kPull);
    EXPECT_FLOAT_EQ(side->driftFor(middle - 150), MarineContainer::kPull / 2);
}

// An "other" submarine scores for the shooter; a "self" one gives the point to the other
// side, and its "+1" flies to that side's score.
TEST_F(MarineMatch, HittingASubmarineScoresForTheShooterOrForTheOtherSide) {
    struct Case {
        const char* kind;
        bool upperRow;
        int bottomAfter, topAfter;
    };
    for (const Case& c : {Case{MarineContainer::kOtherName, true, 1, 0},
                          Case{MarineContainer::kOtherName, false, 1, 0},
                          Case{MarineContainer::kSelfName, true, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << c.kind << " upper " << c.upperRow);
        // Starting a new match for each case brings both scores back to 0, so the expected scores
        // need not add up over the cases.
        MarineGame* marine = playing();
        ASSERT_NE(marine, nullptr);
        MarineContainer* side = marine->bottomSide;
        // The middle is where the drift brings the bomb, so a still submarine there is hit in
        // either row.
        CSNode* sub = placeSub(side, c.kind, c.upperRow, winSize().width / 2);
        ASSERT_NE(sub, nullptr);
        fire(false);
        ASSERT_TRUE(stepSecondsUntil([&] { return !sub->isVisible(); }, 3));
        EXPECT_EQ(bottomScore(), c.bottomAfter);
        EXPECT_EQ(topScore(), c.topAfter);
        // The label is in the shooter's layer in all three cases, even when the point goes to the
        // other side.
        EXPECT_EQ(countLabels(side->fxLayer, "+1"), 1);
        // A hit skips the sinking that follows a miss: the next bomb is loading by the step in
        // which the submarine disappears.
        EXPECT_EQ(side->bombState(), MarineContainer::kLoading) << "reloads at once";
        EXPECT_EQ(marine->topSide->scoreLabel->getString(), std::to_string(c.topAfter));
        EXPECT_EQ(marine->bottomSide->scoreLabel->getString(), std::to_string(c.bottomAfter));
    }
}

// A bomb still on the turret cannot hit a submarine that passes under it.
TEST_F(MarineMatch, ABombOnTheTurretHitsNothing) {
    MarineGame* marine = playing();
    ASSERT_NE(marine, nullptr);
    MarineContainer* side = marine->bottomSide;
    const eng::Vec2 bombAt = side->bombInFx();
    side->addSub({bombAt.x, 0.0f}, MarineContainer::kOtherName, true);
    // playing() has emptied the sea, so the first visible submarine is the one just added. It is
    // then moved from its row to the bomb's own height, where a hit would be certain if a bomb on
    // the turret counted.
    CSNode* sub = side->visibleSubs().front();
    sub->setPositionY(bombAt.y);
    stepSeconds(0.5);
    EXPECT_TRUE(sub->isVisible());
    EXPECT_EQ(bottomScore(), 0);
}

// A pooled submarine faces the way it goes each time it is used.
TEST_F(MarineMatch, ASubmarineFacesTheWayItGoesEachWave) {
    MarineGame* marine = playing();
    ASSERT_NE(marine, nullptr);
    MarineContainer* side = marine->topSide;
    // Each speed reverses the one before, so a flip left over from the submarine's last use would
    // show up as a wrong direction.
    for (float speed : {300.f, -300.f, 250.f, -400.f}) {
        SCOPED_TRACE(speed);
        for (CSNode* sub : side->visibleSubs())
            sub->setVisible(false);
        side->addSub({500, speed}, MarineContainer::kOtherName, true);
        ASSERT_EQ(side->visibleSubs().size(), 1u);
        const CSNode* sub = side->visibleSubs().front();
        EXPECT_EQ(sub->isFlippedX(), speed > 0);
        EXPECT_EQ(sub->getTag(), static_cast<int>(speed));
        EXPECT_FLOAT_EQ(sub->getPositionY(), MarineContainer::kUpperRowY);
    }
}

// Waves: one or two submarines in the upper row, one to three in the lower, all one way; a new
// wave only once every one of the last has crossed its share of the width.
TEST_F(MarineMatch, WavesComeInRowsAndEndOnceTheyHaveCrossed) {
    MarineGame* marine = playing();
    ASSERT_NE(marine, nullptr);
    const float w = winSize().width;
    for (int wave = 0; wave < 12; ++wave) {
        SCOPED_TRACE(wave);
        // An empty row makes checkSubs start a new wave, and a time step of 0 leaves the new
        // entries unmoved. Twelve rounds are played because size and direction vary from wave to
        // wave.
        marine->upperWave.clear();
        marine->lowerWave.clear();
        marine->checkSubs(true, 0);
        marine->checkSubs(false, 0);
        for (const auto& [row, most] :
             {std::pair{&marine->upperWave, 2u}, std::pair{&marine->lowerWave, 3u}}) {
            ASSERT_GE(row->size(), 1u);
            EXPECT_LE(row->size(), most);
            for (const MarineGame::Entry& e : *row)
                EXPECT_EQ(e.second > 0, row->front().second > 0) << "all one way";
        }
    }
    marine->upperWave = {{0.79f * w, 100}, {0.31f * w, -100}};
    marine->checkSubs(true, 0);
    EXPECT_EQ(marine->upperWave.size(), 2u);
    marine->checkSubs(true, 0.02f);
    EXPECT_EQ(marine->upperWave.size(), 2u) << "the left-moving one is not past 30 % yet";
    // Both start on their limits, 0.8 of the width going right and 0.3 going left. In 0.01 s at
    // speed 100 each moves one unit past its limit, so the wave ends. The same call leaves the row
    // empty; a later one fills it.
    marine->upperWave = {{0.8f * w, 100}, {0.3f * w, -100}};
    marine->checkSubs(true, 0.01f);
    EXPECT_TRUE(marine->upperWave.empty());
}

TEST_F(MarineMatch, TheEighthPointEndsTheMatchAndEverythingButTheBubblesStops) {
    MarineGame* marine = playing();
    ASSERT_NE(marine, nullptr);
    // The top score comes first: 3 for the top and 7 for the bottom, so one hit by the bottom side
    // makes 8.
    setScores(3, 7);
    CSNode* sub =
        placeSub(marine->bottomSide, MarineContainer::kOtherName, true, winSize().width / 2);
    ASSERT_NE(sub, nullptr);
    fire(false);
    ASSERT_TRUE(stepSecondsUntil([&] { return marine->gameOver; }, 3));
    EXPECT_EQ(bottomScore(), 8);
    EXPECT_EQ(marine->roundState, MarineGame::kOver);
    MarineContainer* top = marine->topSide;
    // The top side has not fired since playing() loaded its bomb, so a bomb that is still loaded
    // shows that the tap was ignored.
    fire(true);
    EXPECT_EQ(top->bombState(), MarineContainer::kLoaded) << "taps no longer fire";
    CSNode* moving = placeSub(top, MarineContainer::kOtherName, false, 300);
    ASSERT_NE(moving, nullptr);
    // The tag holds a submarine's speed. At 400 it would go from 300 to 500 in the half second
    // below if submarines still moved.
    moving->setTag(400);
    stepSeconds(0.5);
    EXPECT_FLOAT_EQ(moving->getPositionX(), 300) << "submarines stop";
    EXPECT_TRUE(stepSecondsUntil([this] { return timesOpened("end screen") == 1; }, 5));
}

// The plan: seven aimed shots and a level's random moves, shuffled, then one more aimed shot.
TEST_F(MarineMatch, TheComputersPlanPerLevel) {
    struct Case {
        int aiLevel, minRandom, maxRandom;
    };
    for (const Case& c : {Case{0, 18, 20}, Case{1, 5, 8}, Case{2, 2, 2}, Case{-1, 10, 10}}) {
        SCOPED_TRACE(c.aiLevel);
        startMatch(kMarineMacro, c.aiLevel);
        MarineGame* marine = gameAs<MarineGame>();
        ASSERT_NE(marine, nullptr);
        // Read straight after the start, before the computer has worked through any of it, because
        // a miss would add an entry. True marks an aimed shot and false a random move, so level 0
        // has 26 to 28 entries and level 2 has 10.
        const std::vector<bool>& plan = marine->topSide->aiPlan;
        const auto aimed = std::count(plan.begin(), plan.end(), true);
        EXPECT_EQ(aimed, 8);
        EXPECT_GE(static_cast<int>(plan.size()) - aimed, c.minRandom);
        EXPECT_LE(static_cast<int>(plan.size()) - aimed, c.maxRandom);
        EXPECT_TRUE(plan.back());
    }
}

// An aimed entry waits for a rival's submarine in the line of fire; its own cat's submarine in
// the upper row holds it back; a miss adds one more aimed entry.
TEST_F(MarineMatch, TheComputerAimsAtRivalSubmarinesAndSparesItsOwn) {
    // The time a bomb is given to reach the upper row. A submarine that is k seconds short of the
    // middle gets there together with the bomb, while one at k + 0.5 is still 150 units away at
    // speed 300.
    const float k = MarineContainer::kUpperRowSeconds;
    struct Case {
        const char* kind;
        float aheadOfMiddle;  // where the submarine is, in seconds of its speed before the middle
        bool fires;
    };
    for (const Case& c : {Case{MarineContainer::kOtherName, k, true},
                          Case{MarineContainer::kOtherName, k + 0.5f, false},
                          Case{MarineContainer::kSelfName, k, false}}) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.aheadOfMiddle);
        MarineGame* marine = playing(2);
        ASSERT_NE(marine, nullptr);
        MarineContainer* computer = marine->topSide;
        computer->aiPlan = {true};
        computer->aiStep = 0;
        const float speed = 300;
        computer->addSub({winSize().width / 2 - speed * c.aheadOfMiddle, speed}, c.kind, true);
        // Raised last, so that the single step below already sees the plan and the submarine.
        computer->isReady = true;
        step();
        EXPECT_EQ(computer->bombState() == MarineContainer::kFlying, c.fires);
        // An aimed entry that is held back stays the current one; aiStep moves on when the shot is
        // fired.
        EXPECT_EQ(computer->aiStep, c.fires ? 1 : 0);
    }
    // The same shot again, but the target is hidden while the bomb is in the air, so it has to
    // miss. By the time the next bomb is loading, the plan of one entry has grown to two.
    MarineGame* marine = playing(2);
    ASSERT_NE(marine, nullptr);
    MarineContainer* computer = marine->topSide;
    computer->aiPlan = {true};
    computer->aiStep = 0;
    computer->addSub({winSize().width / 2 - 300 * k, 300}, MarineContainer::kOtherName, true);
    computer->isReady = true;
    step();
    ASSERT_EQ(computer->bombState(), MarineContainer::kFlying);
    for (CSNode* sub : computer->visibleSubs())
        sub->setVisible(false);  // it gets away
    ASSERT_TRUE(
        stepSecondsUntil([&] { return computer->bombState() == MarineContainer::kLoading; }, 5));
    EXPECT_EQ(computer->aiPlan.size(), 2u);
    EXPECT_TRUE(computer->aiPlan.back());
}

TEST_F(MarineMatch, BotsOnBothSidesPlayWholeMatchesThatEitherSideCanWin) {
    int bottomWins = 0, topWins = 0;
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        // Seeded before startMatch, so that whatever the match draws from std::rand is fixed from
        // its first moment.
        std::srand(seed);
        // The count runs on over the matches of this test, so the wait below needs the number from
        // before this match to recognise its end screen.
        const int endsBefore = timesOpened("end screen");
        startMatch(kMarineMacro);
        MarineGame* marine = gameAs<MarineGame>();
        ASSERT_NE(marine, nullptr);
        // The references keep the bots alive beyond the match, so their tap counts can still be
        // read after the end screen.
        const eng::RefPtr<MarineBot> bottomBot = MarineBot::attach(marine, false);
        const eng::RefPtr<MarineBot> topBot = MarineBot::attach(marine, true);
        ASSERT_TRUE(stepUntilEndScreenAfter(endsBefore, 400));
        EXPECT_EQ(std::max(topScore(), bottomScore()), kWinScore);
        EXPECT_LT(std::min(topScore(), bottomScore()), kWinScore);
        // The taps of both bots are added up because a point may come from the rival's shot at a
        // "self" submarine; the winner alone need not have tapped eight times.
        EXPECT_GE(bottomBot->getTapCount() + topBot->getTapCount(), kWinScore);
        bottomWins += bottomScore() > topScore() ? 1 : 0;
        topWins += topScore() > bottomScore() ? 1 : 0;
    }
    EXPECT_GT(bottomWins, 0);
    EXPECT_GT(topWins, 0);
}

TEST_F(MarineMatch, TheComputerIsWeakerAtLevel0ThanAtLevel2) {
    // These count the wins of the bot at the bottom, not the computer's, so a weaker computer
    // means a higher number.
    int winsAt0 = 0, winsAt2 = 0;
    for (int aiLevel : {0, 2}) {
        for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
            std::srand(seed);
            const int endsBefore = timesOpened("end screen");
            startMatch(kMarineMacro, aiLevel);
            MarineGame* marine = gameAs<MarineGame>();
            ASSERT_NE(marine, nullptr);
            const eng::RefPtr<MarineBot> bot = MarineBot::attach(marine, false);
            ASSERT_TRUE(stepUntilEndScreenAfter(endsBefore, 400));
            EXPECT_EQ(std::max(topScore(), bottomScore()), kWinScore);
            (aiLevel == 0 ? winsAt0 : winsAt2) += bottomScore() > topScore() ? 1 : 0;
        }
    }
    // Out of six matches per level the bot has to win at least half against level 0 and at most
    // two against level 2.
    EXPECT_GE(winsAt0, 3);
    EXPECT_LE(winsAt2, 2);
    EXPECT_GT(winsAt0, winsAt2);
}

// On a narrow phone the turret stands right of where a bomb would be pushed outwards by the
// plain formula; the bomb still ends up under the middle.
class MarineNarrowMatch : public MarineMatch {
protected:
    MarineNarrowMatch() : MarineMatch({1080, 2340}) {}
};

TEST_F(MarineNarrowMatch, TheBombStillDriftsToTheMiddle) {
    MarineGame* marine = playing();
    ASSERT_NE(marine, nullptr);
    MarineContainer* side = marine->bottomSide;
    // With the sea emptied by playing() nothing stops the bomb on its way down, so it reaches the
    // sinking state and its whole drift can be measured.
    fire(false);
    ASSERT_TRUE(
        stepSecondsUntil([&] { return side->bombState() == MarineContainer::kSinking; }, 2));
    EXPECT_NEAR(side->bombInFx().x, winSize().width / 2, 40);
}

}  // namespace
