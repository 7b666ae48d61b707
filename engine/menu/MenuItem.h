#pragma once

#include <functional>

#include "engine/scene/Node.h"

namespace eng {

// Something a Menu can press. The menu calls selected() when a touch lands on the item,
// unselected() when the touch leaves or lifts, and activate() when the press counts.
// Items stand by their centre (anchor (0.5, 0.5)); colour and opacity reach their pictures.
class MenuItem : public Node {
public:
    using Callback = std::function<void(MenuItem* sender)>;

    static MenuItem* create(const Callback& callback = nullptr);
    bool init() override { return initWithCallback(nullptr); }
    virtual bool initWithCallback(const Callback& callback);

    void setCallback(const Callback& callback) { callback_ = callback; }

    // Runs the callback when the item is enabled. The item stays alive for the whole call,
    // even when the callback removes it.
    virtual void activate();
    virtual void selected() { selected_ = true; }
    virtual void unselected() { selected_ = false; }
    bool isSelected() const { return selected_; }

    // A disabled item is never hit by a menu's touch and its activation does nothing.
    virtual void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

protected:
    MenuItem();

private:
    Callback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

// An item drawn by pictures: the normal one, and optionally one shown while pressed and one
// shown while disabled. Pictures are children placed by their lower-left corner at the
// item's origin; the item takes the normal picture's size. Colour and opacity are the
// pictures' own (setColor on the item tints them all; getColor reads the normal one).
class MenuItemSprite : public MenuItem {
public:
    static MenuItemSprite* create(Node* normal, Node* selected = nullptr, Node* disabled = nullptr,
                                  const Callback& callback = nullptr);
    virtual bool initWithImages(Node* normal, Node* selected, Node* disabled,
                                const Callback& callback);

    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    Node* getNormalImage() const { return normal_.get(); }
    Node* getSelectedImage() const { return selected_.get(); }
    Node* getDisabledImage() const { return disabled_.get(); }

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    void setColor(const Color3B& color) override;
    const Color3B& getColor() const override;
    void setOpacity(uint8_t opacity) override;
    uint8_t getOpacity() const override;

protected:
    MenuItemSprite() = default;

private:
    void replaceImage(RefPtr<Node>& slot, Node* image);
    void showImageForState();

    // Children of this item, held as well so that a caller who takes one off does not
    // leave the item pointing at nothing.
    RefPtr<Node> normal_, selected_, disabled_;
};

}  // namespace eng
