// Whole curling matches played by the bots, from the start screen to the end screen, through
// the real screens and the same touch path as a finger.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/curling/CurlingFixture.h"
#include "game/support/RealScreensMatch.h"
#include "games/curling/CurlingBot.h"

namespace {

class CurlingAutoplay : public RealScreensMatch<CurlingTest>,
                        public ::testing::WithParamInterface<unsigned> {};

TEST_P(CurlingAutoplay, BotsThrowAllEightStonesAndTheMatchEndsOnTheEndScreen) {
    std::srand(GetParam());
    global().singleMode = false;
    global().startGame(CurlingGame::kMacro, -1, false);
    int throwsSeen = 0;
    ASSERT_TRUE(stepSecondsUntil(
        [&] {
            if (const auto* curling = gameAs<CurlingGame>())
                throwsSeen = std::max(throwsSeen, curling->throwCount);
            return onEndScreen();
        },
        600));

    // Every stone thrown once (a drawn match would have replayed instead of ending here).
    EXPECT_EQ(throwsSeen, CurlingGame::kThrows);
    const int top = topScore(), bottom = bottomScore();
    EXPECT_NE(top, bottom);
    EXPECT_LE(std::max(top, bottom), CurlingGame::kStonesPerSide * 4);
    ASSERT_EQ(global().matchHistory.size(), 1u);
    EXPECT_EQ(global().matchHistory[0].topScore, top);
    EXPECT_EQ(global().matchHistory[0].bottomScore, bottom);

    stepSeconds(4);
    EXPECT_EQ(eng::MissingAssets::count(), 0u) << missingAssets();
}

INSTANTIATE_TEST_SUITE_P(Seeds, CurlingAutoplay, ::testing::Values(1u, 2u, 3u));

// The bot's judgement of speed: a stone let go at speedToSlide(d) stops about d further on,
// so its honest throws land where it aims and only its deliberate errors miss.
TEST_F(CurlingTest, AStoneLetGoAtTheBotsSpeedStopsWhereItWasMeantTo) {
    for (const eng::Vec2 offset : {eng::Vec2{0, 0}, eng::Vec2{220, -150}, eng::Vec2{-180, 300}}) {
        SCOPED_TRACE(offset.x);
        CurlingGame* curling = playing();
        ASSERT_NE(curling, nullptr);
        CSNode* stone = curling->currentStone;
        const eng::Vec2 target = curling->getCentre() + offset;
        const eng::Vec2 from = at(stone);
        const eng::Vec2 way = (target - from).normalized();
        const eng::Vec2 release = from + way * ((CurlingGame::kZoneDepth - from.y) / way.y);
        throwTowards(curling, target, CurlingBot::speedToSlide(release.distance(target)));
        ASSERT_TRUE(stepUntilScored(curling));
        EXPECT_LT(at(stone).distance(target), CurlingGame::kStoneRadius);
    }
}

}  // namespace
