#pragma once

#include "engine/scene/Node.h"
#include "match/ButtonPanel.h"

class ButterflyContainer;
class ButterflyGame;

// Plays one side of a butterfly match with synthetic touches through the event dispatcher, as
// a finger would. When a round's butterflies are in it takes a moment to count them (longer
// for more), now and then gets the count one off, then dials it on its panel one press at a
// time at a human pace and taps the number. After a wrong answer it counts again once the
// panel is back.
class ButterflyBot : public eng::Node {
public:
    static constexpr float kMinLookSeconds = 0.5f;  // before counting starts
    static constexpr float kMaxLookSeconds = 1.0f;
    static constexpr float kMinCountSecondsEach = 0.08f;  // per butterfly
    static constexpr float kMaxCountSecondsEach = 0.15f;
    static constexpr float kMinPressSeconds = 0.12f;
    static constexpr float kMaxPressSeconds = 0.30f;
    static constexpr int kMiscountPercent = 15;  // first count of a round one off
    static constexpr int kRecountMissPercent = 5;
    static constexpr int kAimSpread = 24;  // points off the middle of a button, either way
    static constexpr int kTouchIdBase = 920;

    // Adds a bot for one side to the game layer; it runs with the layer's per-frame step.
    static ButterflyBot* attach(ButterflyGame* game, bool isTop);

    void update(float dt) override;
    int getTapCount() const { return finger_.getTapCount(); }
    int getWrongAnswers() const { return wrongAnswers_; }

protected:
    ButterflyBot(ButterflyGame* game, bool isTop);

private:
    ButterflyContainer* getSide() const;
    void count(int missPercent);
    void pressTowardsCount();
    void press(int buttonTag);

    ButterflyGame* const game_;
    const bool isTop_;
    panel::BotFinger finger_;
    int round_ = 0;     // the game's round this bot has counted
    int counted_ = -1;  // what it believes the total is; -1 until counted
    bool wasOpen_ = false;
    float waitLeft_ = 0;
    int wrongAnswers_ = 0;
};
