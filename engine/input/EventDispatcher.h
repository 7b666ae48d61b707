#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/input/Touch.h"

namespace eng {

class Node;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// What the player last played with. Screens that explain the controls show the keys or the
// controller's buttons only to someone using them.
enum class InputKind { Touch, Keyboard, Controller };

// Key codes the game reacts to.
// The keys the game hears. The platform turns its own key and controller codes into these;
// the first controller speaks the right-hand keys, the second the left-hand ones.
namespace KeyCode {
inline constexpr int kBack = 6;  // Escape, Backspace, a phone's back key, a controller's B
// Right-hand keys: arrows, Enter and right Shift.
inline constexpr int kLeft = 100, kRight = 101, kUp = 102, kDown = 103;
inline constexpr int kEnter = 104, kRightShift = 105;
// Left-hand keys: W A S D, Space, left Shift, Q and E.
inline constexpr int kA = 110, kD = 111, kW = 112, kS = 113;
inline constexpr int kSpace = 114, kLeftShift = 115, kQ = 116, kE = 117;
inline constexpr int kFullscreen = 120;  // F11
// A mouse wheel's notch: turns a page where a screen has pages, and nothing else (it moves no
// focus and plays no game).
inline constexpr int kPageLeft = 121, kPageRight = 122;
}  // namespace KeyCode

// Something that wants input. Listeners tied to a node follow the node: they hear nothing
// while the node is not running (or is paused) and are removed with the node.
class EventListener : public Ref {
public:
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    Node* getOwner() const { return owner_; }
    bool isRegistered() const { return registered_; }

protected:
    EventListener() = default;

private:
    friend class EventDispatcher;
    bool enabled_ = true;
    bool registered_ = false;
    bool paused_ = false;
    Node* owner_ = nullptr;  // not retained; the owner removes its listeners when it goes
    int fixedPriority_ = 0;
    uint64_t order_ = 0;  // arrival; 0 while not registered
    // Touches whose began this listener took: only they bring it moved/ended/cancelled.
    // Not retained; the dispatcher drops a touch from every list when the touch ends.
    std::vector<Touch*> followed_;

    bool isFollowing(const Touch* touch) const;
    void follow(Touch* touch);
    void unfollow(const Touch* touch);
};

// Touches one at a time. Began must answer true to claim the touch; only a claimed touch
// brings moved/ended/cancelled. A swallowing listener keeps the touches it claims from
// every listener after it.
class TouchOneByOneListener : public EventListener {
public:
    static TouchOneByOneListener* create();

    std::function<bool(Touch*)> onTouchBegan;
    std::function<void(Touch*)> onTouchMoved;
    std::function<void(Touch*)> onTouchEnded;
    std::function<void(Touch*)> onTouchCancelled;

    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    bool isSwallowTouches() const { return swallow_; }

private:
    TouchOneByOneListener() = default;
    bool swallow_ = false;
};

// Every changed touch of an event at once: began with the touches no swallowing listener
// before it took, and later phases with those of them that changed.
class TouchAllAtOnceListener : public EventListener {
public:
    static TouchAllAtOnceListener* create();

    using Handler = std::function<void(const std::vector<Touch*>&)>;
    Handler onTouchesBegan;
    Handler onTouchesMoved;
    Handler onTouchesEnded;
    Handler onTouchesCancelled;

private:
    TouchAllAtOnceListener() = default;
};

// Keys go to every keyboard listener in priority order, unless one swallows them (a modal
// dialog keeps the back key from the screen below it).
class KeyboardListener : public EventListener {
public:
    static KeyboardListener* create();

    std::function<void(int keyCode)> onKeyPressed;
    std::function<void(int keyCode)> onKeyReleased;

    void setSwallowKeys(bool swallow) { swallow_ = swallow; }
    bool isSwallowKeys() const { return swallow_; }

private:
    KeyboardListener() = default;
    bool swallow_ = false;
};

// Delivers input to listeners in priority order: fixed priorities below zero first (lowest
// first), then listeners tied to nodes of the running scene, the node drawn on top first,
// then fixed priorities above zero. Listeners added during a delivery hear from the next
// event on; removed ones are not called again.
class EventDispatcher {
public:
    EventDispatcher() = default;
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Retains the listener until it is removed. A listener is registered once.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* owner);
    // priority must not be 0 (that band belongs to the scene graph).
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* owner);
    void pauseEventListenersForTarget(Node* owner);
    void resumeEventListenersForTarget(Node* owner);
    void removeAllEventListeners();
    size_t getListenerCount() const { return listeners_.size(); }

    // While disabled (during scene transitions) no input is delivered. Disabling cancels the
    // touches listeners are following, so nobody waits for an end that will not come;
    // fingers that go down while disabled are tracked but never delivered.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }

    // Input from the platform layer, in window coordinates (design units). Ids are the
    // platform's finger ids; the dispatcher keeps one Touch per finger that is down.
    void touchDown(int id, const Vec2& location);
    void touchMove(int id, const Vec2& location);
    void touchUp(int id, const Vec2& location);
    void touchCancel(int id);
    // Several fingers that changed in one platform event. The caller owns these touches
    // and passes the same objects through every phase of a finger; they are not part of
    // the per-id tracking above.
    void dispatchTouches(TouchPhase phase, const std::vector<Touch*>& touches);
    void keyPressed(int keyCode);
    void keyReleased(int keyCode);

    size_t getActiveTouchCount() const { return activeTouches_.size(); }

    // Set by the platform as a person's input arrives (a finger or the mouse, a key, a
    // controller). The touches that keys or bots make on the same path leave it as it is.
    void setLastInputKind(InputKind kind) { lastInputKind_ = kind; }
    InputKind getLastInputKind() const { return lastInputKind_; }

private:
    struct Entry {
        RefPtr<EventListener> listener;
        uint64_t order;  // the registration it was taken from
    };

    void addListener(EventListener* listener, Node* owner, int fixedPriority);
    void detach(EventListener* listener);
    std::vector<Entry> listenersInPriorityOrder() const;
    bool canHear(const Entry& entry) const;

    void dispatchBegan(const std::vector<Entry>& order, const std::vector<Touch*>& touches);
    void dispatchFollowed(const std::vector<Entry>& order, TouchPhase phase,
                          const std::vector<Touch*>& touches);
    void forgetTouches(const std::vector<Touch*>& touches);
    void cancelFollowedTouches();
    void dispatchKey(bool pressed, int keyCode);

    Touch* findActiveTouch(int id) const;
    RefPtr<Touch> takeActiveTouch(int id);

    std::vector<EventListener*> listeners_;  // retained
    std::vector<RefPtr<Touch>> activeTouches_;
    bool enabled_ = true;
    uint64_t order_ = 0;
    InputKind lastInputKind_ = InputKind::Touch;
};

}  // namespace eng
