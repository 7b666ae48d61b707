#pragma once

#include <array>

#include "engine/scene/Node.h"
#include "games/mole/MoleGame.h"

class MoleContainer;

// Plays one side of a mole match with synthetic touches through the event dispatcher, as a
// finger would. It watches that side's holes like a player: when a cat comes up it takes a
// human moment to react, usually goes for the opponent's cats, now and then taps its own cat
// by mistake, misses some and lets others go. Two bots on one match end it either way.
class MoleBot : public eng::Node {
public:
    static constexpr float kMinReactSeconds = 0.22f;
    static constexpr float kMaxReactSeconds = 0.70f;
    static constexpr int kGoForOpponentPercent = 85;  // of the opponent's cats it sees
    static constexpr int kMistakePercent = 6;         // of its own cats, tapped anyway
    static constexpr int kWideMissPercent = 12;       // of taps, too far off to count
    static constexpr int kTouchIdBase = 900;          // far from any real finger id

    // Adds a bot for one side to the game layer; it runs with the layer's per-frame step.
    static MoleBot* attach(MoleGame* game, bool isTop);

    void update(float dt) override;
    int getTapCount() const { return tapCount_; }

protected:
    MoleBot(MoleGame* game, bool isTop);

private:
    struct Watch {
        bool sawCat = false;
        bool willTap = false;
        float waitLeft = 0;
    };
    void noticeCat(Watch& watch, int hole) const;
    void tap(int hole);

    MoleGame* const game_;
    const bool isTop_;
    std::array<Watch, MoleGame::kHoleCount> watches_{};
    int tapCount_ = 0;
};
