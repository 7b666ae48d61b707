/*
 * Turns touches into selection and activation of a menu's child items, and sets those items out in
 * rows or columns. Entering the scene registers a listener whose lambdas pass the tracked touch to
 * the virtual handlers: a touch that begins on an item starts tracking, moves shift the selection,
 * and an end or cancel clears both. tracking_ and selectedItem_ carry that state between calls,
 * and selectedItem_ may be null while tracking, once the finger has slid off the items. The layout
 * code only positions children and takes no part in tracking.
 */
#include "engine/menu/Menu.h"

#include <cmath>

#include "engine/director/Director.h"

namespace eng {

Menu* Menu::create() {
    return createWithItems({});
}

Menu* Menu::createWithItems(const std::vector<MenuItem*>& items) {
    auto* menu = new Menu();
    if (menu->initWithItems(items)) return autoreleased(menu);
    menu->release();
    return nullptr;
}

bool Menu::initWithItems(const std::vector<MenuItem*>& items) {
    if (!Layer::init()) return false;
    setPosition(0, 0);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    int z = 0;
    // Null entries are skipped and use up no z: {a, null, b} puts a at 0 and b at 1.
    for (MenuItem* item : items)
        if (item) addChild(item, z++);
    return true;
}

// --- listening
// ------------------------------------------------------------------------------------

void Menu::onEnter() {
    Layer::onEnter();
    listen();
}

// A menu that leaves the scene mid-press lets go of the press, so it does not come back
// stuck in the tracking state.
void Menu::onExit() {
    if (isTracking()) {
        // stopTracking() does not tell the item, so it has to be unselected first.
        if (selectedItem_) selectedItem_->unselected();
        stopTracking();
    }
    Layer::onExit();
}

// Registered on the first entry, and again after a clean-up dropped the listener.
void Menu::listen() {
    if (listener_ && listener_->isRegistered()) return;
    listener_ = TouchOneByOneListener::create();
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [this](Touch* touch) {
        RefPtr<Menu> keepAlive(this);
        return onTouchBegan(touch);
    };
    listener_->onTouchMoved = [this](Touch* touch) {
        RefPtr<Menu> keepAlive(this);
        if (touch == tracking_) onTouchMoved(touch);
    };
    listener_->onTouchEnded = [this](Touch* touch) {
        RefPtr<Menu> keepAlive(this);
        if (touch != tracking_) return;
        onTouchEnded(touch);
        // An override may return with the touch still tracked. The comparison also spares a
        // different touch that the handler has started tracking meanwhile.
        if (touch == tracking_) stopTracking();
    };
    listener_->onTouchCancelled = [this](Touch* touch) {
        RefPtr<Menu> keepAlive(this);
        if (touch != tracking_) return;
        onTouchCancelled(touch);
        if (touch == tracking_) stopTracking();
    };
    Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener_,
                                                                                         this);
}

// --- touch handling
// -------------------------------------------------------------------------------

bool Menu::onTouchBegan(Touch* touch) {
    // Refusing while tracking keeps a second finger from replacing the first one's touch and
    // selection.
    if (isTracking() || !enabled_ || !isVisibleUpToRoot()) return false;
    MenuItem* item = getItemForTouch(touch);
    if (!item) return false;
    startTracking(touch, item);
    return true;
}

void Menu::onTouchMoved(Touch* touch) {
    MenuItem* item = getItemForTouch(touch);
    // Off the items this is null, which unselects the old item; sliding back selects again. The
    // comparison avoids telling an item twice while the finger stays on it.
    if (item != selectedItem_) changeSelection(item);
}

void Menu::onTouchEnded(Touch*) {
    // This reference outlives stopTracking(), which drops the menu's own. Tracking ends before
    // activate(), so code run by the activation finds the menu idle. The item is the one last
    // selected, with no new hit test at the lift.
    RefPtr<MenuItem> item = selectedItem_;
    stopTracking();
    if (!item) return;
    item->unselected();
    item->activate();
}

void Menu::activateByKey(MenuItem* item) {
    // Sends no selected() or unselected(); MenuFocus pairs those itself and has unselected the
    // item before calling here.
    if (item && item->isEnabled()) item->activate();
}

void Menu::onTouchCancelled(Touch*) {
    if (selectedItem_) selectedItem_->unselected();
    stopTracking();
}

MenuItem* Menu::getItemForTouch(const Touch* touch) {
    // The reverse walk below finds the topmost item first only if the children are in drawing
    // order.
    sortAllChildren();
    const std::vector<Node*>& children = getChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        Vec2 local = item->convertToNodeSpace(touch->getLocation());
        if (getTouchBox(*item).contains(local)) return item;
    }
    return nullptr;
}

Rect Menu::getTouchBox(const MenuItem& item) const {
    const Size& size = item.getContentSize();
    return {0, 0, size.width, size.height};
}

// --- state
// ------------------------------------------------------------------------------------------

bool Menu::isVisibleUpToRoot() const {
    for (const Node* node = this; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

void Menu::startTracking(Touch* touch, MenuItem* item) {
    tracking_ = touch;
    selectedItem_ = item;
    if (item) item->selected();
}

void Menu::stopTracking() {
    tracking_.reset();
    selectedItem_.reset();
}

void Menu::changeSelection(MenuItem* item) {
    // Keeps the old item alive until it has been told, as the next line drops the menu's
    // reference.
    RefPtr<MenuItem> old = selectedItem_;
    selectedItem_ = item;
    if (old) old->unselected();
    if (item) item->selected();
}

// --- layout
// -----------------------------------------------------------------------------------------

namespace {

// The child's extent along one axis, scale included, and where its anchor sits in it.
struct Extent {
    float length, anchor;
};

Extent extentOf(const Node* child, bool horizontal) {
    const Size& size = child->getContentSize();
    float scale = horizontal ? child->getScaleX() : child->getScaleY();
    // A negative scale mirrors the child, but it still takes up a positive length.
    float length = std::fabs((horizontal ? size.width : size.height) * scale);
    float anchor = horizontal ? child->getAnchorPoint().x : child->getAnchorPoint().y;
    // Such a child is positioned by its lower-left corner, whatever its anchor point says.
    if (child->isIgnoreAnchorPointForPosition()) anchor = 0;
    return {length, anchor};
}

// Places children in z order, counting hidden ones and those that are not items.
void alignChildren(Node* menu, float padding, bool horizontal) {
    menu->sortAllChildren();
    const std::vector<Node*>& children = menu->getChildren();
    // With no children, the unsigned size() - 1 below would wrap to a huge number.
    if (children.empty()) return;
    float total = padding * static_cast<float>(children.size() - 1);
    for (const Node* child : children)
        total += extentOf(child, horizontal).length;
    // Rows run left to right, columns top to bottom.
    float edge = horizontal ? -total / 2 : total / 2;
    for (Node* child : children) {
        Extent e = extentOf(child, horizontal);
        if (horizontal) {
            // Lengths 100 and 60 with padding 20 total 180, so edge starts at -90. With centred
            // anchors the first child lands at -40, edge moves to 30, and the second lands at 60.
            child->setPosition(edge + e.length * e.anchor, 0);
            edge += e.length + padding;
        } else {
            // Here edge is the child's top, so the part above the anchor is subtracted: the same
            // lengths give 40 and -60.
            child->setPosition(0, edge - e.length * (1 - e.anchor));
            edge -= e.length + padding;
        }
    }
}

}  // namespace

void Menu::alignItemsHorizontallyWithPadding(float padding) {
    alignChildren(this, padding, true);
}

void Menu::alignItemsVerticallyWithPadding(float padding) {
    alignChildren(this, padding, false);
}

}  // namespace eng
