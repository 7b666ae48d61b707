/*
 * Drives Controllers through SDL's own event queue and records what comes out. A test plugs in a
 * virtual joystick, moves it through a handle of its own, and pump passes the resulting SDL events
 * to controllers_, whose callbacks fill keys_ and changes_ while the log sink fills log_. The
 * tests then compare those records, usually emptying keys_ with takeKeys between steps. Nothing
 * reaches controllers_ until pump runs, so the helpers that change a device finish by calling it.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <utility>
#include <vector>

#include "Controllers.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"

namespace {

namespace key = eng::KeyCode;

struct KeyEvent {
    int code;
    bool pressed;
    bool operator==(const KeyEvent&) const = default;
};
struct Change {
    int player;
    bool connected;
    bool operator==(const Change&) const = default;
};

// Controllers on SDL's virtual joysticks: the same path as a controller plugged into a USB
// port, from "added" to button events and "removed".
class ControllersTest : public ::testing::Test {
protected:
    // SDL must be up before a virtual joystick can be attached. The old log sink is kept so that
    // TearDown can put it back; the one set here writes to this fixture and must not outlive it.
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        previousSink_ = eng::setLogSink([this](const std::string& line) { log_ += line + "\n"; });
        controllers_.setChangeHandler([this](int player, bool connected, const std::string&) {
            changes_.push_back({player, connected});
        });
    }
    // The order matters: the test's handles are closed first, then the devices go, then pump lets
    // controllers_ see the removals while SDL and the log sink still work. Only after that are the
    // sink restored and SDL shut down.
    void TearDown() override {
        for (auto& [index, stick] : sticks_)
            if (stick) SDL_JoystickClose(stick);
        // Indexes close up after each removal, so detaching number 0 until none is left reaches
        // them all.
        while (SDL_NumJoysticks() > 0)
            SDL_JoystickDetachVirtual(0);
        pump();
        eng::setLogSink(previousSink_);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    // A virtual controller; returns its device index.
    int plugIn(const char* name, bool mapped = true) {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        // Without a mapping the device gets an unknown type, two axes and three buttons, so that
        // SDL sees a plain joystick and not a game controller.
        desc.type = mapped ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = mapped ? SDL_CONTROLLER_AXIS_MAX : 2;
        desc.nbuttons = mapped ? SDL_CONTROLLER_BUTTON_MAX : 3;
        desc.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        pump();
        return index;
    }
    void unplug(const char* name) {
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (std::string(SDL_JoystickNameForIndex(i)) == name) {
                // The device index shifts as others come and go, but the instance id stays with
                // the device, so sticks_ is searched by id.
                const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
                for (auto& [stickId, stick] : sticks_)
                    if (stickId == id && stick) SDL_JoystickClose(std::exchange(stick, nullptr));
                SDL_JoystickDetachVirtual(i);
            }
        pump();
    }
    // The test's own handle on a plugged controller, to move its buttons and stick.
    SDL_Joystick* stick(const char* name) {
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (std::string(SDL_JoystickNameForIndex(i)) == name) {
                // SDL counts the opens of a joystick, so this handle is separate from the one
                // controllers_ holds and each side closes its own.
                SDL_Joystick* opened = SDL_JoystickOpen(i);
                sticks_.emplace_back(SDL_JoystickInstanceID(opened), opened);
                return opened;
            }
        ADD_FAILURE() << "no controller " << name;
        return nullptr;
    }
    void press(SDL_Joystick* stick, SDL_GameControllerButton button, bool down) {
        // The virtual button number is the controller button number, since a mapped device is
        // given the full set in SDL's order.
        SDL_JoystickSetVirtualButton(stick, button, down ? 1 : 0);
        pump();
    }
    void tilt(SDL_Joystick* stick, SDL_GameControllerAxis axis, int value) {
        SDL_JoystickSetVirtualAxis(stick, axis, static_cast<Sint16>(value));
        pump();
    }
    void pump() {
        // SDL reads the new state of the virtual devices here and queues events for what changed.
        // The loop then empties the queue, handing on unrelated events too, as the game's own loop
        // might.
        SDL_GameControllerUpdate();
        SDL_Event event;
        while (SDL_PollEvent(&event))
            controllers_.handleEvent(event);
    }
    // Returns the keys so far and leaves the list empty, so the next check sees only what came
    // after this one.
    std::vector<KeyEvent> takeKeys() { return std::exchange(keys_, {}); }

    std::vector<KeyEvent> keys_;
    std::vector<Change> changes_;
    std::string log_;
    eng::LogSink previousSink_;
    std::vector<std::pair<SDL_JoystickID, SDL_Joystick*>> sticks_;
    // Declared last and so destroyed first: its callback writes to keys_, which must still exist.
    Controllers controllers_{[this](int code, bool pressed) { keys_.push_back({code, pressed}); }};
};

TEST_F(ControllersTest, TheFirstControllerSpeaksTheBottomPlayersKeysAndTheSecondTheTopPlayers) {
    // One controller is there before start and the other comes after it. Both must be announced,
    // once each and in that order.
    plugIn("Pad one");
    ASSERT_TRUE(controllers_.start());
    plugIn("Pad two");
    pump();
    EXPECT_EQ(changes_, (std::vector<Change>{{1, true}, {2, true}}));
    EXPECT_TRUE(controllers_.isConnected(1));
    EXPECT_TRUE(controllers_.isConnected(2));

    struct Case {
        SDL_GameControllerButton button;
        int bottomKey, topKey;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, key::kLeft, key::kA},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, key::kRight, key::kD},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, key::kUp, key::kW},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, key::kDown, key::kS},
        {SDL_CONTROLLER_BUTTON_A, key::kEnter, key::kSpace},
        {SDL_CONTROLLER_BUTTON_X, key::kRightShift, key::kLeftShift},
        {SDL_CONTROLLER_BUTTON_Y, key::kRightShift, key::kLeftShift},
        {SDL_CONTROLLER_BUTTON_B, key::kBack, key::kBack},
        {SDL_CONTROLLER_BUTTON_START, key::kBack, key::kBack},
    };
    SDL_Joystick* one = stick("Pad one");
    SDL_Joystick* two = stick("Pad two");
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.button));
        press(one, c.button, true);
        press(one, c.button, false);
        EXPECT_EQ(takeKeys(), (std::vector<KeyEvent>{{c.bottomKey, true}, {c.bottomKey, false}}));
        press(two, c.button, true);
        press(two, c.button, false);
        EXPECT_EQ(takeKeys(), (std::vector<KeyEvent>{{c.topKey, true}, {c.topKey, false}}));
    }
    // Buttons with no place in the table say nothing.
    press(one, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    press(one, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
    EXPECT_TRUE(takeKeys().empty());
}

TEST_F(ControllersTest, TheStickPressesPastItsDeadZoneAndSharesTheDirectionsWithTheDpad) {
    plugIn("Pad");
    ASSERT_TRUE(controllers_.start());
    SDL_Joystick* pad = stick("Pad");
    struct Step {
        SDL_GameControllerAxis axis;
        int value;
        std::vector<KeyEvent> keys;
    };
    // The steps run in order and each starts where the last one left the stick, so they cannot be
    // shuffled. A direction is pressed at kStickPress but let go only lower down: 12000 keeps
    // Right held and 9000 releases it, so a stick hovering near the mark does not chatter. A swing
    // from -32768 to 32767 must release Left before it presses Right.
    const Step steps[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, 6000, {}},  // a resting stick wobbles
        {SDL_CONTROLLER_AXIS_LEFTX, Controllers::kStickPress, {{key::kRight, true}}},
        {SDL_CONTROLLER_AXIS_LEFTX, 12000, {}},  // between the marks: still held
        {SDL_CONTROLLER_AXIS_LEFTX, 9000, {{key::kRight, false}}},
        {SDL_CONTROLLER_AXIS_LEFTX, -32768, {{key::kLeft, true}}},
        {SDL_CONTROLLER_AXIS_LEFTX, 32767, {{key::kLeft, false}, {key::kRight, true}}},
        {SDL_CONTROLLER_AXIS_LEFTX, 0, {{key::kRight, false}}},
        {SDL_CONTROLLER_AXIS_LEFTY, -20000, {{key::kUp, true}}},  // SDL's y grows downwards
        {SDL_CONTROLLER_AXIS_LEFTY, 20000, {{key::kUp, false}, {key::kDown, true}}},
        {SDL_CONTROLLER_AXIS_LEFTY, 0, {{key::kDown, false}}},
        {SDL_CONTROLLER_AXIS_RIGHTX, 30000, {}},  // only the left stick steers
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(SDL_GameControllerGetStringForAxis(step.axis)) + " " +
                     std::to_string(step.value));
        tilt(pad, step.axis, step.value);
        EXPECT_EQ(takeKeys(), step.keys);
    }

    // Held by the d-pad and the stick, a direction lets go when both have let go.
    press(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    tilt(pad, SDL_CONTROLLER_AXIS_LEFTX, -30000);
    press(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    EXPECT_EQ(takeKeys(), (std::vector<KeyEvent>{{key::kLeft, true}}));
    tilt(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
    EXPECT_EQ(takeKeys(), (std::vector<KeyEvent>{{key::kLeft, false}}));
    // So does Alt held by X and Y.
    press(pad, SDL_CONTROLLER_BUTTON_X, true);
    press(pad, SDL_CONTROLLER_BUTTON_Y, true);
    press(pad, SDL_CONTROLLER_BUTTON_X, false);
    EXPECT_EQ(takeKeys(), (std::vector<KeyEvent>{{key::kRightShift, true}}));
    press(pad, SDL_CONTROLLER_BUTTON_Y, false);
    EXPECT_EQ(takeKeys(), (std::vector<KeyEvent>{{key::kRightShift, false}}));
}

TEST_F(ControllersTest, AControllerPulledOutLetsGoOfItsButtonsAndOneThatWaitedTakesItsPlace) {
    ASSERT_TRUE(controllers_.start());
    plugIn("Pad one");
    plugIn("Pad two");
    plugIn("Pad three");
    // There are two sides to play and both are taken, so the third controller is only noted in the
    // log.
    EXPECT_NE(log_.find("Pad three waits"), std::string::npos) << log_;
    SDL_Joystick* one = stick("Pad one");
    press(one, SDL_CONTROLLER_BUTTON_A, true);
    tilt(one, SDL_CONTROLLER_AXIS_LEFTX, 30000);
    // Drops the presses of Enter and Right, so that whatever follows comes from the unplugging
    // alone.
    takeKeys();
    changes_.clear();

    unplug("Pad one");
    std::vector<KeyEvent> released = takeKeys();
    // A and the tilted stick held one key each, so two releases are due. Without them the keys
    // would stay down for good. Their order is left open.
    EXPECT_EQ(released.size(), 2u);
    for (const KeyEvent& k : released)
        EXPECT_FALSE(k.pressed) << k.code;
    // The side must be reported empty before it is reported taken again, both within the one
    // unplug.
    EXPECT_EQ(changes_, (std::vector<Change>{{1, false}, {1, true}}))
        << "the third controller now plays the bottom side";
    SDL_Joystick* three = stick("Pad three");
    // A sends Enter, the bottom player's key: the keys follow the side taken over, not the order
    // of plugging in.
    press(three, SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(takeKeys(), (std::vector<KeyEvent>{{key::kEnter, true}}));

    // Nobody is waiting any more, so this time the side stays empty.
    unplug("Pad two");
    EXPECT_FALSE(controllers_.isConnected(2));
    EXPECT_EQ(changes_.back(), (Change{2, false}));
}

TEST_F(ControllersTest, AJoystickSdlCannotMapIsNamedInTheLogAndIgnored) {
    ASSERT_TRUE(controllers_.start());
    plugIn("Odd stick", false);
    EXPECT_NE(log_.find("Odd stick is not a controller SDL knows how to map"), std::string::npos)
        << log_;
    EXPECT_TRUE(changes_.empty());
    EXPECT_FALSE(controllers_.isConnected(1));
    // Keys and buttons from nowhere, or from controllers we never opened, are ignored.
    SDL_Event stray;
    SDL_zero(stray);
    stray.type = SDL_CONTROLLERBUTTONDOWN;
    stray.cbutton.which = 12345;
    stray.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    // The event is accepted, yet no key may come of it, since no opened controller has this id.
    EXPECT_TRUE(controllers_.handleEvent(stray));
    EXPECT_TRUE(takeKeys().empty());
}

}  // namespace
