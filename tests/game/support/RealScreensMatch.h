#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/Autoplay.h"
#include "core/ScreenFactory.h"
#include "game/support/MatchFixture.h"

// Whether the running scene holds the end screen's layer.
bool endScreenIsRunning();
// The assets reported missing so far, each followed by "; ", for a failure message.
std::string missingAssetList();
// The name of a case of the levels -1 (two players), 0, 1 and 2: "two_players", "ai_0", ...
std::string levelCaseName(const ::testing::TestParamInfo<int>& level);

// A whole match through the real screens, from the start screen to the end screen, with the
// bots on every human side: the stand-in screens of MatchTest give way to the real ones and
// autoplay is on for the test. `Base` is MatchTest or a game's own fixture built on it.
//
//     class RaceAutoplay : public RealScreensMatch<>, public ::testing::WithParamInterface<int> {};
//     ...
//     ASSERT_TRUE(stepSecondsUntil([&] { return onEndScreen(); }, 400));
//     EXPECT_EQ(eng::MissingAssets::count(), 0u) << missingAssets();
template <class Base = MatchTest>
class RealScreensMatch : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        screens::resetBuilders();
        autoplay::enable();
    }
    void TearDown() override {
        autoplay::disable();
        Base::TearDown();
    }
    static bool onEndScreen() { return endScreenIsRunning(); }
    static std::string missingAssets() { return missingAssetList(); }
};
