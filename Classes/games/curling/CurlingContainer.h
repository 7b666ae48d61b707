#pragma once

#include <string>
#include <vector>

#include "match/SideContainer.h"

namespace eng {
class LabelAtlas;
class LayerColor;
}  // namespace eng
class CSNode;
class CurlingGame;

// One player's end of the ice: the score in big digits at the edge, the stones still to
// throw in the corners, the "drag me" bubble of the first throw and the pulsing band over
// the throwing zone while it is this side's turn.
class CurlingContainer : public SideContainer {
public:
    static constexpr int kBubbleTag = 701;  // also its z-order
    static constexpr int kScoreZOrder = 10;
    static constexpr float kOpeningDelay = 2;
    static constexpr float kWaitingScale = 0.6f;
    static constexpr uint8_t kWaitingOpacity = 100;
    static constexpr float kWaitingInset = 60;  // from the sides
    static constexpr float kWaitingRows[] = {210, 80};
    static constexpr float kEnterSeconds = 0.38f;
    static constexpr float kBandWidth = 900;
    static constexpr float kBandHeight = 300;
    static constexpr uint8_t kBandOpacity = 100;
    static constexpr float kBandPulseSeconds = 0.6f;
    static constexpr float kScoreScale = 4;
    static constexpr float kScoreCellWidth = 35;
    static constexpr float kScoreCellHeight = 60;
    static constexpr int kMaxShownScore = 99;
    static constexpr const char* kTopFont = "font/curling_60_red.png";
    static constexpr const char* kBottomFont = "font/curling_60_blue.png";

    static CurlingContainer* create(bool isTop, CurlingGame* game);

    void startAnim() override;
    void onAnimOver() override;
    void onReadyOver() override;

    // The next waiting stone slides to the middle of the edge (where the thrown one appears);
    // on the side's first turn the bubble says how to throw.
    void enterRole();
    void eraseBubble();
    void showHideWhiteLay(bool show);
    eng::LabelAtlas* genFont_score(const std::string& text) const;
    void setScore(int score);

    CurlingGame* const game;
    eng::LabelAtlas* scoreLabel = nullptr;
    std::vector<CSNode*> waitingRoles;
    bool firstTurn = true;
    eng::LayerColor* whiteLay = nullptr;

protected:
    CurlingContainer(bool isTop, CurlingGame* game);

private:
    void showBubble();
};
