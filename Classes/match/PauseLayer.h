#pragma once

#include "engine/input/EventDispatcher.h"
#include "engine/menu/MenuFocus.h"
#include "engine/scene/Layer.h"

// The pause dialog: a dark shade and, for each player, a play button and a main-menu button
// the right way up at their own end. While it exists the director stands still and the ads
// banner shows; it takes every touch and key, so the game below hears neither (a key held
// as it opened may still be let go). Keys reach both rows: each player's first press lands
// on their own play button.
class PauseLayer : public eng::Layer {
public:
    static constexpr int kShadeZOrder = -1;  // also its tag, which the engine reads as none
    static constexpr uint8_t kShadeOpacity = 200;
    static constexpr int kSidesZOrder = 1;
    static constexpr int kMenuTag = 1;  // the button row inside each side
    static constexpr float kBottomRowY = 500;
    static constexpr float kTopRowY = 400;  // from the top player's edge
    static constexpr float kButtonGap = 220;
    static constexpr float kPlayScale = 1.5f;
    static constexpr float kMainMenuScale = 3;

    static PauseLayer* create();
    bool init() override;

    // Closes the dialog; the director runs again.
    void resumeCB();
    // Closes the dialog and leaves the game for the main menu.
    void mainmenuCB();
    void onExit() override;

protected:
    PauseLayer();
    ~PauseLayer() override;

private:
    eng::Node* makeButtonRow(bool isTop);
    // The director and the banner go back as they were once the dialog leaves the scene (or
    // dies without ever having joined it).
    void letGo();

    eng::RefPtr<eng::TouchOneByOneListener> touches_;
    eng::ModalKeys keyboard_;
    eng::Node* playButtons_[2] = {};  // bottom, top
    bool holding_ = false;
};
