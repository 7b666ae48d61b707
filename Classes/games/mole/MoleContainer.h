#pragma once

#include <vector>

#include "match/SideContainer.h"

namespace eng {
class LabelAtlas;
}  // namespace eng
class MoleGame;

// One player's board: seven holes, each with a slot behind a mask that a cat slides up out of,
// the hit test, the floating "+1" / "-2" and the score.
class MoleContainer : public SideContainer {
public:
    static constexpr int kSlotTag = 100;    // the mask holder in a hole's file, and each slot
    static constexpr int kFigureTag = 100;  // the cat in a slot
    static constexpr int kDuckActionTag = 999;
    static constexpr int kScoreZOrder = 101;
    static constexpr float kUpY = -50;
    static constexpr float kDownY = -260;
    static constexpr float kSlideSeconds = 0.18f;
    static constexpr float kDuckTimeLeft = 0.2f;  // the cat ducks with this long left
    static constexpr float kFigureScale = 0.75f;
    static constexpr float kFigureHeight = 340;  // of an unscaled cat, from its feet
    static constexpr float kHitHalfWidth = 150;
    static constexpr float kOpeningDelay = 4;
    static constexpr int kHitPoints = 1;      // for the opponent's cat
    static constexpr int kOwnCatPenalty = 2;  // for one's own
    static constexpr const char* kDeadName = "die";

    static MoleContainer* create(bool isTop, MoleGame* game);

    void startAnim() override;
    void onAnimOver() override;
    void onReadyOver() override;
    void update(float dt) override;

    void genAHole(const eng::Vec2& at);
    // A window point; hits at most one cat.
    void handleTouch(const eng::Vec2& windowPoint);
    void addScore(bool positive);

    // The cat in hole i, or null.
    CSNode* getFigure(int hole) const;
    eng::Node* getSlot(int hole) const { return slots[static_cast<size_t>(hole)]; }
    // Where a cat in hole i would be tapped best, in window points.
    eng::Vec2 getFigureCentreInWindow(int hole) const;
    // The middle of a cat fully up in hole i, in this side's frame.
    eng::Vec2 getCatCentreWhenUp(int hole) const;

    MoleGame* const game;
    SideContainer* const moleOverlay;
    CSNode* board = nullptr;
    std::vector<eng::Node*> slots;  // children of the holes' clipping nodes
    const float upY = kUpY;
    const float downY = kDownY;
    eng::LabelAtlas* scoreLabel = nullptr;

protected:
    MoleContainer(bool isTop, MoleGame* game);

private:
    void buildScoreDisplay();
    void showCat(int hole);
    bool hitFigure(int hole, const eng::Vec2& windowPoint);
    void showScorePopUp(eng::Node* slot, float top, bool positive);
};
