#pragma once

#include "engine/scene/Node.h"
#include "match/ButtonPanel.h"

class PlatformContainer;
class PlatformGame;

// Plays one side of a platform match with synthetic touches through the event dispatcher, as
// a finger would: it reads the colours a few platforms ahead of its cat and taps their buttons
// at a human pace; now and then it hits the wrong colour and has to run again.
class PlatformBot : public eng::Node {
public:
    static constexpr float kMinTapSeconds = 0.18f;
    static constexpr float kMaxTapSeconds = 0.42f;
    static constexpr int kReadAhead = 2;  // taps queued past the cat, at most
    static constexpr int kWrongColourPercent = 3;
    static constexpr int kAimSpread = 50;
    static constexpr int kTouchIdBase = 940;

    static PlatformBot* attach(PlatformGame* game, bool isTop);

    void update(float dt) override;
    int getTapCount() const { return finger_.getTapCount(); }
    int getWrongTaps() const { return wrongTaps_; }

protected:
    PlatformBot(PlatformGame* game, bool isTop);

private:
    PlatformContainer* getSide() const;

    PlatformGame* const game_;
    const bool isTop_;
    panel::BotFinger finger_;
    float waitLeft_ = 0;
    int wrongTaps_ = 0;
};
