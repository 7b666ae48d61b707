#pragma once

#include <deque>
#include <vector>

#include "engine/input/EventDispatcher.h"
#include "engine/menu/MenuFocus.h"
#include "engine/scene/Node.h"

class MenuAdvance;

namespace eng {
class Touch;
}  // namespace eng

// The games of the two-player main menu as a ring: one item in the centre, large and bright,
// the others receding to both sides, each smaller, darker and closer to its neighbour than
// the one before. A swipe (one page per 160 units dragged), the two arrows, the left and right
// keys or the mouse wheel turn it; turns queue (two at most) and run one after another, each a
// 0.2 s slide. Lifting a finger on the centre item that went down on it starts that game, or
// offers to unlock it; a drag that leaves the item starts nothing.
//
// Items are the pictures the main menu makes: each tagged with its game macro (13 for
// the random entry), each may carry a lock overlay as its child tagged 100 (with a label
// tagged 100 on it). A game whose folder is not built yet keeps its overlay and says so when
// tapped. The centred item's macro is kept in "UD_SavedPageTag" between visits.
//
// By keys the centre item is one place of the menu's focus: the press key presses it as a
// finger would, and left and right keep turning the ring.
class CenterMenu : public eng::Node, public eng::Focusable {
public:
    static constexpr int kOverlayTag = 100;
    static constexpr int kRandomMacro = 13;
    static constexpr const char* kSavedPageKey = "UD_SavedPageTag";
    // Turn requests past this many waiting are dropped.
    static constexpr size_t kMostQueuedTurns = 2;
    static constexpr float kSwipeStep = 160;   // units dragged per page
    static constexpr float kPressSlack2 = 81;  // squared units a held press may move per event
    static constexpr float kTouchBand = 400;   // rows at both edges that belong to the sides
    static constexpr float kSlideSeconds = 0.2f;
    static constexpr float kShrink = 0.7f;  // each step outwards: scale and spacing
    static constexpr float kDarken = 0.8f;  // each step outwards: colour
    static constexpr float kArrowX = 460;
    static constexpr float kArrowScale = 1.6f;

    // The items in macro order (at least one); they become children of the carousel.
    static CenterMenu* create(const std::vector<eng::Node*>& items, float baseScale);

    void turnPage_left();
    void turnPage_right();
    // 0: everything moves one place to the right (the left neighbour comes to the centre);
    // 1: the mirror image. Stores the new centre's macro.
    void moveSpritesInVec(int direction);
    void syncSprites(bool animated);
    void applyAnimate(eng::Node* sprite, float x, float scale, const eng::Color3B& colour);
    // Hides the lock overlays of games that are unlocked now (fading them when animated).
    void refreshItem(bool animated);

    virtual bool onTouchBegan(eng::Touch* touch);
    virtual void onTouchMoved(eng::Touch* touch);
    virtual void onTouchEnded(eng::Touch* touch);
    virtual void onTouchCancelled(eng::Touch* touch);

    eng::Node* getFocusBox() override { return centre; }
    void onFocusPressed() override;
    void onFocusReleased(bool fire) override;
    bool pagesSideways() const override { return true; }

    eng::Node* getCentre() const { return centre; }
    const std::deque<eng::Node*>& getLeftList() const { return leftList; }
    const std::deque<eng::Node*>& getRightList() const { return rightList; }
    size_t getQueuedTurns() const { return turnQueue.size(); }
    bool isPressed() const { return pressed; }
    float getBaseScale() const { return baseScale; }
    MenuAdvance* getArrowMenu() const { return arrowMenu_; }

    // A game of the list that is not built yet: it shows locked and cannot be started.
    static bool isComing(int macro);
    // A game's lock state as the carousel shows it ("random" follows the game with macro 3).
    static bool isUnlocked(int macro);

protected:
    CenterMenu() = default;
    ~CenterMenu() override;
    bool initWithItems(const std::vector<eng::Node*>& items, float scale);

    void update(float dt) override;

private:
    void addArrows();
    void restoreSavedPage(size_t itemCount);
    bool isInCentre(const eng::Vec2& windowPoint) const;
    void pressCentre();
    void releaseCentre();
    void chooseCentre();
    void onKey(int keyCode);

    eng::Touch* trackedTouch = nullptr;
    float startX = 0;
    bool pressed = false;
    eng::Node* centre = nullptr;
    std::deque<eng::Node*> leftList;
    std::deque<eng::Node*> rightList;
    float baseScale = 1;
    std::deque<int> turnQueue;

    MenuAdvance* arrowMenu_ = nullptr;
    eng::RefPtr<eng::TouchOneByOneListener> touches_;
    eng::RefPtr<eng::KeyboardListener> keys_;
};
