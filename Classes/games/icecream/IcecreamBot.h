#pragma once

#include "engine/scene/Node.h"
#include "match/ButtonPanel.h"

class IcecreamContainer;
class IcecreamGame;

// Plays one side of an ice-cream match with synthetic touches through the event dispatcher,
// as a finger would. When a customer has ordered it takes a moment to read the order, then
// taps above the dishes at a human pace, filling them one by one; now and then it taps a dish
// that is already full, which spoils the order.
class IcecreamBot : public eng::Node {
public:
    static constexpr float kMinReadSeconds = 0.3f;
    static constexpr float kMaxReadSeconds = 0.7f;
    static constexpr float kMinTapSeconds = 0.16f;
    static constexpr float kMaxTapSeconds = 0.36f;
    static constexpr int kOverfillPercent = 3;  // of taps, on a dish already full
    static constexpr int kAimSpread = 60;       // points either way of the dish's middle
    static constexpr float kAimAbove = 220;     // above the dish, where the scoops stack
    static constexpr int kTouchIdBase = 930;

    static IcecreamBot* attach(IcecreamGame* game, bool isTop);

    void update(float dt) override;
    int getTapCount() const { return finger_.getTapCount(); }
    int getOverfills() const { return overfills_; }

protected:
    IcecreamBot(IcecreamGame* game, bool isTop);

private:
    IcecreamContainer* getSide() const;
    void tapDish(int dish);

    IcecreamGame* const game_;
    const bool isTop_;
    panel::BotFinger finger_;
    int customer_ = 0;  // the side's customer this bot has read
    float waitLeft_ = 0;
    int overfills_ = 0;
};
