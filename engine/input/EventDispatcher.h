#pragma once

#include <functional>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/input/Touch.h"

namespace eng {

class Node;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// Key codes the game reacts to.
namespace KeyCode {
inline constexpr int kBack = 6;
}

// Something that wants input. Listeners tied to a node follow the node: they hear nothing
// while the node is not running (or is paused) and are removed with the node.
class EventListener : public Ref {
public:
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    Node* getOwner() const { return owner_; }

protected:
    EventListener() = default;

private:
    friend class EventDispatcher;
    bool enabled_ = true;
    bool registered_ = false;
    bool paused_ = false;
    Node* owner_ = nullptr;  // not retained; the owner removes its listeners when it goes
    int fixedPriority_ = 0;
    uint64_t order_ = 0;
};

// Touches one at a time. Began must answer true to claim the touch; only a claimed touch
// brings moved/ended/cancelled. A swallowing listener keeps claimed touches from every
// listener after it.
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
    friend class EventDispatcher;
    bool swallow_ = false;
    std::vector<Touch*> claimed_;  // not retained; cleared when the touch ends
};

// Every changed touch of an event at once (the touches no swallowing listener took).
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

class KeyboardListener : public EventListener {
public:
    static KeyboardListener* create();

    std::function<void(int keyCode)> onKeyPressed;
    std::function<void(int keyCode)> onKeyReleased;

private:
    KeyboardListener() = default;
};

// Delivers input to listeners in priority order: fixed priorities below zero first (lowest
// first), then listeners tied to nodes, the node drawn on top first, then fixed priorities
// above zero. Listeners added during a delivery hear from the next event on; removed ones
// are not called again.
class EventDispatcher {
public:
    EventDispatcher() = default;
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Retains the listener until it is removed.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* owner);
    // priority must not be 0 (that band belongs to the scene graph).
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* owner);
    void pauseEventListenersForTarget(Node* owner);
    void resumeEventListenersForTarget(Node* owner);
    void removeAllEventListeners();

    // While disabled (during scene transitions) no input is delivered.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // Input from the platform layer, in window coordinates (design units). Ids are the
    // platform's finger ids; the dispatcher keeps one Touch per finger that is down.
    void touchDown(int id, const Vec2& location);
    void touchMove(int id, const Vec2& location);
    void touchUp(int id, const Vec2& location);
    void touchCancel(int id);
    // Several fingers that changed in one platform event.
    void dispatchTouches(TouchPhase phase, const std::vector<Touch*>& touches);
    void keyPressed(int keyCode);
    void keyReleased(int keyCode);

    size_t getActiveTouchCount() const { return activeTouches_.size(); }

private:
    struct Impl;
    std::vector<EventListener*> listeners_;
    std::vector<Touch*> activeTouches_;  // retained
    bool enabled_ = true;
    int dispatching_ = 0;
    bool needsCleanup_ = false;
    uint64_t order_ = 0;
};

}  // namespace eng
