#pragma once

#include <SDL2/SDL.h>

#include <array>
#include <functional>
#include <string>

// Game controllers as the players' keys, through SDL's game-controller interface and the
// mapping database SDL ships with. The first controller speaks the bottom player's keys
// (arrows, Enter, right Shift), the second the top player's (W A S D, Space, left Shift), so
// whatever reads keys reads controllers too:
//
//   d-pad or left stick   the four directions (the stick past a dead zone)
//   A                     Press (Enter / Space)
//   X or Y                Alt (right / left Shift)
//   B, Start              back
//
// Controllers come and go at any moment; a third one waits until a player's place is free.
class Controllers {
public:
    // Where the keys go: the engine's key code, pressed or released.
    using KeySink = std::function<void(int keyCode, bool pressed)>;
    // A player's controller came or went; player is 1 (bottom) or 2 (top).
    using ChangeHandler = std::function<void(int player, bool connected, const std::string& name)>;

    static constexpr int kPlayers = 2;
    // Stick travel (of 32767) that presses a direction, and the travel below which it lets
    // go: the gap keeps a stick held near the edge from chattering.
    static constexpr int kStickPress = 16000;
    static constexpr int kStickRelease = 10000;

    explicit Controllers(KeySink keys);
    ~Controllers();
    Controllers(const Controllers&) = delete;
    Controllers& operator=(const Controllers&) = delete;

    // Starts SDL's controller support; false (with a log line) when it cannot start, and the
    // keyboard plays alone.
    bool start();
    void setChangeHandler(ChangeHandler handler) { onChange_ = std::move(handler); }

    // Takes the controller events among SDL's; true when the event was one of them.
    bool handleEvent(const SDL_Event& event);
    // A player pressing something on a controller: a button, or a stick pushed past the
    // point that presses a direction.
    static bool isPress(const SDL_Event& event);

    bool isConnected(int player) const;
    // Lets go of every held button (the window lost its focus: the releases would not come).
    void releaseAll();

private:
    // A controller's logical buttons, in the order of the key tables.
    enum Button { kLeft, kRight, kUp, kDown, kPress, kAlt, kBack, kButtonCount };
    struct Pad {
        SDL_GameController* controller = nullptr;
        SDL_JoystickID id = -1;
        std::string name;
        // What holds each button: the d-pad or face buttons, and the stick for directions.
        std::array<int, kButtonCount> buttonHolds{};
        std::array<bool, 4> stickHolds{};
        std::array<bool, kButtonCount> down{};
    };

    int playerOf(SDL_JoystickID id) const;
    void fillFreePlaces();
    void open(int deviceIndex);
    void close(int slot);
    void onButton(int slot, Uint8 button, bool pressed);
    void onAxis(int slot, Uint8 axis, Sint16 value);
    void refresh(int slot, Button button);
    static int keyOf(int slot, Button button);

    KeySink keys_;
    ChangeHandler onChange_;
    std::array<Pad, kPlayers> pads_{};
    bool started_ = false;
};
