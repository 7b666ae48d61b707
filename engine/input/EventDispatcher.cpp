// Temporary: listener bookkeeping only; delivery comes with the input module.
#include "engine/input/EventDispatcher.h"

#include <algorithm>

namespace eng {

TouchOneByOneListener* TouchOneByOneListener::create() { return autoreleased(new TouchOneByOneListener()); }
TouchAllAtOnceListener* TouchAllAtOnceListener::create() { return autoreleased(new TouchAllAtOnceListener()); }
KeyboardListener* KeyboardListener::create() { return autoreleased(new KeyboardListener()); }

EventDispatcher::~EventDispatcher() { removeAllEventListeners(); }

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* l, Node* owner) {
    l->retain();
    l->owner_ = owner;
    listeners_.push_back(l);
}
void EventDispatcher::addEventListenerWithFixedPriority(EventListener* l, int priority) {
    l->retain();
    l->fixedPriority_ = priority;
    listeners_.push_back(l);
}
void EventDispatcher::removeEventListener(EventListener* l) {
    auto it = std::find(listeners_.begin(), listeners_.end(), l);
    if (it == listeners_.end()) return;
    listeners_.erase(it);
    l->release();
}
void EventDispatcher::removeEventListenersForTarget(Node* owner) {
    std::vector<EventListener*> keep;
    for (EventListener* l : listeners_) {
        if (l->owner_ == owner) l->release(); else keep.push_back(l);
    }
    listeners_.swap(keep);
}
void EventDispatcher::pauseEventListenersForTarget(Node*) {}
void EventDispatcher::resumeEventListenersForTarget(Node*) {}
void EventDispatcher::removeAllEventListeners() {
    for (EventListener* l : listeners_) l->release();
    listeners_.clear();
    for (Touch* t : activeTouches_) t->release();
    activeTouches_.clear();
}
void EventDispatcher::touchDown(int, const Vec2&) {}
void EventDispatcher::touchMove(int, const Vec2&) {}
void EventDispatcher::touchUp(int, const Vec2&) {}
void EventDispatcher::touchCancel(int) {}
void EventDispatcher::dispatchTouches(TouchPhase, const std::vector<Touch*>&) {}
void EventDispatcher::keyPressed(int) {}
void EventDispatcher::keyReleased(int) {}

}  // namespace eng
