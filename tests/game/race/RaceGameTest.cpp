#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "Controls/CSNode.h"
#include "engine/render/LabelAtlas.h"
#include "game/support/MatchFixture.h"
#include "games/race/RaceBot.h"
#include "games/race/RaceContainer.h"
#include "games/race/RaceGame.h"

namespace {

constexpr float kNear = RaceGame::kNearLaneY;
constexpr float kFar = RaceGame::kFarLaneY;

class RaceMatch : public MatchTest {
protected:
    // From the menu to the go moment of both sides.
    RaceGame* playing(int aiLevel = -1) {
        startMatch(RaceGame::kMacro, aiLevel);
        RaceGame* race = gameAs<RaceGame>();
        if (!race || !stepUntilBothReady()) return nullptr;
        return race;
    }
    // The road emptied, then one car of `kind` at window x in a lane, on both sides.
    static void onlyCar(RaceGame* race, float x, float lane) {
        clearRoad(race);
        race->cars.push_back({x, lane});
        race->topSide->addCar({x, lane}, 1);
        race->bottomSide->addCar({x, lane}, 1);
    }
    static void clearRoad(RaceGame* race) {
        for (size_t i = race->cars.size(); i-- > 0;) {
            race->topSide->eraseCarAt(i);
            race->bottomSide->eraseCarAt(i);
        }
        race->cars.clear();
    }
    // Steps while keeping every further car far off to the right, so only the cars a test
    // placed are on the road.
    void stepHoldingBackTraffic(double seconds) {
        RaceGame* race = gameAs<RaceGame>();
        for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) {
            if (race && !race->cars.empty())
                race->cars.back().x = std::max(race->cars.back().x, 5000.f);
            step();
        }
    }
    void tapHalf(bool isTop, int finger = 1) { tapSide(isTop, {900, 400}, finger); }
    static RaceContainer* sideOf(RaceGame* race, bool isTop) {
        return isTop ? race->topSide : race->bottomSide;
    }
};

TEST_F(RaceMatch, BuildsTheBoardWithItsCatAndSixteenHiddenCarsOnEachSide) {
    startMatch(RaceGame::kMacro);
    RaceGame* race = gameAs<RaceGame>();
    ASSERT_NE(race, nullptr);
    for (const RaceContainer* side : {race->bottomSide, race->topSide}) {
        ASSERT_NE(side->board, nullptr);
        ASSERT_NE(side->role, nullptr);
        EXPECT_EQ(side->role->getFileName(), "roles/anim_race.csb");
        ASSERT_EQ(side->carPool.size(), 16u);
        for (int kind = 1; kind <= 4; ++kind)
            EXPECT_EQ(std::count_if(side->carPool.begin(), side->carPool.end(),
                                    [kind](const CSNode* car) {
                                        return car->getTag() == kind && !car->isVisible();
                                    }),
                      4);
        EXPECT_EQ(side->startDelay, RaceContainer::kOpeningDelay);
        EXPECT_FALSE(side->inNearLane);
    }
    EXPECT_FLOAT_EQ(race->bottomSide->boardHome.x, winSize().width * 0.17f);
    EXPECT_EQ(race->roundState, RaceGame::kWaiting);
}

TEST_F(RaceMatch, ANewCarSwitchesLanesUnlessTheRollIsUnderTwenty) {
    struct Case {
        float last;
        int roll;
        float lane;
    };
    for (const Case& c : {Case{kNear, 0, kNear}, Case{kNear, 19, kNear}, Case{kNear, 20, kFar},
                          Case{kFar, 19, kFar}, Case{kFar, 20, kNear}, Case{kFar, 100, kNear}}) {
        SCOPED_TRACE(c.roll);
        EXPECT_EQ(RaceGame::laneAfter(c.last, c.roll), c.lane);
    }
}

TEST_F(RaceMatch, TheStreamOpensInTheNearLaneAndTheSidesShowTheSameCars) {
    RaceGame* race = playing();
    ASSERT_NE(race, nullptr);
    step();
    ASSERT_FALSE(race->cars.empty());
    EXPECT_EQ(race->cars.front().y, kNear);
    // An emptied road starts over in the near lane.
    clearRoad(race);
    step();
    ASSERT_EQ(race->cars.size(), 1u);
    EXPECT_EQ(race->cars.front().y, kNear);
    stepSeconds(2);
    for (size_t i = 0; i + 1 < race->cars.size(); ++i) {
        const float gap = race->cars[i + 1].x - race->cars[i].x;
        EXPECT_GE(gap, RaceGame::kMinCarGap);
        EXPECT_LE(gap, RaceGame::kMaxCarGap);
    }
    for (const RaceContainer* side : {race->bottomSide, race->topSide}) {
        ASSERT_EQ(side->activeCars.size(), race->cars.size());
        for (size_t i = 0; i < race->cars.size(); ++i) {
            ASSERT_NE(side->activeCars[i], nullptr);
            EXPECT_NEAR(side->activeCars[i]->getPositionX(), race->cars[i].x, 0.01f);
            EXPECT_EQ(side->activeCars[i]->getPositionY(), race->cars[i].y);
            EXPECT_EQ(side->activeCars[i]->getLocalZOrder(), race->cars[i].y == kNear
                                                                 ? RaceContainer::kNearCarZOrder
                                                                 : RaceContainer::kFarCarZOrder);
        }
    }
}

TEST_F(RaceMatch, ACarThatGetsPastScoresOnceForEachSideItPasses) {
    RaceGame* race = playing();
    ASSERT_NE(race, nullptr);
    // Both boards are in the far lane; the car comes in the near one.
    onlyCar(race, 900, kNear);
    stepHoldingBackTraffic(1);
    EXPECT_EQ(bottomScore(), 1);
    EXPECT_EQ(topScore(), 1);
    EXPECT_EQ(race->bottomSide->scoreLabel->getString(), "1");
    EXPECT_EQ(race->bottomSide->activeCars.front()->getName(), RaceContainer::kScoredName);
    stepHoldingBackTraffic(0.2);
    EXPECT_EQ(bottomScore(), 1);
    EXPECT_FALSE(race->bottomSide->crashed);
}

TEST_F(RaceMatch, AScoredCarStillCrashesABoardThatSwitchesIntoIt) {
    RaceGame* race = playing();
    ASSERT_NE(race, nullptr);
    const float boardX = race->bottomSide->boardHome.x;
    onlyCar(race, boardX - 100, kNear);  // just passed, still alongside
    step();
    EXPECT_EQ(bottomScore(), 1);
    race->cars.front().x = boardX - 60;
    race->bottomSide->activeCars.front()->setPositionX(boardX + 200);
    race->topSide->activeCars.front()->setPositionY(5000);  // out of the top board's way
    tapHalf(false);
    stepHoldingBackTraffic(0.3);
    EXPECT_TRUE(race->bottomSide->crashed);
    EXPECT_FALSE(race->topSide->crashed);
    EXPECT_EQ(bottomScore(), 1);
}

// A lane change glides: the board can only hit a car within 40 of where it is now.
TEST_F(RaceMatch, TheBoardGlidesBetweenLanesAndTiltsIntoTheMove) {
    RaceGame* race = playing();
    ASSERT_NE(race, nullptr);
    clearRoad(race);
    RaceContainer* side = race->bottomSide;
    tapHalf(false);
    EXPECT_TRUE(side->inNearLane);
    stepHoldingBackTraffic(0.05);
    const float y = side->board->getPositionY();
    EXPECT_LT(y, kFar - 40);
    EXPECT_GT(y, kNear + 40);
    EXPECT_GT(side->board->getRotation(), 1);  // leaning towards the near lane
    // A car in either lane at the board's x misses the board between them.
    onlyCar(race, side->boardHome.x, kFar);
    race->cars.push_back({side->boardHome.x, kNear});
    step(1, 0.0001f);
    EXPECT_FALSE(side->crashed);
    stepHoldingBackTraffic(1);
    EXPECT_NEAR(side->board->getPositionY(), kNear, 1);
    EXPECT_NEAR(side->board->getRotation(), 0, 0.5f);
}

TEST_F(RaceMatch, ACrashFlingsTheBoardOffAndSlowsThatSideToAStandstill) {
    RaceGame* race = playing();
    ASSERT_NE(race, nullptr);
    RaceContainer* side = race->bottomSide;
    onlyCar(race, side->boardHome.x + 250, kFar);
    race->topSide->activeCars.front()->setPositionY(5000);  // out of the top board's way
    stepHoldingBackTraffic(1.0 / 60);
    ASSERT_TRUE(side->crashed);
    EXPECT_EQ(side->role->getFileName(), "roles/anim_lost.csb");
    EXPECT_NE(side->getChildByTag(RaceContainer::kShadeTag), nullptr);
    EXPECT_FALSE(side->boardOver);
    const int scoreAtCrash = bottomScore();
    stepHoldingBackTraffic(10.0 / 60);
    EXPECT_NEAR(side->speedFactor, 1 - 10 * RaceContainer::kSpeedDropPerFrame, 1e-4f);
    stepHoldingBackTraffic(1.3);
    EXPECT_TRUE(side->boardOver);
    EXPECT_EQ(side->speedFactor, 0);
    EXPECT_EQ(side->board->getParent(), nullptr);  // flung off and gone
    stepHoldingBackTraffic(2);
    EXPECT_EQ(bottomScore(), scoreAtCrash);
    EXPECT_FALSE(race->topSide->crashed);
    EXPECT_EQ(race->roundState, RaceGame::kPlaying);
}

// The stream keeps coming while a crashed side slows down; the side's list must still match
// it car for car, or the wrong cars would move there.
TEST_F(RaceMatch, ACrashedSideStaysAlignedWithTheStream) {
    RaceGame* race = playing();
    ASSERT_NE(race, nullptr);
    RaceContainer* side = race->bottomSide;
    onlyCar(race, side->boardHome.x + 250, kFar);
    race->topSide->activeCars.front()->setPositionY(5000);  // out of the top board's way
    RaceBot::attach(race, true);
    step();
    ASSERT_TRUE(side->crashed);
    for (int frame = 0; frame < 300; ++frame) {
        const std::vector<eng::Vec2> before = [&] {
            std::vector<eng::Vec2> at;
            for (const CSNode* car : side->activeCars)
                at.push_back(car ? car->getPosition() : eng::Vec2{});
            return at;
        }();
        step();
        ASSERT_EQ(side->activeCars.size(), race->cars.size()) << "frame " << frame;
        ASSERT_EQ(race->topSide->activeCars.size(), race->cars.size());
        // Every car this side still shows sits in its own lane of the stream.
        for (size_t i = 0; i < side->activeCars.size(); ++i)
            if (side->activeCars[i]) {
                EXPECT_EQ(side->activeCars[i]->getPositionY(), race->cars[i].y);
            }
        if (race->topSide->crashed) break;
    }
}

TEST_F(RaceMatch, TheMatchEndsWhenBothBoardsHaveCrashedOrTheHumansAgainstTheComputer) {
    struct Case {
        int aiLevel;
        bool bottomCrashes, topCrashes, over;
    };
    for (const Case& c :
         {Case{-1, true, false, false}, Case{-1, false, true, false}, Case{-1, true, true, true},
          Case{0, true, false, true}, Case{0, false, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.aiLevel << " " << c.bottomCrashes << c.topCrashes);
        RaceGame* race = playing(c.aiLevel);
        ASSERT_NE(race, nullptr);
        setScores(1, 2);  // equal scores would replay at once
        race->bottomSide->crashed = c.bottomCrashes;
        race->topSide->crashed = c.topCrashes;
        stepHoldingBackTraffic(0.1);
        EXPECT_EQ(race->roundState == RaceGame::kOver, c.over);
        if (c.over) {
            EXPECT_TRUE(stepSecondsUntil([this] { return timesOpened("end screen") > 0; }, 5));
        }
    }
}

TEST_F(RaceMatch, TapsSwitchLanesOnTheirOwnHalfOneFingerAtATime) {
    RaceGame* race = playing(-1);
    ASSERT_NE(race, nullptr);
    clearRoad(race);
    touchDownSide(false, {900, 400}, 1);
    EXPECT_TRUE(race->bottomSide->inNearLane);
    EXPECT_FALSE(race->topSide->inNearLane);
    tapHalf(false, 2);  // a second finger while the first is held
    EXPECT_TRUE(race->bottomSide->inNearLane);
    touchUpSide(false, {900, 400}, 1);
    tapHalf(false, 3);
    EXPECT_FALSE(race->bottomSide->inNearLane);
    tapHalf(true, 4);
    EXPECT_TRUE(race->topSide->inNearLane);

    // The computer's half takes no orders; nothing counts before the bottom side's go moment.
    race = playing(1);
    ASSERT_NE(race, nullptr);
    tapHalf(true);
    EXPECT_FALSE(race->topSide->inNearLane);
    race->bottomSide->isReady = false;
    tapHalf(false);
    EXPECT_FALSE(race->bottomSide->inNearLane);
}

TEST_F(RaceMatch, TheComputerDodgesUntilItsScoreReachesItsLevelsThreshold) {
    struct Case {
        int level, low, high;
    };
    for (const Case& c : {Case{0, 5, 8}, Case{1, 20, 30}, Case{2, 70, 100}}) {
        SCOPED_TRACE(c.level);
        int lowest = 1000, highest = -1;
        for (unsigned seed = 1; seed <= 40; ++seed) {
            std::srand(seed);
            startMatch(RaceGame::kMacro, c.level);
            const int drawn = gameAs<RaceGame>()->topSide->aiThreshold;
            lowest = std::min(lowest, drawn);
            highest = std::max(highest, drawn);
        }
        EXPECT_GE(lowest, c.low);
        EXPECT_LE(highest, c.high);
        EXPECT_LT(lowest, highest);
    }
    // At level 0 it plays perfectly up to its threshold and then crashes into the next car
    // in its lane.
    std::srand(7);
    RaceGame* race = playing(0);
    ASSERT_NE(race, nullptr);
    race->bottomSide->isReady = true;
    const int threshold = race->topSide->aiThreshold;
    ASSERT_TRUE(stepSecondsUntil(
        [&] {
            race->bottomSide->crashed = false;  // keep the match going without a human
            return race->topSide->crashed;
        },
        60));
    EXPECT_GE(topScore(), threshold);
    EXPECT_LE(topScore(), threshold + 2);
    EXPECT_EQ(race->topSide->startDelay, RaceContainer::kOpeningDelay);
}

TEST_F(RaceMatch, TheComputerPlaysNoPartInATwoPlayerMatch) {
    RaceGame* race = playing(-1);
    ASSERT_NE(race, nullptr);
    EXPECT_FALSE(race->topSide->isAI);
    EXPECT_EQ(race->topSide->aiThreshold, 0);
}

// Two bots play whole matches through the touch path; over a few seeds each side wins some.
TEST_F(RaceMatch, BotsOnBothSidesPlayWholeMatchesToTheEndScreen) {
    int bottomWins = 0, topWins = 0;
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        const int endsBefore = timesOpened("end screen");
        startMatch(RaceGame::kMacro);
        RaceGame* race = gameAs<RaceGame>();
        ASSERT_NE(race, nullptr);
        const eng::RefPtr<RaceBot> bottomBot = RaceBot::attach(race, false);
        const eng::RefPtr<RaceBot> topBot = RaceBot::attach(race, true);
        ASSERT_TRUE(stepUntilEndScreenAfter(endsBefore, 400));
        EXPECT_GT(bottomBot->getTapCount(), 0);
        EXPECT_GT(topBot->getTapCount(), 0);
        bottomWins += bottomScore() > topScore() ? 1 : 0;
        topWins += topScore() > bottomScore() ? 1 : 0;
    }
    EXPECT_GT(bottomWins, 0);
    EXPECT_GT(topWins, 0);
}

// Against the computer the human's crash ends it; the cup is the human's only when it
// scored more.
TEST_F(RaceMatch, ABotAgainstTheComputerEndsOnTheEndScreenWhenItCrashes) {
    std::srand(11);
    startMatch(RaceGame::kMacro, 0);
    RaceGame* race = gameAs<RaceGame>();
    ASSERT_NE(race, nullptr);
    const eng::RefPtr<RaceBot> bot = RaceBot::attach(race, false);
    const int threshold = race->topSide->aiThreshold;
    // The game goes with its scene when the end screen comes: read it while it is there.
    ASSERT_TRUE(stepSecondsUntil([race] { return race->bottomSide->crashed; }, 400));
    ASSERT_TRUE(stepSecondsUntil([this] { return timesOpened("end screen") > 0; }, 30));
    EXPECT_LE(topScore(), threshold + 2);
}

}  // namespace
