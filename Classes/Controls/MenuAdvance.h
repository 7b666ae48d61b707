#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/menu/Menu.h"

// The touch menu behind every button group of the game. Over the engine's menu it adds
// hit margins around each button, a choice of when a press fires, a click sound, and
// greying out its buttons as a group.
class MenuAdvance : public eng::Menu {
public:
    // When a press fires.
    static constexpr int kFireOnRelease = 0;             // on lifting over the button
    static constexpr int kFireOnReleaseUnlessMoved = 1;  // on lifting; a drag cancels it
    static constexpr int kFireOnPress = 2;               // at touch-down
    // Moves of more than this many points in one step count as a drag.
    static constexpr float kDragDistance = 8;

    static MenuAdvance* create();
    // Null entries are skipped.
    static MenuAdvance* create(std::initializer_list<eng::MenuItem*> items);
    static MenuAdvance* createWithItem(eng::MenuItem* item);
    static MenuAdvance* createWithArray(const std::vector<eng::MenuItem*>& items);
    bool initWithArray(const std::vector<eng::MenuItem*>& items) { return initWithItems(items); }

    // Played (gain 0.5) whenever a button fires; empty = silent.
    void setClickSound(const std::string& name) { clickSound_ = name; }
    const std::string& getClickSound() const { return clickSound_; }
    void setUseHitMargin(bool use) { useHitMargin_ = use; }
    bool isUseHitMargin() const { return useHitMargin_; }
    // x and y hold minus the left and bottom margins, width and height the right and top
    // ones: (-16, -16, 16, 16) grows every button's box by 16 points on each side.
    void setHitMargin(const eng::Rect& margin) { hitMargin_ = margin; }
    const eng::Rect& getHitMargin() const { return hitMargin_; }
    void setTouchMode(int mode) { touchMode_ = mode; }
    int getTouchMode() const { return touchMode_; }

    // The menu's own switch stays reachable as setEnabled(bool).
    using eng::Menu::setEnabled;
    // Switches every visible MenuItemSpritePro on or off; with tint, a button switched on
    // gets its base colour back and one switched off turns grey. A button switched off while
    // a finger holds it is let go at once and does not fire when the finger lifts.
    void setEnabled(bool enabled, bool tint);

    // Keys reach the buttons as touches do (buttons are switched one by one, not the menu).
    bool takesKeys() const override;
    // A button pressed by a key clicks as a tapped one does.
    void activateByKey(eng::MenuItem* item) override;

protected:
    MenuAdvance() = default;

    eng::Rect getTouchBox(const eng::MenuItem& item) const override;
    bool onTouchBegan(eng::Touch* touch) override;
    void onTouchMoved(eng::Touch* touch) override;
    void onTouchEnded(eng::Touch* touch) override;

private:
    void playClick() const;

    std::string clickSound_ = "sfx_swooshing";
    bool useHitMargin_ = true;
    eng::Rect hitMargin_{-16, -16, 16, 16};
    int touchMode_ = kFireOnRelease;
};
