#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/input/EventDispatcher.h"
#include "engine/scene/Node.h"

class BaseGame;

// Keys and controller buttons as fingers. Each player has six buttons wherever they come
// from: the bottom player the arrows, Enter and right Shift (or the first controller), the
// top player W A S D, Space and left Shift (or the second controller). A game says in a small
// table what each button does on its player's half, in that side's own frame (y = 0 at the
// player's edge, the player's own left and right), and the mapper turns presses into
// synthetic touches on the same path as a finger: the game never learns about keys.
enum class PlayerButton { Left, Right, Up, Down, Press, Alt };
inline constexpr int kPlayerButtonCount = 6;

struct KeyBinding {
    enum class Kind {
        Tap,   // a finger taps `at` when the button goes down
        Hold,  // a finger is down at `at` while the button is held
        Drag,  // the player's drag finger goes down at `at` and moves by `velocity` a second
        Pick,  // moves the player's pick among the table's pick points (Left/Right/Up/Down),
               // or (Press) taps the point picked
    };
    PlayerButton button = PlayerButton::Press;
    Kind kind = Kind::Tap;
    eng::Vec2 at{};
    eng::Vec2 velocity{};
    // For a Tap at something that moves (a panel that slides in): the window point to tap,
    // asked at each press for that player's side. When set, `at` is not used.
    std::function<eng::Vec2(bool isTop)> windowPointFor{};
    // What the press does in this game, as a key of the strings files ("Keys_Launch"), for
    // screens that explain the keys; empty: a word read from the kind of binding.
    std::string label{};
};

struct ControlTable {
    std::vector<KeyBinding> bindings{};
    // For Pick: the points a player picks among, in the side's frame; the first is picked at
    // the start, and a ring shows the one picked.
    std::vector<eng::Vec2> pickPoints{};
};

// A table for games where any tap on one's own half does the one thing: each of `buttons`
// taps `at` (in the side's frame).
ControlTable tapOnOwnHalf(const std::vector<PlayerButton>& buttons, const eng::Vec2& at);

// A table in a player's words, for screens that explain the keys: each hint is one thing the
// player can do and the buttons that do it, in the order of PlayerButton (labelled bindings
// first, in the table's order). `what` is a key of
// the strings files, read from the kind of each binding: a tap ("Keys_Tap", or left, middle
// and right when a table taps two or three places across the half), a hold, a drag by the
// way it moves (slide, push, pull), moving the pick ring and tapping it, unless the binding
// has a label of its own. Buttons that read
// the same share a hint; a button the table does not use is in none.
struct ControlHint {
    std::vector<PlayerButton> buttons{};
    std::string what{};
};
std::vector<ControlHint> describeControls(const ControlTable& table);

// Which player a key belongs to and which of their buttons it is.
struct PlayerKey {
    bool isTop = false;
    PlayerButton button = PlayerButton::Press;
};
// False for a key that is no player's button (the back key, F11, ...).
bool playerKeyOf(int keyCode, PlayerKey& out);

// Plays a game layer's human sides from the keys, by its table. Added to the game layer, it
// lives and pauses with it.
class KeyControls : public eng::Node {
public:
    static constexpr int kFingerIdBase = 700;  // far from real fingers and from the bots'
    static constexpr float kEdgeMargin = 24;   // a drag finger lifts and starts again here
    static constexpr float kPickRingRadius = 110;

    static KeyControls* attach(BaseGame* game, const ControlTable& table, bool topIsHuman);
    // On a screen that is not a match (the start screen): no pick ring is shown.
    static KeyControls* attachTo(eng::Node* screen, const ControlTable& table, bool topIsHuman);

    void update(float dt) override;
    void keyPressed(int keyCode);
    void keyReleased(int keyCode);
    int getPicked(bool isTop) const { return players_[isTop ? 1 : 0].picked; }

protected:
    KeyControls(BaseGame* game, const ControlTable& table, bool topIsHuman);

private:
    struct Player {
        std::array<bool, kPlayerButtonCount> held{};
        bool dragDown = false;
        eng::Vec2 dragAt;  // the drag finger, in the side's frame
        int picked = 0;
        eng::Node* ring = nullptr;
        int holdFinger = -1;  // the binding a hold finger is down for
    };
    eng::Vec2 toWindow(bool isTop, const eng::Vec2& sidePoint) const;
    int fingerId(bool isTop, int slot) const;
    void pressButton(bool isTop, PlayerButton button);
    void releaseButton(bool isTop, PlayerButton button);
    void movePick(bool isTop, PlayerButton direction);
    void showPick(bool isTop);
    void tapAt(bool isTop, const eng::Vec2& sidePoint, int slot);
    void moveDrag(bool isTop, float dt);
    void liftDrag(bool isTop);

    BaseGame* const game_;
    const ControlTable table_;
    const bool topIsHuman_;
    std::array<Player, 2> players_{};
    eng::RefPtr<eng::KeyboardListener> keys_;
};
