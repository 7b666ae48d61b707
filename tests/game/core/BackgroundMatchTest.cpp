#include "Controls/Toast.h"
#include "core/GameApp.h"
#include "engine/render/Label.h"
#include "game/support/MatchFixture.h"
#include "persistence/Utility.h"

namespace {
constexpr int kMole = 12;
}

class BackgroundMatch : public MatchTest {};

// The app leaves in the middle of a match and comes back: the players find the game paused,
// and the volumes are the ones they left with, whatever changed them meanwhile.
TEST_F(BackgroundMatch, LeavingMidMatchPausesItAndTheVolumesThatHeldComeBack) {
    ASSERT_NE(startMatch(kMole), nullptr);
    ASSERT_TRUE(stepUntilBothReady());
    ASSERT_EQ(pauseDialog(), nullptr);

    GameApp app;
    Utility::setBMGVolume(0.3f);
    Utility::setSFXVolume(0.0f);
    app.applicationDidEnterBackground();
    EXPECT_NE(pauseDialog(), nullptr);
    Utility::setBMGVolume(0.0f);  // a video played while away
    Utility::setSFXVolume(1.0f);
    app.applicationWillEnterForeground();
    step();

    EXPECT_NE(pauseDialog(), nullptr) << "the match waits for the players";
    EXPECT_FLOAT_EQ(Utility::getBMGVolume(), 0.3f);
    EXPECT_FLOAT_EQ(Utility::getSFXVolume(), 0.0f);
}

// Controllers come and go with a toast that names the player; only one that goes mid-match
// stops it.
TEST_F(BackgroundMatch, AControllerLostMidMatchPausesItAndEachChangeIsToasted) {
    ASSERT_NE(startMatch(kMole), nullptr);
    ASSERT_TRUE(stepUntilBothReady());
    GameApp app;
    auto toastText = [this]() -> std::string {
        auto* toast = dynamic_cast<Toast*>(scene()->getChildByTag(Toast::kTag));
        return toast ? toast->getLabel()->getString() : "";
    };

    app.controllerChanged(2, true);
    EXPECT_EQ(toastText(), "Player 2 controller connected");
    EXPECT_EQ(pauseDialog(), nullptr) << "a controller plugged in plays on";

    app.controllerChanged(1, false);
    EXPECT_EQ(toastText(), "Player 1 controller disconnected");
    EXPECT_NE(pauseDialog(), nullptr);
}
