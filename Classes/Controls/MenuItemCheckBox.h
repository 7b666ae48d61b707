#pragma once

#include "engine/menu/MenuItem.h"

// A box picture with a mark picture over it that shows while checked. Each activation
// toggles the mark before the callback runs, so the callback reads the new state.
class MenuItemCheckBox : public eng::MenuItem {
public:
    static MenuItemCheckBox* create(eng::Node* boxPicture, eng::Node* markPicture,
                                    const Callback& callback = nullptr);
    bool initWithPictures(eng::Node* boxPicture, eng::Node* markPicture, const Callback& callback);

    void setIsChecked(bool checked);
    bool isChecked() const { return checked_; }
    eng::Node* getBoxImage() const { return box_.get(); }
    eng::Node* getCheckMark() const { return mark_.get(); }

    void activate() override;
    void selected() override;
    void unselected() override;

    // Written to both pictures, read from the box.
    void setColor(const eng::Color3B& color) override;
    const eng::Color3B& getColor() const override;
    void setOpacity(uint8_t opacity) override;
    uint8_t getOpacity() const override;

protected:
    MenuItemCheckBox() = default;

private:
    eng::RefPtr<eng::Node> box_, mark_;
    bool checked_ = false;
};
