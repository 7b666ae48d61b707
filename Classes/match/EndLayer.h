#pragma once

#include "engine/input/EventDispatcher.h"
#include "engine/scene/Layer.h"

class EndContainer;

namespace eng {
class Scene;
}

// The screen after a decided match: one stage per player, each on their own half. Making it
// records the match (the two-player history, the computer-challenge cup when player 1 beat the
// computer) before anything shows. The back key leaves for the main menu; leaving drops the
// screen's sheet and hides the ads banner. Keys reach both stages' buttons.
class EndLayer : public eng::Layer {
public:
    static constexpr const char* kSheet = "end/sprite.pv.plist";
    static constexpr const char* kMusic = "bgm/end.mp3";
    static constexpr int kSideZOrder = 1001;

    static eng::Scene* scene();
    static EndLayer* create();

    EndContainer* topSide = nullptr;
    EndContainer* bottomSide = nullptr;
    const eng::Size viewSize;

protected:
    EndLayer();
    ~EndLayer() override;

private:
    static void recordComputerChallenge();

    eng::RefPtr<eng::KeyboardListener> keyboard_;
};
