#include "engine/menu/MenuFocus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/director/Director.h"
#include "engine/menu/Menu.h"
#include "engine/menu/MenuItem.h"
#include "engine/render/ShapeNode.h"
#include "engine/scene/Scene.h"

namespace eng {

namespace {

constexpr float kTurn = 6.2831853f;
constexpr int kCornerSegments = 8;

// The ring, from the item's edge outwards: a dark inner line, a bright band, a dark outer
// line (the art's outline), then a soft glow that lifts it off dark and light backgrounds alike.
struct Band {
    float from, to;
    Color4B color;
};
constexpr Band kBands[] = {
    {0, 4, {52, 30, 12, 210}},      {4, 14, {255, 214, 36, 255}},  {14, 19, {52, 30, 12, 230}},
    {19, 27, {255, 244, 170, 110}}, {27, 36, {255, 244, 170, 45}},
};

Director& director() {
    return *Director::getInstance();
}

// Every focus that is in a running scene.
std::vector<MenuFocus*>& liveFocuses() {
    static std::vector<MenuFocus*> live;
    return live;
}

// Whether keys are in use is kept per director: a touch watcher registered with the
// director's dispatcher says so, and a fresh director (a new test) starts without one.
struct KeysState {
    RefPtr<TouchAllAtOnceListener> watcher;
    bool inUse = false;
};

KeysState& keysState() {
    static KeysState state;
    return state;
}

void watchTouches() {
    KeysState& state = keysState();
    if (state.watcher && state.watcher->isRegistered()) return;
    state.inUse = false;
    state.watcher = TouchAllAtOnceListener::create();
    state.watcher->onTouchesBegan = [](const std::vector<Touch*>&) { keysState().inUse = false; };
    // Before everything, and never taking a touch: it only looks.
    director().getEventDispatcher().addEventListenerWithFixedPriority(state.watcher, -100000);
}

Vec2 vectorOf(MenuFocus::Direction direction, bool isTop) {
    Vec2 v;
    switch (direction) {
        case MenuFocus::Direction::Left:
            v = {-1, 0};
            break;
        case MenuFocus::Direction::Right:
            v = {1, 0};
            break;
        case MenuFocus::Direction::Up:
            v = {0, 1};
            break;
        case MenuFocus::Direction::Down:
            v = {0, -1};
            break;
    }
    // The top player sits at the far end: their left is the screen's right.
    return isTop ? Vec2{-v.x, -v.y} : v;
}

Vec2 centreOf(const Rect& r) {
    return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
}

Rect screenBoxOf(const Node* node) {
    const Size& size = node->getContentSize();
    return node->getNodeToWorldTransform().applyToRect({0, 0, size.width, size.height});
}

bool visibleUpToRoot(const Node* node) {
    for (; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

// The chain from the root down to the node.
std::vector<const Node*> lineage(const Node* node) {
    std::vector<const Node*> chain;
    for (; node; node = node->getParent())
        chain.push_back(node);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

// Of two children of one parent, whether `a` is drawn after `b`: by z, then by arrival. Read
// without sorting the parent, which may be in the middle of being drawn.
bool drawnLater(const Node* a, const Node* b) {
    if (a->getLocalZOrder() != b->getLocalZOrder())
        return a->getLocalZOrder() > b->getLocalZOrder();
    return a->getOrderOfArrival() > b->getOrderOfArrival();
}

// Whether `a` is drawn after `b` (so lies over it); both in one tree.
bool drawnAfter(const Node* a, const Node* b) {
    const std::vector<const Node*> la = lineage(a), lb = lineage(b);
    size_t i = 0;
    while (i < la.size() && i < lb.size() && la[i] == lb[i])
        ++i;
    if (i == 0) return false;          // different trees
    if (i == la.size()) return false;  // a holds b: b is drawn over a's own drawing
    if (i == lb.size()) return true;   // b holds a
    return drawnLater(la[i], lb[i]);
}

// The points of a rounded rectangle: `box` grown by `grow`, corners of radius `radius`,
// counter-clockwise from the lower-right corner's bottom.
std::vector<Vec2> roundedOutline(const Rect& box, float grow, float radius) {
    const float r = std::max(0.0f, radius + grow);
    const float x0 = box.minX() - grow + r, x1 = box.maxX() + grow - r;
    const float y0 = box.minY() - grow + r, y1 = box.maxY() + grow - r;
    const Vec2 centres[] = {{x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    std::vector<Vec2> points;
    points.reserve(4 * (kCornerSegments + 1));
    for (int corner = 0; corner < 4; ++corner) {
        const float start = kTurn * (static_cast<float>(corner) - 1) / 4;
        for (int i = 0; i <= kCornerSegments; ++i) {
            const float a = start + kTurn / 4 * static_cast<float>(i) / kCornerSegments;
            points.push_back(
                {centres[corner].x + r * std::cos(a), centres[corner].y + r * std::sin(a)});
        }
    }
    return points;
}

}  // namespace

// --- keys ---------------------------------------------------------------------------------------

bool MenuFocus::playerKeyOf(int keyCode, PlayerKey& out) {
    using namespace KeyCode;
    struct Entry {
        int code;
        bool isTop, isPress;
        Direction direction;
    };
    static constexpr Entry kKeys[] = {
        {kLeft, false, false, Direction::Left}, {kRight, false, false, Direction::Right},
        {kUp, false, false, Direction::Up},     {kDown, false, false, Direction::Down},
        {kEnter, false, true, Direction::Left}, {kA, true, false, Direction::Left},
        {kD, true, false, Direction::Right},    {kW, true, false, Direction::Up},
        {kS, true, false, Direction::Down},     {kSpace, true, true, Direction::Left},
        {kE, true, true, Direction::Left},
    };
    for (const Entry& key : kKeys)
        if (key.code == keyCode) {
            out = {key.isTop, key.isPress, key.direction};
            return true;
        }
    return false;
}

bool MenuFocus::keysInUse() {
    watchTouches();
    return keysState().inUse;
}

void MenuFocus::setKeysInUse(bool inUse) {
    watchTouches();
    keysState().inUse = inUse;
}

// --- making -------------------------------------------------------------------------------------

MenuFocus* MenuFocus::attachTo(Node* root) {
    if (!root) return nullptr;
    if (MenuFocus* found = of(root)) return found;
    MenuFocus* focus = createInited(new MenuFocus());
    focus->ring_ = ShapeNode::create();
    focus->addChild(focus->ring_);
    focus->keys_ = KeyboardListener::create();
    focus->keys_->onKeyPressed = [focus](int code) {
        focus->keys_->setSwallowKeys(focus->keyPressed(code));
    };
    focus->keys_->onKeyReleased = [focus](int code) {
        focus->keys_->setSwallowKeys(focus->keyReleased(code));
    };
    director().getEventDispatcher().addEventListenerWithSceneGraphPriority(focus->keys_, focus);
    root->addChild(focus, kZOrder);
    return focus;
}

MenuFocus* MenuFocus::of(const Node* root) {
    if (!root) return nullptr;
    for (Node* child : root->getChildren())
        if (auto* focus = dynamic_cast<MenuFocus*>(child)) return focus;
    return nullptr;
}

MenuFocus::~MenuFocus() {
    auto& live = liveFocuses();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void MenuFocus::onEnter() {
    Node::onEnter();
    watchTouches();
    liveFocuses().push_back(this);
    scheduleUpdate();
}

void MenuFocus::onExit() {
    auto& live = liveFocuses();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (pressKey_ >= 0) endPress(false);
    Node::onExit();
}

// --- targets ------------------------------------------------------------------------------------

bool MenuFocus::targetOf(Node* node, Target& out) const {
    Node* box = nullptr;
    if (auto* item = dynamic_cast<MenuItem*>(node)) {
        auto* menu = dynamic_cast<Menu*>(item->getParent());
        if (!menu || !menu->takesKeys() || !item->isEnabled() || !item->isVisible()) return false;
        box = item;
    } else if (auto* spot = dynamic_cast<Focusable*>(node)) {
        box = spot->getFocusBox();
    }
    if (!box || !visibleUpToRoot(box) || !node->isRunning()) return false;
    const Rect screen = screenBoxOf(box);
    const Vec2 c = centreOf(screen);
    const Size win = director().getWinSize();
    // Still sliding in from outside the window: not yet.
    if (c.x < 0 || c.y < 0 || c.x > win.width || c.y > win.height) return false;
    out = {node, box, screen};
    return true;
}

void MenuFocus::collect(Node* node, std::vector<Target>& out) const {
    std::vector<Node*> children = node->getChildren();
    std::stable_sort(children.begin(), children.end(),
                     [](const Node* a, const Node* b) { return drawnLater(b, a); });
    for (Node* child : children) {
        if (child == this || !child->isVisible()) continue;
        if (dynamic_cast<MenuFocus*>(child)) continue;
        // A part with a focus of its own is that focus's business.
        if (of(child)) continue;
        Target target;
        const bool isItem = dynamic_cast<MenuItem*>(child) != nullptr;
        if (targetOf(child, target)) out.push_back(target);
        if (!isItem) collect(child, out);
    }
}

std::vector<Node*> MenuFocus::getTargets() const {
    std::vector<Target> targets;
    if (getParent() && visibleUpToRoot(getParent())) collect(getParent(), targets);
    std::vector<Node*> nodes;
    for (const Target& t : targets)
        nodes.push_back(t.node);
    return nodes;
}

bool MenuFocus::isTopmostIn(const Scene* scene) const {
    if (!scene || !getParent() || !visibleUpToRoot(getParent())) return false;
    for (const MenuFocus* other : liveFocuses()) {
        if (other == this || other->getScene() != scene || !other->getParent() ||
            !visibleUpToRoot(other->getParent()))
            continue;
        if (drawnAfter(other, this)) return false;
    }
    return true;
}

bool MenuFocus::isActive() const {
    const Scene* running = director().getRunningScene();
    return running && getScene() == running && isTopmostIn(running);
}

Node* MenuFocus::pickDefault(bool isTop, const std::vector<Target>& targets) {
    standIn_ = false;
    if (targets.empty()) return nullptr;
    if (defaultPicker_) {
        Node* wanted = defaultPicker_(isTop);
        for (const Target& t : targets)
            if (t.node == wanted) return wanted;
        // Not there yet (still sliding in): something stands in until it comes.
        standIn_ = wanted != nullptr;
    }
    return targets.front().node;
}

void MenuFocus::settle() {
    std::vector<Target> targets;
    if (getParent() && visibleUpToRoot(getParent())) collect(getParent(), targets);
    if (standIn_ && focused_ && defaultPicker_) {
        Node* wanted = defaultPicker_(lastPresserTop_);
        for (const Target& t : targets)
            if (t.node == wanted) {
                focused_ = wanted;
                standIn_ = false;
            }
    }
    for (const Target& t : targets)
        if (t.node == focused_) {
            lastCentre_ = centreOf(t.screenBox);
            hasLastCentre_ = true;
            ringBox_ = t.screenBox;
            return;
        }
    if (pressKey_ >= 0) endPress(false);
    focused_.reset();
    ringBox_ = {};
    if (targets.empty()) return;
    Node* next = nullptr;
    if (hasLastCentre_) {
        float best = std::numeric_limits<float>::max();
        for (const Target& t : targets) {
            const float d = centreOf(t.screenBox).distanceSquared(lastCentre_);
            if (d < best) {
                best = d;
                next = t.node;
            }
        }
    } else {
        next = pickDefault(lastPresserTop_, targets);
    }
    focused_ = next;
    for (const Target& t : targets)
        if (t.node == next) {
            ringBox_ = t.screenBox;
            lastCentre_ = centreOf(t.screenBox);
            hasLastCentre_ = true;
        }
}

void MenuFocus::focus(Node* target) {
    std::vector<Target> targets;
    if (getParent()) collect(getParent(), targets);
    for (const Target& t : targets)
        if (t.node == target) {
            if (pressKey_ >= 0) endPress(false);
            standIn_ = false;
            focused_ = target;
            ringBox_ = t.screenBox;
            lastCentre_ = centreOf(t.screenBox);
            hasLastCentre_ = true;
            return;
        }
}

bool MenuFocus::isShown() const {
    return keysInUse() && isActive() && getFocused();
}

Rect MenuFocus::getRingBox() const {
    if (!isShown()) return {};
    const Rect& b = ringBox_;
    return {b.origin.x - kRingPadding, b.origin.y - kRingPadding, b.size.width + 2 * kRingPadding,
            b.size.height + 2 * kRingPadding};
}

// --- moving and pressing ------------------------------------------------------------------------

bool MenuFocus::move(Direction direction, bool isTop) {
    settle();
    if (!focused_) return false;
    const Vec2 way = vectorOf(direction, isTop);
    const Vec2 from = lastCentre_;
    const float cone = std::tan(kConeDegrees * kTurn / 360);
    std::vector<Target> targets;
    collect(getParent(), targets);
    const Target* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (const Target& t : targets) {
        if (t.node == focused_) continue;
        const Vec2 v = centreOf(t.screenBox) - from;
        const float along = v.x * way.x + v.y * way.y;
        const float across = std::fabs(v.x * way.y - v.y * way.x);
        if (along <= 1 || across >= along * cone) continue;  // a diagonal is neither way
        const float score = along + kAcrossWeight * across;
        if (score < bestScore) {
            bestScore = score;
            best = &t;
        }
    }
    if (!best) return false;
    if (pressKey_ >= 0) endPress(false);
    standIn_ = false;
    focused_ = best->node;
    ringBox_ = best->screenBox;
    lastCentre_ = centreOf(best->screenBox);
    return true;
}

void MenuFocus::startPress(int keyCode) {
    settle();
    if (!focused_) return;
    pressKey_ = keyCode;
    pressed_ = focused_;
    if (auto* item = dynamic_cast<MenuItem*>(pressed_.get())) {
        item->selected();
    } else if (auto* spot = dynamic_cast<Focusable*>(pressed_.get())) {
        spot->onFocusPressed();
    }
}

// The press fires only on what it went down on, and only if that can still be pressed.
void MenuFocus::endPress(bool fire) {
    RefPtr<Node> target = pressed_;
    RefPtr<MenuFocus> keepAlive(this);
    pressed_.reset();
    pressKey_ = -1;
    if (!target) return;
    Target still;
    if (fire) fire = target == focused_ && targetOf(target.get(), still);
    if (auto* item = dynamic_cast<MenuItem*>(target.get())) {
        RefPtr<Node> menu = item->getParent();
        item->unselected();
        if (fire)
            if (auto* owner = dynamic_cast<Menu*>(menu.get())) owner->activateByKey(item);
    } else if (auto* spot = dynamic_cast<Focusable*>(target.get())) {
        spot->onFocusReleased(fire);
    }
}

bool MenuFocus::keyPressed(int keyCode) {
    PlayerKey key;
    if (!playerKeyOf(keyCode, key) || !isActive()) return false;
    const bool wasShown = isShown();
    setKeysInUse(true);
    const bool otherPlayer = key.isTop != lastPresserTop_;
    lastPresserTop_ = key.isTop;
    if (wasShown && otherPlayer && takeToOwnStart(key.isTop)) {
        usedKeys_.insert(keyCode);
        return true;
    }
    if (!wasShown) {
        // The first key only shows the focus, on the default for whoever pressed.
        if (pressKey_ >= 0) endPress(false);
        focused_.reset();
        hasLastCentre_ = false;
        settle();
        return false;
    }
    if (key.isPress) {
        if (pressKey_ >= 0) return true;  // one press at a time; the second player waits
        startPress(keyCode);
        if (pressKey_ >= 0) usedKeys_.insert(keyCode);
        return pressKey_ >= 0;
    }
    if (pressKey_ >= 0) endPress(false);  // a press lets go when the player steers away
    const bool sideways = key.direction == Direction::Left || key.direction == Direction::Right;
    if (auto* spot = dynamic_cast<Focusable*>(focused_.get());
        spot && sideways && spot->pagesSideways())
        return false;
    if (!move(key.direction, key.isTop)) return false;
    usedKeys_.insert(keyCode);
    return true;
}

// On a screen where each player has a start of their own (both halves' buttons), the other
// player's first key brings the focus to theirs instead of steering from the far half.
bool MenuFocus::takeToOwnStart(bool isTop) {
    if (!defaultPicker_) return false;
    Node* mine = defaultPicker_(isTop);
    if (!mine || mine == defaultPicker_(!isTop) || mine == focused_) return false;
    Target target;
    if (!targetOf(mine, target)) return false;
    if (pressKey_ >= 0) endPress(false);
    standIn_ = false;
    focused_ = mine;
    ringBox_ = target.screenBox;
    lastCentre_ = centreOf(target.screenBox);
    hasLastCentre_ = true;
    return true;
}

bool MenuFocus::keyReleased(int keyCode) {
    const bool used = usedKeys_.erase(keyCode) > 0;
    if (keyCode == pressKey_) {
        RefPtr<MenuFocus> keepAlive(this);
        endPress(isActive());
    }
    return used;
}

// --- drawing ------------------------------------------------------------------------------------

void MenuFocus::update(float dt) {
    pulse_ = std::fmod(pulse_ + dt / kPulseSeconds, 1.0f);
    if (keysInUse()) settle();
}

Node* MenuFocus::getFocused() const {
    const_cast<MenuFocus*>(this)->settle();  // what it is on now, not at the last frame
    return focused_.get();
}

void MenuFocus::visit(Renderer& renderer, const AffineTransform&) {
    if (!isVisible() || !keysInUse() || !getScene() || !isTopmostIn(getScene())) return;
    settle();
    if (!focused_) return;
    // A button at the window's edge keeps its whole ring on the screen: the ring then laps
    // over the button's edge rather than leaving the window.
    const Size win = director().getWinSize();
    const float edge = kRingPadding + kPulseUnits + kBands[2].to;
    Rect box = ringBox_;
    const float x0 = std::max(box.minX(), edge), y0 = std::max(box.minY(), edge);
    const float x1 = std::min(box.maxX(), win.width - edge);
    const float y1 = std::min(box.maxY(), win.height - edge);
    if (x1 > x0 && y1 > y0) box = {x0, y0, x1 - x0, y1 - y0};
    redrawRing(box);
    // Drawn in window units whatever the root's own scale or turn: the ring keeps its
    // thickness on a scaled dialog and on the turned half alike.
    ring_->visit(renderer, AffineTransform::identity());
}

void MenuFocus::redrawRing(const Rect& box) {
    if (box == drawnBox_ && pulse_ == drawnPulse_) return;
    drawnBox_ = box;
    drawnPulse_ = pulse_;
    ring_->clear();
    const float breathe = kPulseUnits * (0.5f - 0.5f * std::cos(kTurn * pulse_));
    // Round buttons get a round ring, long ones a pill, as the game's buttons are drawn.
    const float radius = std::min(64.0f, std::min(box.size.width, box.size.height) * 0.45f);
    const float pad = kRingPadding + breathe;
    for (const Band& band : kBands) {
        const std::vector<Vec2> inner = roundedOutline(box, pad + band.from, radius);
        const std::vector<Vec2> outer = roundedOutline(box, pad + band.to, radius);
        for (size_t i = 0; i < inner.size(); ++i) {
            const size_t j = (i + 1) % inner.size();
            ring_->drawSolidPolygon({inner[i], outer[i], outer[j], inner[j]}, band.color);
        }
    }
}

// --- modal keys ---------------------------------------------------------------------------------

void ModalKeys::listen(Node* owner, Handler pressed, Handler released) {
    listener_ = KeyboardListener::create();
    listener_->setSwallowKeys(true);
    KeyboardListener* listener = listener_.get();
    listener_->onKeyPressed = [this, listener, pressed](int code) {
        down_.insert(code);
        listener->setSwallowKeys(true);
        if (pressed) pressed(code);
    };
    listener_->onKeyReleased = [this, listener, released](int code) {
        // A key that went down before the window opened belongs to whoever heard it go down:
        // it goes on, and means nothing here.
        const bool seen = down_.erase(code) > 0;
        listener->setSwallowKeys(seen);
        if (seen && released) released(code);
    };
    director().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener_, owner);
}

}  // namespace eng
