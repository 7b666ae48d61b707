#include "Controls/MenuAdvance.h"

#include "Controls/MenuItemSpritePro.h"
#include "persistence/Utility.h"

namespace {
constexpr eng::Color3B kDisabledTint{130, 130, 130};
}

MenuAdvance* MenuAdvance::create() {
    return createWithArray({});
}

MenuAdvance* MenuAdvance::create(std::initializer_list<eng::MenuItem*> items) {
    return createWithArray(std::vector<eng::MenuItem*>(items));
}

MenuAdvance* MenuAdvance::createWithItem(eng::MenuItem* item) {
    return createWithArray({item});
}

MenuAdvance* MenuAdvance::createWithArray(const std::vector<eng::MenuItem*>& items) {
    auto* menu = new MenuAdvance();
    if (menu->initWithArray(items)) return eng::autoreleased(menu);
    menu->release();
    return nullptr;
}

// A button switched off while a finger holds it is let go at once: lifting the finger later
// would otherwise bring its normal colour back over the grey.
void MenuAdvance::setEnabled(bool enabled, bool tint) {
    for (eng::Node* child : getChildren()) {
        auto* button = dynamic_cast<MenuItemSpritePro*>(child);
        if (!button || !button->isVisible()) continue;
        if (!enabled && button == getSelectedItem()) {
            button->unselected();
            stopTracking();
        }
        button->setEnabled(enabled);
        if (tint) button->setColor(enabled ? button->getBaseColor() : kDisabledTint);
    }
}

eng::Rect MenuAdvance::getTouchBox(const eng::MenuItem& item) const {
    eng::Rect box = Menu::getTouchBox(item);
    if (!useHitMargin_) return box;
    const eng::Rect& m = hitMargin_;
    return {m.origin.x, m.origin.y, box.size.width + m.size.width - m.origin.x,
            box.size.height + m.size.height - m.origin.y};
}

// Unlike the plain menu, the menu's own switch does not matter here: buttons are switched
// one by one (setEnabled with two arguments).
bool MenuAdvance::onTouchBegan(eng::Touch* touch) {
    if (isTracking() || !isVisibleUpToRoot()) return false;
    eng::MenuItem* item = getItemForTouch(touch);
    if (!item) return false;
    startTracking(touch, item);
    if (touchMode_ == kFireOnPress) {
        item->activate();
        playClick();
    }
    return true;
}

void MenuAdvance::onTouchMoved(eng::Touch* touch) {
    if (touchMode_ == kFireOnRelease) {
        Menu::onTouchMoved(touch);
        return;
    }
    eng::MenuItem* item = getSelectedItem();
    float moved = touch->getLocation().distanceSquared(touch->getPreviousLocation());
    if (!item || moved <= kDragDistance * kDragDistance) return;
    item->unselected();
    stopTracking();
}

// A button is pressed only while a finger holds it: lifting always lets go of it, even of one
// that was switched off (or whose menu was) during the press, which then does not fire.
void MenuAdvance::onTouchEnded(eng::Touch*) {
    eng::RefPtr<eng::MenuItem> item = getSelectedItem();
    stopTracking();
    if (!item) return;
    item->unselected();
    if (touchMode_ == kFireOnPress) return;  // fired at touch-down already
    if (item->getParent() != this) return;   // taken off the menu during the press
    if (!item->isEnabled()) return;
    if (touchMode_ == kFireOnReleaseUnlessMoved && !isEnabled()) return;
    item->activate();
    playClick();
}

bool MenuAdvance::takesKeys() const {
    if (!isReachableByKeys() || !isVisibleUpToRoot()) return false;
    return touchMode_ != kFireOnReleaseUnlessMoved || isEnabled();
}

void MenuAdvance::activateByKey(eng::MenuItem* item) {
    if (!item || !item->isEnabled()) return;
    eng::RefPtr<MenuAdvance> keepAlive(this);
    item->activate();
    playClick();
}

void MenuAdvance::playClick() const {
    if (!clickSound_.empty()) Utility::playSFX(clickSound_, false, 0.5f, 1.0f);
}
