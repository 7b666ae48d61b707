#pragma once

#include <functional>
#include <string>

#include "engine/menu/MenuFocus.h"
#include "engine/scene/Layer.h"

namespace eng {
class Label;
class ShapeNode;
}  // namespace eng

// The desktop's reward video: a five-second "sponsor break" drawn over the running scene with
// a countdown. It takes every touch and key while it is up; the back key closes it. Watched to the
// end it reports so; closed early it reports that too, and the reward is then withheld by whoever
// listens.
class SponsorBreak : public eng::LayerColor {
public:
    static constexpr float kDuration = 5;
    static constexpr int kZOrder = 100000;  // above every dialog
    static constexpr const char* kName = "SponsorBreak";

    // Called once when the break ends: watched is true only when it ran to the end.
    using Finished = std::function<void(bool watched)>;

    // Over the running scene; null when there is no scene to show it on.
    static SponsorBreak* show(const std::string& network, Finished finished);
    static SponsorBreak* findOnScreen();

    int getSecondsLeft() const;
    // The close button, in window coordinates.
    eng::Rect getCloseButtonRect() const;
    void closeCB();

    void update(float dt) override;
    // Taken off the screen before it ended (its scene replaced): closed early.
    void onExit() override;

protected:
    SponsorBreak() = default;
    bool initWithNetwork(const std::string& network, Finished finished);

private:
    void buildCard(const std::string& network);
    void listenToTouches();
    void showProgress();
    void end(bool watched);
    Finished takeFinished();

    Finished finished_;
    float elapsed_ = 0;
    bool ended_ = false;
    eng::Label* countdown_ = nullptr;     // child of the card
    eng::ShapeNode* progress_ = nullptr;  // child of the card
    float progressWidth_ = 0;
    eng::Node* closeButton_ = nullptr;  // child of the card
    eng::ModalKeys keys_;
};
