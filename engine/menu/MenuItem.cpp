/*
 * Builds pressable items and, for the picture variety, keeps one of up to three child pictures
 * visible. Changes of picture, pressed state or enabled state all end in showImageForState(),
 * which works out the visible picture afresh from the current flags and slots. Colour and opacity
 * bypass the item's own values and go straight to the pictures.
 */
#include "engine/menu/MenuItem.h"

namespace eng {

// --- MenuItem -----------------------------------------------------------------------------------

MenuItem* MenuItem::create(const Callback& callback) {
    auto* item = new MenuItem();
    if (item->initWithCallback(callback)) return autoreleased(item);
    // A failed init gives up the reference that new made, so the half-built item is freed and the
    // caller gets null.
    item->release();
    return nullptr;
}

MenuItem::MenuItem() {
    setAnchorPoint({0.5f, 0.5f});
    // A menu's fade or tint reaches whatever the item draws.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
}

bool MenuItem::initWithCallback(const Callback& callback) {
    callback_ = callback;
    return true;
}

void MenuItem::activate() {
    // Calling an empty std::function would throw, so an item without a callback just ignores the
    // press.
    if (!enabled_ || !callback_) return;
    RefPtr<MenuItem> keepAlive(this);
    Callback callback = callback_;  // the call may replace the item's callback
    callback(this);
}

// --- MenuItemSprite
// -------------------------------------------------------------------------------

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled,
                                       const Callback& callback) {
    auto* item = new MenuItemSprite();
    if (item->initWithImages(normal, selected, disabled, callback)) return autoreleased(item);
    item->release();
    return nullptr;
}

bool MenuItemSprite::initWithImages(Node* normal, Node* selected, Node* disabled,
                                    const Callback& callback) {
    if (!initWithCallback(callback)) return false;
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    return true;
}

void MenuItemSprite::replaceImage(RefPtr<Node>& slot, Node* image) {
    // Setting the same picture again must not detach and add it anew.
    if (slot == image) return;
    // The parent check matters because a caller may have moved the old picture to another node,
    // which then keeps it.
    if (slot && slot->getParent() == this) removeChild(slot, true);
    slot = image;
    if (!image) return;
    image->setAnchorPoint({0, 0});
    image->setPosition(0, 0);
    addChild(image);
}

void MenuItemSprite::setNormalImage(Node* image) {
    replaceImage(normal_, image);
    // Clearing the normal picture leaves the item at its last size.
    if (image) setContentSize(image->getContentSize());
    showImageForState();
}

void MenuItemSprite::setSelectedImage(Node* image) {
    replaceImage(selected_, image);
    showImageForState();
}

void MenuItemSprite::setDisabledImage(Node* image) {
    replaceImage(disabled_, image);
    showImageForState();
}

// Exactly one picture shows: the disabled one while disabled, the pressed one while pressed,
// else the normal one (which also stands in for a missing pressed or disabled picture).
void MenuItemSprite::showImageForState() {
    Node* shown = normal_.get();
    // An item disabled while pressed, with no disabled picture, passes both tests and falls back
    // to the normal one.
    if (!isEnabled() && disabled_) shown = disabled_.get();
    if (isEnabled() && isSelected() && selected_) shown = selected_.get();
    for (Node* image : {normal_.get(), selected_.get(), disabled_.get()})
        if (image) image->setVisible(image == shown);
}

void MenuItemSprite::selected() {
    // The base call goes first, since the picture is chosen from the flag it sets.
    MenuItem::selected();
    showImageForState();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    showImageForState();
}

void MenuItemSprite::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    showImageForState();
}

void MenuItemSprite::setColor(const Color3B& color) {
    // Only pictures present now are tinted; one set later keeps its own colour.
    for (Node* image : {normal_.get(), selected_.get(), disabled_.get()})
        if (image) image->setColor(color);
}

const Color3B& MenuItemSprite::getColor() const {
    return normal_ ? normal_->getColor() : MenuItem::getColor();
}

void MenuItemSprite::setOpacity(uint8_t opacity) {
    for (Node* image : {normal_.get(), selected_.get(), disabled_.get()})
        if (image) image->setOpacity(opacity);
}

uint8_t MenuItemSprite::getOpacity() const {
    return normal_ ? normal_->getOpacity() : MenuItem::getOpacity();
}

}  // namespace eng
