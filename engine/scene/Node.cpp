/*
 * Implements the scene tree: a node owns its children through retain and release, and holds a
 * plain pointer to its parent. Placement is kept as a matrix relative to the parent and rebuilt on
 * demand, while opacity and colour are multiplied downwards as soon as they change. Entering and
 * leaving a running tree walks down the children and resumes or pauses each node's timers, actions
 * and listeners, which live in the director's scheduler, action manager and event dispatcher.
 * visit draws the subtree in z order. Overrides of onEnter, onExit and cleanup have to call the
 * base method, or the walk stops there.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

#include "engine/actions/Action.h"
#include "engine/actions/ActionManager.h"
#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/time/Scheduler.h"

namespace eng {

namespace {
uint64_t g_arrivalCounter = 0;

// Cosine and sine of an angle in degrees; quarter turns come out exact, so that flips and the
// turned top-side containers land on whole design units. Drawing asks this of every node whose
// transform moved, three angles each, so the common cases come first: no turn at all, and
// angles that are not whole degrees (a spinning piece), which cannot be quarter turns.
void cosSinDegrees(float degrees, float& c, float& s) {
    static constexpr float kCos[4] = {1, 0, -1, 0};
    static constexpr float kSin[4] = {0, 1, 0, -1};
    if (degrees == 0) {
        c = 1;
        s = 0;
        return;
    }
    // Past 2^24 every float is whole and too large for the int; there the remainders decide.
    constexpr float kAllWhole = 16777216.0f;
    if (std::fabs(degrees) < kAllWhole) {
        auto whole = static_cast<int32_t>(degrees);
        if (static_cast<float>(whole) == degrees && whole % 90 == 0) {
            // Adding 4 brings negative quarters into 0..3: -90 gives -1, then 3, so cosine 0 and
            // sine -1.
            int quarter = (whole / 90 % 4 + 4) % 4;
            c = kCos[quarter];
            s = kSin[quarter];
            return;
        }
    } else {
        float wrapped = std::fmod(degrees, 360.0f);
        if (std::fmod(wrapped, 90.0f) == 0) {
            int quarter = (static_cast<int>(wrapped / 90.0f) + 4) % 4;
            c = kCos[quarter];
            s = kSin[quarter];
            return;
        }
    }
    float radians = degToRad(degrees);
    c = std::cos(radians);
    s = std::sin(radians);
}

float cosDegrees(float degrees) {
    float c, s;
    cosSinDegrees(degrees, c, s);
    return c;
}
}  // namespace

Node* Node::create() { return createInited(new Node()); }

Node::Node() = default;

Node::~Node() {
    // Children held elsewhere outlive this node, so their parent pointer is cleared before the
    // reference taken in insertChild is given back.
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
    children_.clear();
    if (Director::exists()) {
        Director* director = Director::getInstance();
        // Scheduled callbacks hold a bare pointer to this node, so they have to go before its
        // memory does.
        director->getScheduler().unscheduleAllFor(this);
        director->getEventDispatcher().removeEventListenersForTarget(this);
    }
}

Scheduler& Node::scheduler() const { return Director::getInstance()->getScheduler(); }
ActionManager& Node::actionManager() const { return Director::getInstance()->getActionManager(); }

// --- tree -------------------------------------------------------------------------------------

void Node::insertChild(Node* child, int localZOrder) {
    // The list holds bare pointers; this reference keeps the child alive until detachChild,
    // removeAllChildrenWithCleanup or the destructor gives it back.
    child->retain();
    child->parent_ = this;
    child->localZOrder_ = localZOrder;
    child->orderOfArrival_ = ++g_arrivalCounter;
    children_.push_back(child);
    childrenNeedSort_ = true;
    child->transformDirty_ = true;
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    assert(child && "addChild with null");
    assert(child->parent_ == nullptr && "child already has a parent");
    // Where asserts are compiled out, a null child or one that already has a parent is left
    // untouched.
    if (!child || child->parent_) return;
    child->tag_ = tag;
    insertChild(child, localZOrder);
    if (cascadeOpacity_) child->updateDisplayedOpacity(displayedOpacity_);
    if (cascadeColor_) child->updateDisplayedColor(displayedColor_);
    // A running tree has no transition to wait for, so both enter calls follow at once; otherwise
    // they come when this node enters.
    if (running_) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!child) return;
    // Named before it enters, so its own onEnter can already find it by name.
    if (!child->parent_) child->name_ = name;
    addChild(child, localZOrder, child->tag_);
}

void Node::addChild(Node* child, int localZOrder) {
    if (child) addChild(child, localZOrder, child->tag_);
}

void Node::addChild(Node* child) {
    if (child) addChild(child, child->localZOrder_, child->tag_);
}

void Node::detachChild(Node* child, bool cleanup) {
    // Exit and clean-up overrides may remove this child or its siblings themselves.
    RefPtr<Node> keep = child;
    if (running_ && child->running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    // Looked up only now, as the callbacks may have moved or removed entries. If the child is no
    // longer listed, a nested call has released it or removeAllChildrenWithCleanup is about to,
    // and a release here would be one too many.
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;  // already gone
    children_.erase(it);
    child->parent_ = nullptr;
    forgetInheritedLook(child);
    child->release();
}

// A child that leaves takes back its own colour and opacity.
void Node::forgetInheritedLook(Node* child) const {
    // With the cascade off nothing was inherited, so there is nothing to undo. Passing 255 or
    // white multiplies to no change.
    if (cascadeOpacity_) child->updateDisplayedOpacity(255);
    if (cascadeColor_) child->updateDisplayedColor(Color3B::white());
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->parent_ != this) return;
    detachChild(child, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // Exit callbacks may touch the list; work on a copy and keep the children alive.
    std::vector<Node*> old;
    // With the list emptied first, a callback that removes a sibling finds no entry and leaves the
    // release to this loop, and a child added by a callback goes into the new list and stays.
    old.swap(children_);
    for (Node* child : old) {
        if (running_ && child->running_) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup) child->cleanup();
        child->parent_ = nullptr;
        forgetInheritedLook(child);
        child->release();
    }
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    // The parent's reference may be the last one, so this node may be gone when the call returns.
    if (parent_) parent_->removeChild(this, cleanup);
}

Node* Node::getChildByTag(int tag) const {
    // Even a child that carries kInvalidTag is not found by it. With duplicate tags the first in
    // list order wins, and sorting can change that order.
    if (tag == kInvalidTag) return nullptr;
    for (Node* child : children_)
        if (child->tag_ == tag) return child;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    if (name.empty()) return nullptr;
    for (Node* child : children_)
        if (child->name_ == name) return child;
    return nullptr;
}

// Climbs to the topmost ancestor; null when that is not a Scene, as in a detached subtree.
Scene* Node::getScene() const {
    const Node* node = this;
    while (node->parent_) node = node->parent_;
    return dynamic_cast<Scene*>(const_cast<Node*>(node));
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (!child || child->parent_ != this) return;
    child->localZOrder_ = localZOrder;
    // A fresh arrival number puts the child after siblings of the same z, even when its own z does
    // not change.
    child->orderOfArrival_ = ++g_arrivalCounter;
    childrenNeedSort_ = true;
}

void Node::setLocalZOrder(int z) {
    if (parent_) {
        parent_->reorderChild(this, z);
    } else {
        localZOrder_ = z;
    }
}

void Node::sortAllChildren() {
    if (!childrenNeedSort_) return;
    // Lower z first, then earlier arrival: (z 0, arrival 5), (-1, 7), (0, 3) becomes (-1, 7), (0,
    // 3), (0, 5).
    std::stable_sort(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
        if (a->localZOrder_ != b->localZOrder_) return a->localZOrder_ < b->localZOrder_;
        return a->orderOfArrival_ < b->orderOfArrival_;
    });
    childrenNeedSort_ = false;
}

// --- geometry -------------------------------------------------------------------------------------

void Node::setPosition(const Vec2& position) {
    // Marking just this node is enough: its matrix is relative to the parent, and world matrices
    // are multiplied afresh for each use.
    position_ = position;
    transformDirty_ = true;
}

void Node::setScale(float scaleX, float scaleY) {
    scaleX_ = scaleX;
    scaleY_ = scaleY;
    transformDirty_ = true;
}

void Node::setRotation(float degrees) {
    rotationZ_ = degrees;
    transformDirty_ = true;
}

void Node::setRotation3D(const Vec3& degrees) {
    rotationX_ = degrees.x;
    rotationY_ = degrees.y;
    rotationZ_ = degrees.z;
    transformDirty_ = true;
}

void Node::setAnchorPoint(const Vec2& anchor) {
    anchor_ = anchor;
    transformDirty_ = true;
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    ignoreAnchorForPosition_ = ignore;
    transformDirty_ = true;
}

void Node::setContentSize(const Size& size) {
    contentSize_ = size;
    transformDirty_ = true;
}

// In the parent's coordinates, from this node's own size; children that stick out are not counted.
Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().applyToRect({0, 0, contentSize_.width, contentSize_.height});
}

const AffineTransform& Node::getNodeToParentTransform() const {
    // Const, yet it refills the cached matrix. A setter that feeds the matrix has to set
    // transformDirty_, or the old placement is returned.
    if (!transformDirty_) return transform_;
    // Orthographic view of the 3D turn: a turn about y squeezes x by its cosine (-1 at 180,
    // a mirror), a turn about x squeezes y.
    float sx = scaleX_ * cosDegrees(rotationY_);
    float sy = scaleY_ * cosDegrees(rotationX_);
    // Clockwise degrees: negate for the maths convention.
    float c, s;
    cosSinDegrees(-rotationZ_, c, s);
    Vec2 anchorPts = getAnchorPointInPoints();
    Vec2 origin = position_;
    // With no turn or scale the two anchor terms cancel, which puts the lower-left corner on
    // position_.
    if (ignoreAnchorForPosition_) origin += anchorPts;
    // T(origin) * R * S * T(-anchor)
    transform_.a = c * sx;
    transform_.b = s * sx;
    transform_.c = -s * sy;
    transform_.d = c * sy;
    // Chosen so that the anchor lands on origin. Position (100, 50), anchor offset (20, 10) and 90
    // degrees clockwise at scale 1 give a, b, c, d = 0, -1, 1, 0 and tx, ty = 90, 70; the point
    // (20, 10) then maps to (100, 50).
    transform_.tx = origin.x - (transform_.a * anchorPts.x + transform_.c * anchorPts.y);
    transform_.ty = origin.y - (transform_.b * anchorPts.x + transform_.d * anchorPts.y);
    transformDirty_ = false;
    return transform_;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
    return t;
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

// --- colour -------------------------------------------------------------------------------------

void Node::setOpacity(uint8_t opacity) {
    realOpacity_ = opacity;
    uint8_t parentOpacity = 255;
    if (parent_ && parent_->cascadeOpacity_) parentOpacity = parent_->displayedOpacity_;
    updateDisplayedOpacity(parentOpacity);
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    // The integer product is scaled back to 0..255 and rounded down: 128 under 128 gives 16384 /
    // 255 = 64.
    displayedOpacity_ = static_cast<uint8_t>(realOpacity_ * parentOpacity / 255);
    displayedColorChanged();
    // Children get the displayed value, so factors pile up over the levels; a node with the
    // cascade off stops the walk.
    if (cascadeOpacity_) {
        for (Node* child : children_) child->updateDisplayedOpacity(displayedOpacity_);
    }
}

void Node::setColor(const Color3B& color) {
    realColor_ = color;
    Color3B parentColor = Color3B::white();
    if (parent_ && parent_->cascadeColor_) parentColor = parent_->displayedColor_;
    updateDisplayedColor(parentColor);
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    displayedColor_.r = static_cast<uint8_t>(realColor_.r * parentColor.r / 255);
    displayedColor_.g = static_cast<uint8_t>(realColor_.g * parentColor.g / 255);
    displayedColor_.b = static_cast<uint8_t>(realColor_.b * parentColor.b / 255);
    displayedColorChanged();
    if (cascadeColor_) {
        for (Node* child : children_) child->updateDisplayedColor(displayedColor_);
    }
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    if (cascadeOpacity_ == enabled) return;
    cascadeOpacity_ = enabled;
    // Switching off passes 255, which puts the children back to their own opacity; this node's
    // displayed value does not depend on the flag.
    uint8_t passed = enabled ? displayedOpacity_ : 255;
    for (Node* child : children_) child->updateDisplayedOpacity(passed);
}

void Node::setCascadeColorEnabled(bool enabled) {
    if (cascadeColor_ == enabled) return;
    cascadeColor_ = enabled;
    Color3B passed = enabled ? displayedColor_ : Color3B::white();
    for (Node* child : children_) child->updateDisplayedColor(passed);
}

// --- actions ----------------------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    // A node that is off-scene or paused holds new actions too.
    actionManager().addAction(action, this, !running_ || scheduler().isTargetPaused(this));
    return action;
}

void Node::stopAllActions() { actionManager().removeAllActionsFromTarget(this); }
void Node::stopAction(Action* action) { actionManager().removeAction(action); }
void Node::stopActionByTag(int tag) { actionManager().removeActionByTag(tag, this); }
void Node::stopAllActionsByTag(int tag) { actionManager().removeAllActionsByTag(tag, this); }
Action* Node::getActionByTag(int tag) const { return actionManager().getActionByTag(tag, this); }
size_t Node::getNumberOfRunningActions() const {
    return actionManager().getNumberOfRunningActions(this);
}

// --- scheduling -----------------------------------------------------------------------------------

void Node::scheduleUpdateWithPriority(int priority) {
    scheduler().scheduleUpdate(this, priority, [this](float dt) { update(dt); });
    // A node that is not running keeps its timers paused until onEnter calls resume.
    if (!running_) scheduler().pauseTarget(this);
}

void Node::unscheduleUpdate() { scheduler().unscheduleUpdate(this); }
void Node::update(float) {}

void Node::schedule(const Callback& callback, float interval, const std::string& key) {
    schedule(callback, interval, Scheduler::kRepeatForever, 0, key);
}

void Node::schedule(const Callback& callback, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    scheduler().schedule(key, this, interval, repeat, delay, callback);
    if (!running_) scheduler().pauseTarget(this);
}

void Node::scheduleOnce(const Callback& callback, float delay, const std::string& key) {
    schedule(callback, 0, 0, delay, key);
}

void Node::unschedule(const std::string& key) { scheduler().unschedule(key, this); }

void Node::unscheduleAllCallbacks() {
    // The pause is read first and set again after, so that callbacks added later to a paused node
    // stay held.
    bool paused = scheduler().isTargetPaused(this);
    scheduler().unscheduleAllFor(this);
    if (paused) scheduler().pauseTarget(this);
}

bool Node::isScheduled(const std::string& key) const { return scheduler().isScheduled(key, this); }

// Holds this node's own timers, actions and listeners; its children keep going.
void Node::pause() {
    scheduler().pauseTarget(this);
    actionManager().pauseTarget(this);
    Director::getInstance()->getEventDispatcher().pauseEventListenersForTarget(this);
}

void Node::resume() {
    scheduler().resumeTarget(this);
    actionManager().resumeTarget(this);
    Director::getInstance()->getEventDispatcher().resumeEventListenersForTarget(this);
}

// --- life -----------------------------------------------------------------------------------------------

void Node::onEnter() {
    running_ = true;
    resume();
    // Copy: a child's onEnter may add or remove siblings.
    std::vector<RefPtr<Node>> kids(children_.begin(), children_.end());
    // The running_ test skips a child that has already entered, such as one that a sibling's
    // onEnter removed and added again.
    for (Node* child : kids)
        if (child->parent_ == this && !child->running_) child->onEnter();
}

void Node::onEnterTransitionDidFinish() {
    std::vector<RefPtr<Node>> kids(children_.begin(), children_.end());
    for (Node* child : kids)
        if (child->parent_ == this) child->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart() {
    std::vector<RefPtr<Node>> kids(children_.begin(), children_.end());
    for (Node* child : kids)
        if (child->parent_ == this) child->onExitTransitionDidStart();
}

void Node::onExit() {
    pause();
    // Cleared before the walk, so a node added here by a child's exit code does not enter a tree
    // that is leaving.
    running_ = false;
    std::vector<RefPtr<Node>> kids(children_.begin(), children_.end());
    for (Node* child : kids)
        if (child->parent_ == this && child->running_) child->onExit();
}

// Drops for good what onExit merely paused, down the whole subtree. A node removed without it
// keeps its actions and timers and goes on with them when added to a running tree again.
void Node::cleanup() {
    stopAllActions();
    scheduler().unscheduleAllFor(this);
    Director::getInstance()->getEventDispatcher().removeEventListenersForTarget(this);
    std::vector<RefPtr<Node>> kids(children_.begin(), children_.end());
    for (Node* child : kids) child->cleanup();
}

// --- drawing ----------------------------------------------------------------------------------------------

void Node::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
    // Hides the whole subtree; a pending sort waits until the node is shown.
    if (!visible_) return;
    AffineTransform toWorld = parentToWorld * getNodeToParentTransform();
    sortAllChildren();
    size_t i = 0;
    // Relies on the sort above: children with negative z come first and lie behind this node's own
    // drawing. With z of -1, 0 and 2 the order is -1, this node, 0, 2.
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i)
        children_[i]->visit(renderer, toWorld);
    draw(renderer, toWorld);
    for (; i < children_.size(); ++i) children_[i]->visit(renderer, toWorld);
}

void Node::draw(Renderer&, const AffineTransform&) {}

}  // namespace eng
