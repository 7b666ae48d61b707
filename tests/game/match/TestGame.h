#pragma once

#include "engine/input/EventDispatcher.h"
#include "match/BaseGame.h"
#include "match/SideContainer.h"

namespace eng {
class LabelAtlas;
class Scene;
}  // namespace eng

class TestGame;

// One side of the test game: a caption that says whose side it is, an arrow towards that
// player's edge and the side's score. It keeps count of the opening's calls.
class TestContainer : public SideContainer {
public:
    static TestContainer* create(bool isTop);

    void startAnim() override;
    void onAnimOver() override;
    void onReadyOver() override;
    void showScore(int score);

    int startAnimCalls = 0;
    int onAnimOverCalls = 0;
    int onReadyOverCalls = 0;

protected:
    explicit TestContainer(bool isTop);

private:
    eng::LabelAtlas* scoreLabel_ = nullptr;
};

// The smallest game the framework makes: each tap in a side's own half, once the countdown has
// run, scores a point for that side and shows "cool" there; the first side to three wins.
// Registered under a macro of the registry by the tests that play it.
class TestGame : public BaseGame {
public:
    static constexpr int kMacro = 12;
    static constexpr int kWinScore = 3;
    static constexpr int kContainerZOrder = 100;
    static constexpr int kWaiting = 0, kPlaying = 1, kOver = 2;  // roundState

    static eng::Scene* scene();
    static TestGame* create();
    bool init() override;
    void update(float dt) override;

    TestContainer* bottomSide = nullptr;
    TestContainer* topSide = nullptr;

protected:
    TestGame();

private:
    void onTouchesBegan(const std::vector<eng::Touch*>& touches);
    void score(TestContainer* side, eng::Vec2 windowPoint);

    eng::RefPtr<eng::TouchAllAtOnceListener> touches_;
};
