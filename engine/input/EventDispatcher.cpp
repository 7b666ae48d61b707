/*
 * Keeps the registered listeners and the fingers that are down, and carries touches and keys to
 * the listeners in priority order. Each delivery works on a snapshot from
 * listenersInPriorityOrder, and canHear checks an entry again before its handler is called, so
 * handlers may add, remove or pause listeners while it runs. A began touch is offered down the
 * order, and the listeners that take it record it in followed_; later phases go only to those
 * followers. The touchDown family tracks one Touch per finger id and feeds dispatchTouches, which
 * callers with their own touches can also use directly.
 */
#include "engine/input/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace eng {

namespace {

bool isEnding(TouchPhase phase) {
    return phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
}

// The order the renderer draws in: children with negative z, the node, then the rest.
void collectInDrawingOrder(Node* node, std::vector<Node*>& drawn) {
    // Sorting has to come first: the loop below stops at the first child with z of 0 or more, so
    // the negative ones must lead. Children with z -1, 0 and 2 give the order -1, the node, 0, 2.
    node->sortAllChildren();
    const std::vector<Node*>& children = node->getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        collectInDrawingOrder(children[i], drawn);
    drawn.push_back(node);
    for (; i < children.size(); ++i)
        collectInDrawingOrder(children[i], drawn);
}

// Null without a director; listeners tied to nodes are then left out of the order.
Scene* runningScene() {
    return Director::exists() ? Director::getInstance()->getRunningScene() : nullptr;
}

// Returns a reference into the listener, which the delivery's entry keeps alive during the call.
// Began never arrives here, as dispatchTouches sends it to dispatchBegan, so the default stands
// for Cancelled.
const std::function<void(Touch*)>& handlerFor(const TouchOneByOneListener& listener,
                                              TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Moved:
            return listener.onTouchMoved;
        case TouchPhase::Ended:
            return listener.onTouchEnded;
        default:
            return listener.onTouchCancelled;
    }
}

const TouchAllAtOnceListener::Handler& handlerFor(const TouchAllAtOnceListener& listener,
                                                  TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began:
            return listener.onTouchesBegan;
        case TouchPhase::Moved:
            return listener.onTouchesMoved;
        case TouchPhase::Ended:
            return listener.onTouchesEnded;
        default:
            return listener.onTouchesCancelled;
    }
}

}  // namespace

TouchOneByOneListener* TouchOneByOneListener::create() {
    // The new listener belongs to the autorelease pool; registering it is what keeps it alive past
    // the pool's next drain.
    return autoreleased(new TouchOneByOneListener());
}
TouchAllAtOnceListener* TouchAllAtOnceListener::create() {
    return autoreleased(new TouchAllAtOnceListener());
}
KeyboardListener* KeyboardListener::create() {
    return autoreleased(new KeyboardListener());
}

bool EventListener::isFollowing(const Touch* touch) const {
    return std::find(followed_.begin(), followed_.end(), touch) != followed_.end();
}

void EventListener::follow(Touch* touch) {
    // A touch is listed once at most, however often it is offered.
    if (!isFollowing(touch)) followed_.push_back(touch);
}

void EventListener::unfollow(const Touch* touch) {
    followed_.erase(std::remove(followed_.begin(), followed_.end(), touch), followed_.end());
}

EventDispatcher::~EventDispatcher() {
    removeAllEventListeners();
}

// --- registration -------------------------------------------------------------------------------

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* owner) {
    if (!owner) {
        logLine("input: listener without an owner node ignored");
        return;
    }
    addListener(listener, owner, 0);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
    if (priority == 0) {
        logLine("input: fixed priority 0 is the scene graph's; listener ignored");
        return;
    }
    // A null owner marks the listener as fixed; the sign of its priority later decides whether it
    // goes before or after the scene graph.
    addListener(listener, nullptr, priority);
}

void EventDispatcher::addListener(EventListener* listener, Node* owner, int fixedPriority) {
    if (!listener) return;
    if (listener->registered_) {
        logLine("input: listener added twice; the second time is ignored");
        return;
    }
    listener->retain();
    listener->registered_ = true;
    listener->owner_ = owner;
    listener->fixedPriority_ = fixedPriority;
    // Numbers start at 1, since 0 means not registered. A listener that is removed and added again
    // gets a new number, so an entry taken from the earlier registration no longer matches it in
    // canHear.
    listener->order_ = ++order_;
    // Like its actions and callbacks, a paused node's new listener waits for the resume.
    listener->paused_ =
        owner &&
        (!owner->isRunning() ||
         (Director::exists() && Director::getInstance()->getScheduler().isTargetPaused(owner)));
    listener->followed_.clear();
    listeners_.push_back(listener);
}

// Resets the registration only. The caller must have taken the listener out of listeners_ already,
// and still owes the release.
void EventDispatcher::detach(EventListener* listener) {
    listener->registered_ = false;
    listener->order_ = 0;
    listener->owner_ = nullptr;
    listener->paused_ = false;
    listener->followed_.clear();
}

// Releasing a listener may free what its handlers captured, nodes included, whose
// destructors call back in here: the list is settled before anything is released.
void EventDispatcher::removeEventListener(EventListener* listener) {
    // The pointer is only compared until it is found, so an unknown or already removed listener is
    // ignored without being read.
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it == listeners_.end()) return;
    listeners_.erase(it);
    detach(listener);
    // A listener that removes itself inside its own handler survives this release, because the
    // running delivery's entry holds a reference too.
    listener->release();
}

void EventDispatcher::removeEventListenersForTarget(Node* owner) {
    if (!owner) return;
    std::vector<EventListener*> removed;
    // The test reads owner_, which detach clears, so the copy and the erase both have to be done
    // before the first detach.
    auto isOwned = [owner](const EventListener* l) { return l->owner_ == owner; };
    std::copy_if(listeners_.begin(), listeners_.end(), std::back_inserter(removed), isOwned);
    if (removed.empty()) return;
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), isOwned),
                     listeners_.end());
    // Two passes: releasing one listener may re-enter the dispatcher, and by then the whole group
    // must be detached.
    for (EventListener* listener : removed)
        detach(listener);
    for (EventListener* listener : removed)
        listener->release();
}

void EventDispatcher::pauseEventListenersForTarget(Node* owner) {
    // Pausing leaves the followed touches in place, so a listener resumed while the finger is
    // still down goes on hearing it.
    for (EventListener* listener : listeners_)
        if (listener->owner_ == owner) listener->paused_ = true;
}

void EventDispatcher::resumeEventListenersForTarget(Node* owner) {
    for (EventListener* listener : listeners_)
        if (listener->owner_ == owner) listener->paused_ = false;
}

void EventDispatcher::removeAllEventListeners() {
    std::vector<EventListener*> removed;
    // Swapping into locals leaves the dispatcher empty before the first release, so calls that
    // come back in find nothing to remove. Fingers still down are forgotten as well: a later
    // touchMove or touchUp with their ids does nothing.
    removed.swap(listeners_);
    std::vector<RefPtr<Touch>> touches;
    touches.swap(activeTouches_);
    for (EventListener* listener : removed)
        detach(listener);
    for (EventListener* listener : removed)
        listener->release();
}

// --- order
// ----------------------------------------------------------------------------------------

std::vector<EventDispatcher::Entry> EventDispatcher::listenersInPriorityOrder() const {
    // Splits the listeners into three bands. Fixed priorities 5, -1 and -10 plus one node listener
    // come out as -10, -1, the node's, 5.
    std::vector<EventListener*> below, above;
    std::unordered_map<const Node*, std::vector<EventListener*>> byOwner;
    for (EventListener* listener : listeners_) {
        if (listener->owner_) {
            byOwner[listener->owner_].push_back(listener);
        } else if (listener->fixedPriority_ < 0) {
            below.push_back(listener);
        } else {
            above.push_back(listener);
        }
    }
    // Equal priorities fall back to arrival, which gives the sort one definite result.
    auto byPriority = [](const EventListener* a, const EventListener* b) {
        if (a->fixedPriority_ != b->fixedPriority_) return a->fixedPriority_ < b->fixedPriority_;
        return a->order_ < b->order_;
    };
    std::sort(below.begin(), below.end(), byPriority);
    std::sort(above.begin(), above.end(), byPriority);

    std::vector<Entry> order;
    order.reserve(listeners_.size());
    auto append = [&order](EventListener* listener) {
        // The entry holds a reference and the registration number, so it stays valid after the
        // listener is removed and canHear can tell that it was.
        order.push_back({listener, listener->order_});
    };
    std::for_each(below.begin(), below.end(), append);
    Scene* scene = runningScene();
    // The tree is walked only if some listener has an owner. Listeners whose owner is not in the
    // running scene's tree never get into the order.
    if (scene && !byOwner.empty()) {
        std::vector<Node*> drawn;
        collectInDrawingOrder(scene, drawn);
        // The last one drawn is on top and is asked first.
        for (auto node = drawn.rbegin(); node != drawn.rend(); ++node) {
            auto found = byOwner.find(*node);
            if (found != byOwner.end())
                std::for_each(found->second.begin(), found->second.end(), append);
        }
    }
    std::for_each(above.begin(), above.end(), append);
    return order;
}

// A listener taken into a delivery is skipped once it was removed (or removed and added
// again, which makes it a newcomer), paused or switched off.
bool EventDispatcher::canHear(const Entry& entry) const {
    const EventListener& listener = *entry.listener;
    // Read afresh on each call: a handler that disables input silences the rest of the delivery
    // under way.
    return enabled_ && listener.registered_ && listener.order_ == entry.order &&
           listener.enabled_ && !listener.paused_;
}

// --- touches
// --------------------------------------------------------------------------------------

void EventDispatcher::dispatchBegan(const std::vector<Entry>& order,
                                    const std::vector<Touch*>& touches) {
    // A working copy, from which swallowed touches are struck off; listeners further down are
    // offered only what is left.
    std::vector<Touch*> unclaimed = touches;
    for (const Entry& entry : order) {
        if (unclaimed.empty()) return;
        if (!canHear(entry)) continue;
        if (auto* one = dynamic_cast<TouchOneByOneListener*>(entry.listener.get())) {
            // The index moves on only when the touch stays in the list. If B of A, B, C is
            // swallowed, the list becomes A, C and the same index 1 now means C.
            for (size_t i = 0; i < unclaimed.size() && one->onTouchBegan && canHear(entry);) {
                Touch* touch = unclaimed[i];
                if (!one->onTouchBegan(touch)) {
                    ++i;
                    continue;
                }
                // A handler may have removed its listener (or switched input off); the
                // touch is still taken, but nobody follows it.
                if (canHear(entry)) one->follow(touch);
                if (one->isSwallowTouches()) {
                    unclaimed.erase(unclaimed.begin() + static_cast<std::ptrdiff_t>(i));
                } else {
                    ++i;
                }
            }
        } else if (auto* all = dynamic_cast<TouchAllAtOnceListener*>(entry.listener.get())) {
            // No claim is asked for here: the listener follows each touch left over, and they stay
            // available to later listeners. Following comes before the handler, so if that handler
            // disables input, the listener is still sent the cancel.
            for (Touch* touch : unclaimed)
                all->follow(touch);
            if (all->onTouchesBegan) all->onTouchesBegan(unclaimed);
        }
    }
}

void EventDispatcher::dispatchFollowed(const std::vector<Entry>& order, TouchPhase phase,
                                       const std::vector<Touch*>& touches) {
    const bool ending = isEnding(phase);
    for (const Entry& entry : order) {
        EventListener* listener = entry.listener.get();
        if (auto* one = dynamic_cast<TouchOneByOneListener*>(listener)) {
            for (Touch* touch : touches) {
                // Checked for each touch, since the handler of the previous one may have removed,
                // paused or disabled this listener.
                if (!canHear(entry)) break;
                if (!one->isFollowing(touch)) continue;
                // Unfollowed before the handler runs: if the handler disables input,
                // cancelFollowedTouches must not send this listener a second ending for the same
                // touch.
                if (ending) one->unfollow(touch);
                if (const auto& handler = handlerFor(*one, phase)) handler(touch);
            }
        } else if (auto* all = dynamic_cast<TouchAllAtOnceListener*>(listener)) {
            if (!canHear(entry)) continue;
            // Only the changed touches this listener took at began; with none among them its
            // handler is not called.
            std::vector<Touch*> followed;
            for (Touch* touch : touches)
                if (all->isFollowing(touch)) followed.push_back(touch);
            if (followed.empty()) continue;
            if (ending)
                for (Touch* touch : followed)
                    all->unfollow(touch);
            if (const auto& handler = handlerFor(*all, phase)) handler(followed);
        }
    }
    // Listeners that could not hear the end (paused, off screen) stop following too.
    if (ending) forgetTouches(touches);
}

void EventDispatcher::forgetTouches(const std::vector<Touch*>& touches) {
    // Goes through the registered listeners and not the snapshot, which leaves out those whose
    // owner is outside the running scene.
    for (EventListener* listener : listeners_)
        for (Touch* touch : touches)
            listener->unfollow(touch);
}

void EventDispatcher::dispatchTouches(TouchPhase phase, const std::vector<Touch*>& touches) {
    // References held for the whole delivery, so a handler that lets go of a touch cannot free it
    // under the listeners still to come. Nulls and repeats are dropped below.
    std::vector<RefPtr<Touch>> keep;
    std::vector<Touch*> changed;
    for (Touch* touch : touches) {
        if (!touch || std::find(changed.begin(), changed.end(), touch) != changed.end()) continue;
        keep.emplace_back(touch);
        changed.push_back(touch);
    }
    if (changed.empty()) return;
    if (!enabled_) {
        // Nothing is delivered while disabled, but an ended touch must still leave the followed
        // lists: they hold plain pointers, and the touch may be freed after this.
        if (isEnding(phase)) forgetTouches(changed);
        return;
    }
    if (phase == TouchPhase::Began) {
        dispatchBegan(listenersInPriorityOrder(), changed);
    } else {
        dispatchFollowed(listenersInPriorityOrder(), phase, changed);
    }
}

void EventDispatcher::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    // The cancel has to go out before the flag changes, because canHear refuses everything once
    // enabled_ is false.
    if (!enabled) cancelFollowedTouches();
    enabled_ = enabled;
}

void EventDispatcher::cancelFollowedTouches() {
    // Several listeners may follow one touch; it is collected once here, and dispatchFollowed then
    // brings it to its followers.
    std::vector<Touch*> followed;
    for (const EventListener* listener : listeners_)
        for (Touch* touch : listener->followed_)
            if (std::find(followed.begin(), followed.end(), touch) == followed.end())
                followed.push_back(touch);
    if (followed.empty()) return;
    std::vector<RefPtr<Touch>> keep(followed.begin(), followed.end());
    dispatchFollowed(listenersInPriorityOrder(), TouchPhase::Cancelled, followed);
}

Touch* EventDispatcher::findActiveTouch(int id) const {
    for (const RefPtr<Touch>& touch : activeTouches_)
        if (touch->getId() == id) return touch.get();
    return nullptr;
}

// Takes the touch out of the list before its end is delivered, so a handler already sees the
// finger as gone and may start a new touch with the same id. An unknown id gives an empty pointer.
RefPtr<Touch> EventDispatcher::takeActiveTouch(int id) {
    auto it = std::find_if(activeTouches_.begin(), activeTouches_.end(),
                           [id](const RefPtr<Touch>& touch) { return touch->getId() == id; });
    if (it == activeTouches_.end()) return {};
    RefPtr<Touch> touch = std::move(*it);
    activeTouches_.erase(it);
    return touch;
}

void EventDispatcher::touchDown(int id, const Vec2& location) {
    // The platform lost the finger's end: the old touch is over before the new one starts.
    if (findActiveTouch(id)) touchCancel(id);
    RefPtr<Touch> touch = Touch::create(id, location);
    // Tracked before delivery and even while input is disabled, so that later calls with this id
    // find the touch.
    activeTouches_.push_back(touch);
    dispatchTouches(TouchPhase::Began, {touch.get()});
}

void EventDispatcher::touchMove(int id, const Vec2& location) {
    // Held by a reference, as a handler may empty the active list during delivery.
    RefPtr<Touch> touch = findActiveTouch(id);
    if (!touch) return;
    touch->moveTo(location);
    dispatchTouches(TouchPhase::Moved, {touch.get()});
}

void EventDispatcher::touchUp(int id, const Vec2& location) {
    RefPtr<Touch> touch = takeActiveTouch(id);
    if (!touch) return;
    // A finger lifted where it last was leaves the touch just as the last move left it.
    if (!(touch->getLocation() == location)) touch->moveTo(location);
    dispatchTouches(TouchPhase::Ended, {touch.get()});
}

void EventDispatcher::touchCancel(int id) {
    // A cancel carries no location; handlers see the last one known.
    RefPtr<Touch> touch = takeActiveTouch(id);
    if (touch) dispatchTouches(TouchPhase::Cancelled, {touch.get()});
}

// --- keys
// ------------------------------------------------------------------------------------------

void EventDispatcher::dispatchKey(bool pressed, int keyCode) {
    if (!enabled_) return;
    // Unlike touches, keys have no followers: a release goes down the order as it stands at that
    // moment, whoever heard the press.
    for (const Entry& entry : listenersInPriorityOrder()) {
        auto* keyboard = dynamic_cast<KeyboardListener*>(entry.listener.get());
        if (!keyboard || !canHear(entry)) continue;
        const auto& handler = pressed ? keyboard->onKeyPressed : keyboard->onKeyReleased;
        if (handler) handler(keyCode);
        // Swallowing does not depend on a handler: a listener that sets it stops the key here even
        // with no callback for this direction. One that is paused or switched off was passed over
        // above and stops nothing.
        if (keyboard->isSwallowKeys()) return;
    }
}

void EventDispatcher::keyPressed(int keyCode) {
    dispatchKey(true, keyCode);
}
void EventDispatcher::keyReleased(int keyCode) {
    dispatchKey(false, keyCode);
}

}  // namespace eng
