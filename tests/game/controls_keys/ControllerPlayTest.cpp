/*
 * Sends button presses from virtual pads down the whole input path: SDL turns them into events,
 * pump() hands these to Controllers, which reports key codes, and the engine's event dispatcher
 * passes those on to the key controls attached to the game. Nothing of this waits for a game step,
 * so a tap has its effect by the time tap() returns. The match must be running and the controls
 * attached before the first tap.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>

#include "Controllers.h"
#include "core/GameApp.h"
#include "core/KeyPlay.h"
#include "engine/director/Director.h"
#include "game/support/MatchFixture.h"
#include "games/mole/MoleGame.h"
#include "match/KeyControls.h"

namespace {

// A match played from two of SDL's virtual controllers: the desktop's controller support, the
// key mapper and the game, as on a computer with two pads plugged in.
class ControllerPlay : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        // A skip or a fatal failure in the base only ends that function, not this one, so it has
        // to be asked for here.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        controllers_.setChangeHandler([this](int player, bool connected, const std::string&) {
            app_.controllerChanged(player, connected);
        });
        ASSERT_TRUE(controllers_.start());
    }
    void TearDown() override {
        for (SDL_Joystick*& pad : pads_)
            if (pad) SDL_JoystickClose(pad);
        // Indexes close up after each detach, so the first one is taken until none is left. The
        // pump() after it delivers the removals while the subsystem is still up.
        while (SDL_NumJoysticks() > 0)
            SDL_JoystickDetachVirtual(0);
        pump();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        MatchTest::TearDown();
    }
    void plugIn(int player) {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = player == 1 ? "Bottom pad" : "Top pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
        pads_[player - 1] = SDL_JoystickOpen(index);
        pump();
    }
    void unplug(int player) {
        // The id has to be read while the pad is open; the device index that detaching needs is
        // looked up from it, because indexes move as pads come and go.
        const SDL_JoystickID id = SDL_JoystickInstanceID(pads_[player - 1]);
        SDL_JoystickClose(pads_[player - 1]);
        pads_[player - 1] = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        pump();
    }
    void tap(int player, SDL_GameControllerButton button) {
        SDL_JoystickSetVirtualButton(pads_[player - 1], button, 1);
        // Without an update between the two, press and release would cancel out and no event would
        // come.
        pump();
        SDL_JoystickSetVirtualButton(pads_[player - 1], button, 0);
        pump();
    }
    void pump() {
        SDL_GameControllerUpdate();
        SDL_Event event;
        while (SDL_PollEvent(&event))
            controllers_.handleEvent(event);
    }

    // Declared before controllers_ and so destroyed after it, because the change handler refers to
    // it.
    GameApp app_;
    SDL_Joystick* pads_[2] = {nullptr, nullptr};
    Controllers controllers_{[](int code, bool pressed) {
        eng::EventDispatcher& keys = eng::Director::getInstance()->getEventDispatcher();
        if (pressed) {
            keys.keyPressed(code);
        } else {
            keys.keyReleased(code);
        }
    }};
};

TEST_F(ControllerPlay, TwoControllersWhackMolesAndOnePulledOutPausesTheMatch) {
    startMatch(MoleGame::kMacro);
    MoleGame* mole = gameAs<MoleGame>();
    ASSERT_NE(mole, nullptr);
    ASSERT_TRUE(stepUntilBothReady());
    KeyControls* keys = keyplay::attachTo(mole);
    ASSERT_NE(keys, nullptr);
    plugIn(1);
    plugIn(2);

    // The bottom pad's A taps the hole its ring is on.
    mole->holes.fill({});
    mole->holes[0] = {true, 2};
    stepSeconds(0.3);
    tap(1, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(bottomScore(), 1);

    // The top pad's d-pad moves its own ring, down from the top middle hole to the middle one.
    mole->holes.fill({});
    step();
    mole->holes[3] = {true, 2};
    stepSeconds(0.3);
    tap(2, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(keys->getPicked(true), 3);
    EXPECT_EQ(keys->getPicked(false), 0) << "the other player's ring stays";
    tap(2, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(topScore(), 1);

    ASSERT_EQ(pauseDialog(), nullptr);
    unplug(2);
    EXPECT_NE(pauseDialog(), nullptr) << "the top player cannot play on";
}

}  // namespace
