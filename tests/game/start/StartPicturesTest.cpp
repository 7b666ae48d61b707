#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "game/match/TestGame.h"
#include "game/support/MatchFixture.h"
#include "match/StartContainer.h"
#include "match/StartLayer.h"
#include "persistence/Utility.h"

namespace {

// The start screen drawn headless at its three moments, in both languages, kept in
// screenshots/ for a person to look at: each half reads the right way up from its player's
// end, the cats show and the tutorial text fits the window.
// Language and window width: a 3:4 tablet and a tall phone.
using PictureCase = std::tuple<const char*, int>;

class StartPictures : public MatchTest, public ::testing::WithParamInterface<PictureCase> {
protected:
    StartPictures() : MatchTest({static_cast<float>(std::get<1>(GetParam())), 2048}) {}

    void SetUp() override {
        MatchTest::SetUp();
        if (!canDraw()) GTEST_SKIP() << "no headless GL ES 2 context";
        screens::setBuilder(screens::Screen::Start, {});
        registerGame(TestGame::kMacro, &TestGame::scene);
        Utility::setDeviceLanguage(std::get<0>(GetParam()));
        global().loadStrings();
    }
    void TearDown() override {
        Utility::setDeviceLanguage("");
        MatchTest::TearDown();
    }
    StartLayer* layer() const {
        for (eng::Node* child : eng::Director::getInstance()->getRunningScene()->getChildren())
            if (auto* start = dynamic_cast<StartLayer*>(child)) return start;
        return nullptr;
    }
    std::string named(const std::string& moment) const {
        return "start_" + moment + "_" + std::get<0>(GetParam()) + "_" +
               std::to_string(std::get<1>(GetParam()));
    }
    // The share of a half's pixels that differ from its plain background colour.
    static bool differ(const eng::Image& a, const eng::Image& b) {
        int changed = 0;
        for (int y = 0; y < a.height; y += 8)
            for (int x = 0; x < a.width; x += 8) {
                const eng::Color4B p = a.pixelAt(x, y);
                const eng::Color4B q = b.pixelAt(x, y);
                if (p.r != q.r || p.g != q.g || p.b != q.b) ++changed;
            }
        return changed > 100;
    }
};

TEST_P(StartPictures, HowToPlayTutorialAndReady) {
    global().startGame(TestGame::kMacro, -1, false);
    step();
    stepSeconds(1.1);  // how to play stands in the middle
    const eng::Image howToPlay = screenshot(named("howtoplay"));

    StartLayer* start = layer();
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(stepSecondsUntil(
        [start] { return start->getTopSide()->isTapReady && start->getBottomSide()->isTapReady; },
        4));
    stepSeconds(0.3);
    const eng::Image tutorial = screenshot(named("tutorial"));

    // The bottom player is ready; the top one still reads the tutorial.
    tapSide(false, {winSize().width / 2, 600});
    tapSide(false, {winSize().width / 2, 600});
    stepSeconds(0.8);
    const eng::Image ready = screenshot(named("bottom_ready"));
    EXPECT_TRUE(differ(howToPlay, tutorial));
    EXPECT_TRUE(differ(tutorial, ready));

    // Both ready, just before the game opens.
    tapSide(true, {winSize().width / 2, 600});
    tapSide(true, {winSize().width / 2, 600});
    stepSeconds(0.8);
    ASSERT_EQ(layer(), start);
    const eng::Image bothReady = screenshot(named("both_ready"));
    EXPECT_TRUE(differ(ready, bothReady));
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, StartPictures,
                         ::testing::Combine(::testing::Values("en", "zh"),
                                            ::testing::Values(1536, 946)),
                         [](const ::testing::TestParamInfo<PictureCase>& named) {
                             return std::string(std::get<0>(named.param)) + "_" +
                                    std::to_string(std::get<1>(named.param));
                         });

}  // namespace
