#pragma once

#include <set>
#include <vector>

#include "engine/scene/Node.h"

class WireContainer;
class WireGame;

// Plays one side of a wire match with a synthetic finger through the event dispatcher, as a
// player would: every so often (a human moment) it looks at the bombs coming down its half,
// reckons where its segway will be as each one passes, and if a bomb would hit it taps to turn
// round (or twice, to hang back), whichever keeps it clear longest. Now and then it misreads a bomb and lets it come.
class WireBot : public eng::Node {
public:
    static constexpr float kMinLookSeconds = 0.12f;
    static constexpr float kMaxLookSeconds = 0.30f;
    static constexpr int kMisreadPercent = 4;  // of the bombs it meets
    static constexpr int kLookAheadFrames = 132;
    static constexpr float kMargin = 10;  // points round the hit box it keeps clear
    static constexpr int kTouchIdBase = 940;  // far from any real finger id

    // Adds a bot for one side to the game layer. Null for no game.
    static WireBot* attach(WireGame* game, bool isTop);

    void update(float dt) override;
    int getTapCount() const { return tapCount_; }

protected:
    WireBot(WireGame* game, bool isTop);

private:
    WireContainer* getSide() const;
    int framesClear(const std::vector<int>& turnsAt) const;
    void tap();

    WireGame* const game_;
    const bool isTop_;
    float lookLeft_ = 0;
    int tapCount_ = 0;
    std::set<const eng::Node*> seen_;     // the falling bombs it has noticed
    std::set<const eng::Node*> misread_;  // and those of them it will not see coming
};
