/*
 * A toggle built from two child pictures, the mark drawn above the box. The state lives in
 * checked_ and is mirrored in the mark's visibility; activate() flips both and then hands over to
 * MenuItem. Tint and opacity are passed on to the pictures and not stored here, which is why the
 * getters ask the box.
 */
#include "Controls/MenuItemCheckBox.h"

namespace {
constexpr eng::Color3B kPressedTint{150, 150, 150};
constexpr int kBoxZ = 1;
constexpr int kMarkZ = 2;
}  // namespace

MenuItemCheckBox* MenuItemCheckBox::create(eng::Node* boxPicture, eng::Node* markPicture,
                                           const Callback& callback) {
    auto* box = new MenuItemCheckBox();
    if (box->initWithPictures(boxPicture, markPicture, callback)) return eng::autoreleased(box);
    box->release();
    return nullptr;
}

bool MenuItemCheckBox::initWithPictures(eng::Node* boxPicture, eng::Node* markPicture,
                                        const Callback& callback) {
    // A missing picture fails the whole init, so the other methods use box_ and mark_ without null
    // tests.
    if (!boxPicture || !markPicture || !initWithCallback(callback)) return false;
    box_ = boxPicture;
    mark_ = markPicture;
    const eng::Size& size = boxPicture->getContentSize();
    setContentSize(size);
    boxPicture->setAnchorPoint({0, 0});
    boxPicture->setPosition(0, 0);
    addChild(boxPicture, kBoxZ);
    markPicture->setAnchorPoint({0.5f, 0.5f});
    markPicture->setPosition(size.width / 2, size.height / 2);
    markPicture->setVisible(false);
    addChild(markPicture, kMarkZ);
    return true;
}

void MenuItemCheckBox::setIsChecked(bool checked) {
    checked_ = checked;
    mark_->setVisible(checked);
}

void MenuItemCheckBox::activate() {
    // This test must come before the flip, or a disabled box would still change its mark.
    if (!isEnabled()) return;
    setIsChecked(!checked_);
    MenuItem::activate();
}

void MenuItemCheckBox::selected() {
    MenuItem::selected();
    setColor(kPressedTint);
}

void MenuItemCheckBox::unselected() {
    MenuItem::unselected();
    // Release sets plain white, so a tint given by a caller does not outlast a press.
    setColor(eng::Color3B::white());
}

void MenuItemCheckBox::setColor(const eng::Color3B& color) {
    box_->setColor(color);
    mark_->setColor(color);
}

const eng::Color3B& MenuItemCheckBox::getColor() const {
    return box_->getColor();
}

void MenuItemCheckBox::setOpacity(uint8_t opacity) {
    box_->setOpacity(opacity);
    mark_->setOpacity(opacity);
}

uint8_t MenuItemCheckBox::getOpacity() const {
    return box_->getOpacity();
}
