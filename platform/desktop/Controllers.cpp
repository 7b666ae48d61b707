/*
 * Turns the input of up to two SDL game controllers into key presses and releases for a key sink,
 * with a set of keys for each player. Events enter at handleEvent, which finds the pad by its
 * instance id and passes buttons and stick movement on. These update the pad's hold records, and
 * refresh tells the sink only when a logical button really changes. Plugging in and out fills and
 * frees the two places, and a waiting controller moves up when one leaves. start must succeed
 * first, since it brings up the SDL subsystem that the destructor shuts down again.
 */
#include "Controllers.h"

#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"

namespace {

const char* sideName(int slot) {
    return slot == 0 ? "the bottom side (player 1)" : "the top side (player 2)";
}

}  // namespace

Controllers::Controllers(KeySink keys) : keys_(std::move(keys)) {}

// The controllers are closed before their subsystem goes down. Unlike close, this sends no key
// releases and no change notice.
Controllers::~Controllers() {
    for (Pad& pad : pads_)
        if (pad.controller) SDL_GameControllerClose(pad.controller);
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool Controllers::start() {
    // A repeated call does nothing, so the subsystem is started once and matches the single quit
    // in the destructor. After a failure, start can be called again.
    if (started_) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        eng::log("controller: no controller support (%s); the keyboard plays alone",
                 SDL_GetError());
        return false;
    }
    started_ = true;
    // Controllers already plugged in also arrive as "added" events; taking them now as well
    // gives them their places in the order SDL lists them.
    fillFreePlaces();
    return true;
}

// Players count from 1 and slots from 0; a number out of range is simply not connected.
bool Controllers::isConnected(int player) const {
    return player >= 1 && player <= kPlayers && pads_[player - 1].controller;
}

int Controllers::playerOf(SDL_JoystickID id) const {
    for (int slot = 0; slot < kPlayers; ++slot)
        if (pads_[slot].controller && pads_[slot].id == id) return slot;
    return -1;
}

// Any axis counts here, including those that onAxis ignores. The value is widened to int before
// abs because -32768 has no positive counterpart in 16 bits.
bool Controllers::isPress(const SDL_Event& event) {
    if (event.type == SDL_CONTROLLERBUTTONDOWN) return true;
    return event.type == SDL_CONTROLLERAXISMOTION &&
           std::abs(static_cast<int>(event.caxis.value)) >= kStickPress;
}

// Returns true for controller and joystick events even when they change nothing, such as a button
// on a pad that has no place; false leaves the event to the caller.
bool Controllers::handleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_JOYDEVICEADDED:
            if (!SDL_IsGameController(event.jdevice.which)) {
                const char* name = SDL_JoystickNameForIndex(event.jdevice.which);
                eng::log("controller: %s is not a controller SDL knows how to map; it is not used",
                         name ? name : "a joystick");
            }
            return true;
        case SDL_CONTROLLERDEVICEADDED:
            // In an "added" event `which` is a device index, while the other controller events
            // carry the instance id, so it is converted first. A controller that start already
            // took is found here and not opened twice.
            if (playerOf(SDL_JoystickGetDeviceInstanceID(event.cdevice.which)) < 0) {
                if (pads_[0].controller && pads_[1].controller) {
                    const char* name = SDL_GameControllerNameForIndex(event.cdevice.which);
                    eng::log("controller: %s waits: both players have a controller",
                             name ? name : "a controller");
                } else {
                    open(event.cdevice.which);
                }
            }
            return true;
        case SDL_CONTROLLERDEVICEREMOVED: {
            const int slot = playerOf(event.cdevice.which);
            if (slot >= 0) {
                close(slot);
                fillFreePlaces();  // one that waited takes the place
            }
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const int slot = playerOf(event.cbutton.which);
            if (slot >= 0)
                onButton(slot, event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const int slot = playerOf(event.caxis.which);
            if (slot >= 0) onAxis(slot, event.caxis.axis, event.caxis.value);
            return true;
        }
        case SDL_JOYDEVICEREMOVED:
        case SDL_JOYAXISMOTION:
        case SDL_JOYBALLMOTION:
        case SDL_JOYHATMOTION:
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
        case SDL_CONTROLLERDEVICEREMAPPED:
            return true;  // the controller events above say it all
        default:
            return false;
    }
}

void Controllers::fillFreePlaces() {
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index) {
        if (pads_[0].controller && pads_[1].controller) return;
        if (SDL_IsGameController(index) && playerOf(SDL_JoystickGetDeviceInstanceID(index)) < 0)
            open(index);
    }
}

// Player 1's place is filled first, so with only player 2 present a new controller goes to player
// 1.
void Controllers::open(int deviceIndex) {
    int slot = pads_[0].controller ? 1 : 0;
    if (pads_[slot].controller) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) {
        eng::log("controller: cannot open controller %d (%s)", deviceIndex, SDL_GetError());
        return;
    }
    Pad& pad = pads_[slot];
    pad = Pad{};
    pad.controller = controller;
    // The instance id is kept because device indices shift as controllers come and go.
    pad.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    const char* name = SDL_GameControllerName(controller);
    pad.name = name ? name : "a controller";
    eng::log("controller: %s plays %s", pad.name.c_str(), sideName(slot));
    if (onChange_) onChange_(slot + 1, true, pad.name);
}

void Controllers::close(int slot) {
    Pad& pad = pads_[slot];
    // Whatever it held lets go, or the game would hold it for ever.
    pad.buttonHolds = {};
    pad.stickHolds = {};
    // This must run before the pad is reset: refresh needs its `down` flags to know which keys
    // were reported as pressed and have to be released.
    for (int b = 0; b < kButtonCount; ++b)
        refresh(slot, static_cast<Button>(b));
    SDL_GameControllerClose(pad.controller);
    const std::string name = pad.name;
    pad = Pad{};
    eng::log("controller: %s left %s", name.c_str(), sideName(slot));
    if (onChange_) onChange_(slot + 1, false, name);
}

// Lets go of all keys while the controllers stay connected. A button still held down physically
// has to be released and pressed again before it counts.
void Controllers::releaseAll() {
    for (int slot = 0; slot < kPlayers; ++slot) {
        if (!pads_[slot].controller) continue;
        pads_[slot].buttonHolds = {};
        pads_[slot].stickHolds = {};
        for (int b = 0; b < kButtonCount; ++b)
            refresh(slot, static_cast<Button>(b));
    }
}

void Controllers::onButton(int slot, Uint8 button, bool pressed) {
    Button logical;
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            logical = kLeft;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            logical = kRight;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            logical = kUp;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            logical = kDown;
            break;
        case SDL_CONTROLLER_BUTTON_A:
            logical = kPress;
            break;
        case SDL_CONTROLLER_BUTTON_X:
        case SDL_CONTROLLER_BUTTON_Y:
            logical = kAlt;
            break;
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_START:
            logical = kBack;
            break;
        default:
            return;
    }
    int& holds = pads_[slot].buttonHolds[logical];
    // A count is needed because two buttons can share one meaning: with X and Y both down kAlt
    // stands at 2, and letting X go leaves 1, so it stays held. A release after releaseAll finds 0
    // and stays there.
    holds = pressed ? holds + 1 : (holds > 0 ? holds - 1 : 0);
    refresh(slot, logical);
}

void Controllers::onAxis(int slot, Uint8 axis, Sint16 value) {
    if (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY) return;
    // SDL's y grows downwards: pushing the stick away is negative.
    const Button less = axis == SDL_CONTROLLER_AXIS_LEFTX ? kLeft : kUp;
    const Button more = axis == SDL_CONTROLLER_AXIS_LEFTX ? kRight : kDown;
    auto& holds = pads_[slot].stickHolds;
    // Starting a press and keeping it use different thresholds, so small movements around one
    // value do not make the key flicker.
    auto follow = [](bool held, int travel) {
        return held ? travel > kStickRelease : travel >= kStickPress;
    };
    // One value serves both directions: at -20000 the travel is 20000 towards `less` and -20000
    // towards `more`, so swinging the stick across releases one side and presses the other.
    holds[less] = follow(holds[less], -static_cast<int>(value));
    holds[more] = follow(holds[more], value);
    refresh(slot, less);
    refresh(slot, more);
}

void Controllers::refresh(int slot, Button button) {
    Pad& pad = pads_[slot];
    // The D-pad and the stick are joined here, so releasing one while the other still holds the
    // direction sends nothing. The stick has entries for the four directions only, which must
    // therefore be the first four Button values.
    const bool held = pad.buttonHolds[button] > 0 || (button < 4 && pad.stickHolds[button]);
    if (held == pad.down[button]) return;
    // The new state is stored before the sink is called, so a call back into this class from there
    // sees it.
    pad.down[button] = held;
    if (keys_) keys_(keyOf(slot, button), held);
}

int Controllers::keyOf(int slot, Button button) {
    namespace key = eng::KeyCode;
    // Both tables are indexed by Button, so their entries must keep the order of its values.
    static constexpr int kBottom[] = {key::kLeft,  key::kRight,      key::kUp,  key::kDown,
                                      key::kEnter, key::kRightShift, key::kBack};
    static constexpr int kTop[] = {key::kA,     key::kD,         key::kW,   key::kS,
                                   key::kSpace, key::kLeftShift, key::kBack};
    return slot == 0 ? kBottom[button] : kTop[button];
}
