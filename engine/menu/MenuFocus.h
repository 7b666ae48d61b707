#pragma once

#include <functional>
#include <set>
#include <vector>

#include "engine/input/EventDispatcher.h"
#include "engine/scene/Node.h"

namespace eng {

class MenuItem;
class ShapeNode;

// Something the focus can land on that is not a menu item: the carousel's centre, say. The
// node that implements it is what the focus remembers; the ring goes round getFocusBox().
class Focusable {
public:
    virtual ~Focusable() = default;
    // The node whose box (0, 0, width, height) the ring surrounds; null while there is
    // nothing to press here.
    virtual Node* getFocusBox() = 0;
    // The press key went down on it: show it pressed.
    virtual void onFocusPressed() {}
    // The press key came up (fire), or the press was called off (the focus moved away).
    virtual void onFocusReleased(bool fire) = 0;
    // Left and right (as the player who pressed reads them) are its own, to page with: the
    // focus stays and the keys go on to it.
    virtual bool pagesSideways() const { return false; }
};

// Keys and controllers in menus. A focus belongs to one screen or dialog (its root): it
// moves over the visible, enabled items of that root's menus (and its Focusables) with the
// players' direction keys, to the nearest item that way; the press key presses the item it
// is on, which fires when the key comes up, as a finger lifted over it would. The highlight,
// a glowing ring sized to the item, shows from the first direction or press key and hides on
// any touch or click; a press that only shows it does nothing else.
//
// Of the focuses in a scene only the one drawn on top takes keys and shows: a dialog takes
// the focus from the screen under it and, when it closes, the screen's focus shows again on
// the item it was on. Keys the focus does not use (a direction with no item that way, the
// back key) go on to the screen's own listeners, so a carousel still pages with left and
// right while nothing lies beside it.
//
// Both players steer it: the bottom player with the arrows and Enter, the top player with
// W A S D and Space (or E), read in that player's own frame, turned by 180 degrees, as they
// are in the games. Where each player has a start of their own (the pause dialog's and the
// end screen's two rows), a player's first key after the other's brings it to their own.
class MenuFocus : public Node {
public:
    enum class Direction { Left, Right, Up, Down };
    static constexpr int kZOrder = 100000;  // over everything of its root
    // Candidates must lie within this many degrees of the direction pressed.
    static constexpr float kConeDegrees = 45;
    static constexpr float kAcrossWeight = 2;  // a step aside counts double a step ahead
    static constexpr float kRingPadding = 12;
    static constexpr float kPulseUnits = 5;
    static constexpr float kPulseSeconds = 1.1f;

    // A player's key in menus; false for any other key.
    struct PlayerKey {
        bool isTop = false;
        bool isPress = false;
        Direction direction = Direction::Left;  // when not a press
    };
    static bool playerKeyOf(int keyCode, PlayerKey& out);

    // Makes the root's focus (once; later calls return the same one).
    static MenuFocus* attachTo(Node* root);
    // The focus attached to `root`, or null.
    static MenuFocus* of(const Node* root);

    // Keys are in use: highlights show. Any touch sets it false, a player key true. Starts
    // false with each director.
    static bool keysInUse();
    static void setKeysInUse(bool inUse);

    // Where the focus goes when it first shows (for the player who pressed), if that is
    // something it can land on; else the first item in the order the root holds them.
    using DefaultPicker = std::function<Node*(bool isTop)>;
    void setDefault(DefaultPicker picker) { defaultPicker_ = std::move(picker); }

    // What the focus is on (a menu item or a Focusable's node), or null.
    Node* getFocused() const;
    // Puts the focus on an item or Focusable node of this root (ignored if it is not one).
    void focus(Node* target);
    // This focus takes keys now (drawn on top of every other focus of its scene).
    bool isActive() const;
    // The highlight shows.
    bool isShown() const;
    // The ring's box on the screen (its item's box grown by the padding), when shown.
    Rect getRingBox() const;
    // Everything the focus can land on now, in the root's order.
    std::vector<Node*> getTargets() const;

    // The key handlers; true when the key was used (and is kept from the screens below).
    bool keyPressed(int keyCode);
    bool keyReleased(int keyCode);

    void update(float dt) override;
    void visit(Renderer& renderer, const AffineTransform& parentToWorld) override;
    void onEnter() override;
    void onExit() override;

protected:
    MenuFocus() = default;
    ~MenuFocus() override;

private:
    struct Target {
        Node* node = nullptr;  // what the focus remembers
        Node* box = nullptr;   // what the ring goes round
        Rect screenBox;
    };
    void collect(Node* node, std::vector<Target>& out) const;
    bool targetOf(Node* node, Target& out) const;
    bool isTopmostIn(const Scene* scene) const;
    // Keeps the focus on something it can land on: a target that went (its page turned, its
    // window closed) gives way to the nearest one.
    void settle();
    Node* pickDefault(bool isTop, const std::vector<Target>& targets);
    bool move(Direction direction, bool isTop);
    bool takeToOwnStart(bool isTop);
    void startPress(int keyCode);
    void endPress(bool fire);
    void redrawRing(const Rect& box);

    RefPtr<Node> focused_;
    Vec2 lastCentre_;
    bool hasLastCentre_ = false;
    bool lastPresserTop_ = false;
    bool standIn_ = false;  // on something else until the default has come in
    RefPtr<Node> pressed_;  // the target the press key went down on
    int pressKey_ = -1;
    std::set<int> usedKeys_;  // presses used: their releases are kept too
    DefaultPicker defaultPicker_;
    ShapeNode* ring_ = nullptr;
    Rect ringBox_;
    Rect drawnBox_;
    float pulse_ = 0;
    float drawnPulse_ = -1;
    RefPtr<KeyboardListener> keys_;
};

// The keys of a layer that takes them while it is up (a modal window): it hears every key
// first and keeps every press from what lies below, and the release of every key it saw go
// down; the release of a key that went down before it opened goes on, to whoever heard the
// press, so that nothing below stays held. Such a release means nothing to the window either:
// a back key held as it opened does not close it.
class ModalKeys {
public:
    using Handler = std::function<void(int keyCode)>;
    // Listens for `owner` (scene-graph order). The handlers may be empty; `released` hears
    // only keys whose press it heard.
    void listen(Node* owner, Handler pressed, Handler released);
    KeyboardListener* getListener() const { return listener_.get(); }

private:
    RefPtr<KeyboardListener> listener_;
    std::set<int> down_;
};

}  // namespace eng
