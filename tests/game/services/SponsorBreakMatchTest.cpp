/*
 * Plays a real hockey match with its music running, opens a sponsor break over it through
 * Utility::showVideo, and checks the music, the reward count and the drawn picture. SetUp
 * registers a finish handler that counts into the fixture, so TearDown unregisters it before the
 * match goes. The break is looked up afresh by onScreen() each time, since it may end between two
 * looks.
 */
#include <functional>

#include "engine/audio/AudioEngine.h"
#include "game/support/MatchFixture.h"
#include "games/hockey/HockeyGame.h"
#include "persistence/Utility.h"
#include "services/ActivityBridge.h"
#include "services/SponsorBreak.h"

// The desktop's reward video over a real match: the match music holds while the break is up
// and comes back however the break ends.
class SponsorBreakMatch : public MatchTest {
protected:
    static constexpr int kHockeyMacro = HockeyGame::kMacro;

    void SetUp() override {
        MatchTest::SetUp();
        services::ActivityBridge::setVideoFinishHandler([this] { ++rewards; });
        startMatch(kHockeyMacro);
        ASSERT_TRUE(stepUntilBothReady());
        ASSERT_TRUE(audio().isMusicPlaying()) << "the match music runs before the break";
    }
    void TearDown() override {
        services::ActivityBridge::setVideoFinishHandler(nullptr);
        MatchTest::TearDown();
    }
    static eng::AudioEngine& audio() { return eng::AudioEngine::getInstance(); }
    SponsorBreak* onScreen() const { return SponsorBreak::findOnScreen(); }

    int rewards = 0;
};

TEST_F(SponsorBreakMatch, MusicHoldsWhileItIsUpAndComesBackHoweverItEnds) {
    struct Case {
        const char* how;
        std::function<void()> end;
        int rewards;
    };
    // The cases share one match and run in this order; the replaced scene comes last because it
    // takes the match off the screen for good.
    const Case cases[] = {
        {"watched", [this] { stepSeconds(5.1); }, 1},
        {"closed", [this] { onScreen()->closeCB(); }, 0},
        {"scene replaced",
         [this] {
             director().replaceScene(eng::Scene::create());
             stepSeconds(0.1);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // The handler adds to the same counter for the whole test, so each case starts again from
        // zero.
        rewards = 0;
        Utility::showVideo("unity");
        ASSERT_NE(onScreen(), nullptr);
        stepSeconds(1);
        EXPECT_TRUE(audio().isMusicPaused());
        c.end();
        EXPECT_EQ(onScreen(), nullptr);
        EXPECT_FALSE(audio().isMusicPaused());
        EXPECT_EQ(rewards, c.rewards);
    }
}

TEST_F(SponsorBreakMatch, PictureShadesTheMatchUnderACard) {
    if (!canDraw()) GTEST_SKIP() << "no headless GL ES 2 context";
    test::LogCapture log;
    Utility::showVideo("vungle");
    stepSeconds(2.5);
    const eng::Image picture = screenshot("sponsor_break");
    ASSERT_GT(picture.width, 0);
    EXPECT_EQ(onScreen()->getSecondsLeft(), 3);
    EXPECT_FALSE(log.contains("missing:"));
    // The card's cream left of the dial; the match dimmed in a corner.
    const eng::Color4B card = picture.pixelAt(250, picture.height / 2);
    EXPECT_GT(card.r, 240);
    EXPECT_GT(card.g, 235);
    const eng::Color4B corner = picture.pixelAt(20, 20);
    // The three channels together must stay under 270, an average of 90 each, so one brighter
    // channel does not fail a dimmed corner.
    EXPECT_LT(corner.r + corner.g + corner.b, 3 * 90);
}
