#pragma once

#include <array>

#include "engine/input/EventDispatcher.h"
#include "engine/menu/MenuFocus.h"
#include "engine/scene/Layer.h"

class MenuItemSpritePro;

namespace eng {
class Label;
}

// The lucky wheel's window: a gift box that opens on a tap and gives credits. The prize is
// drawn by weight as the window opens; it is granted and stored (with the wheel's counter and
// time) the moment the box is open, before any message or ad is shown. Closing before the tap
// gives and counts nothing. Hosted by the dialog layer (kind 9), in the side of the player
// who opened it; its close rule is its own: the close button, the back key while that button
// is usable, or any touch once the prize is shown, each with a slide out of the window.
class WheelLayer : public eng::Layer {
public:
    struct Prize {
        int credits;
        int weight;
    };
    static constexpr int kPrizeCount = 16;
    static constexpr std::array<Prize, kPrizeCount> kPrizes{{{500, 300},
                                                             {300, 800},
                                                             {200, 4000},
                                                             {800, 100},
                                                             {200, 5000},
                                                             {600, 500},
                                                             {300, 2000},
                                                             {100, 5000},
                                                             {500, 500},
                                                             {300, 1000},
                                                             {200, 400},
                                                             {800, 1000},
                                                             {200, 3000},
                                                             {300, 500},
                                                             {1000, 1},
                                                             {200, 200}}};
    static constexpr int kTotalWeight = 24301;
    static constexpr const char* kSheet = "wheel.plist";
    static constexpr const char* kParticleFile = "particleFireworks.plist";
    static constexpr int kBackdropTag = -3;  // also its z-order
    static constexpr int kFireworkZOrder = 1000;
    static constexpr int kPhaseClosed = 0;
    static constexpr int kPhaseShown = 2;

    static WheelLayer* create();
    bool init() override;

    // The prize for a draw of 0..kTotalWeight - 1: the first whose running weight exceeds it.
    static int prizeForDraw(int drawn);

    void spinCB();
    void onGiftOpen();
    void beginResult();
    void endResult();
    void backCB();
    void action_over();
    void firework();
    void update(float dt) override;

    int getPrizeIndex() const { return prizeIndex; }
    int getPrizeCredits() const { return kPrizes[static_cast<size_t>(prizeIndex)].credits; }
    int getPhase() const { return phase; }
    MenuItemSpritePro* getGiftButton() const { return giftButton; }
    MenuItemSpritePro* getCloseButton() const { return closeButton; }
    eng::Label* getInfoLabel() const { return infoLabel; }

protected:
    WheelLayer();
    ~WheelLayer() override;

private:
    void showPrize();

    eng::Node* content = nullptr;
    MenuItemSpritePro* giftButton = nullptr;
    MenuItemSpritePro* closeButton = nullptr;
    eng::Label* infoLabel = nullptr;
    int prizeIndex = 0;
    int prizeCount = kPrizeCount;
    int phase = kPhaseClosed;
    float fireworkTimer = 0;
    bool closing_ = false;
    eng::RefPtr<eng::TouchOneByOneListener> touches_;
    eng::ModalKeys keys_;
};
