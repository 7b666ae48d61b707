// The attract-mode tour: from the intro through the real menus to every game that is built
// and back, both modes, by synthetic touches only.
#include <gtest/gtest.h>

#include "core/Autoplay.h"
#include "core/BuildSettings.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "game/support/MatchFixture.h"
#include "games/GameList.h"
#include "menus/IntroScene.h"
#include "persistence/ValueSystem.h"
#include "services/NetworkTime.h"

namespace {

class TourTest : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        if (HasFatalFailure()) return;
        screens::resetBuilders();  // the real screens
        ValueSystem::GetInstance()->clearData();
        ValueSystem::GetInstance()->read();
        // The free-credits window asks for the time: a port where nobody answers.
        services::NetworkTime::setServerUrl("http://127.0.0.1:9/");
        autoplay::enableTour();
    }
    void TearDown() override {
        autoplay::disable();
        MatchTest::TearDown();
        services::NetworkTime::setServerUrl(build::kTimeUrl);
    }
};

}  // namespace

TEST_F(TourTest, TheBotsTourEveryBuiltGameInBothModesAndComeBackToTheMenu) {
    test::LogCapture log;
    eng::Director::getInstance()->replaceScene(IntroScene::scene());
    ASSERT_TRUE(stepSecondsUntil([&] { return log.contains("autoplay: tour done"); }, 3600));

    int twoPlayerGames = 0, computerGames = 0;
    for (const GameRecord& game : games::all()) {
        if (!game.isBuilt()) continue;
        ++twoPlayerGames;
        SCOPED_TRACE(game.name);
        EXPECT_TRUE(log.contains(std::string("autoplay: tour ") + game.name + " two players"));
        if (game.macro <= 8) {
            ++computerGames;
            EXPECT_TRUE(
                log.contains(std::string("autoplay: tour ") + game.name + " computer level 0"));
        }
    }
    // Mole is locked on a fresh installation: the bots earn the credits and buy it.
    EXPECT_TRUE(log.contains("autoplay: a sponsor break for credits"));
    EXPECT_TRUE(log.contains("autoplay: unlock mole"));
    EXPECT_GE(autoplay::getTourMatches(), twoPlayerGames + computerGames);
    EXPECT_TRUE(log.contains("matches"));

    std::string missing;
    for (const std::string& entry : eng::MissingAssets::entries())
        missing += entry + "; ";
    EXPECT_EQ(eng::MissingAssets::count(), 0u) << missing;
}
