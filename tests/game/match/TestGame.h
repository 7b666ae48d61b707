#pragma once

#include "match/BaseGame.h"
#include "match/GameRecord.h"
#include "match/SideContainer.h"

namespace eng {
class LabelAtlas;
class Scene;
}  // namespace eng

class TestGame;

// The smallest game the match framework makes, and the template for a new one: copy these two
// classes into Classes/games/<name>/ as <Name>Game and <Name>Container, give the game its own
// kMacro and kStoreId, put its record() in games/GameList.cpp in place of its planned line,
// and add a <Name>Bot that taps through the event dispatcher (games/mole/MoleBot.h).
//
// One side of the test game: a caption that says whose side it is, an arrow towards that
// player's edge and the side's score. It keeps count of the opening's calls.
class TestContainer : public SideContainer {
public:
    static TestContainer* create(bool isTop, TestGame* game);

    void startAnim() override;
    void onAnimOver() override;
    void onReadyOver() override;
    void showScore(int score);

    int startAnimCalls = 0;
    int onAnimOverCalls = 0;
    int onReadyOverCalls = 0;

protected:
    TestContainer(bool isTop, TestGame* game);

private:
    eng::LabelAtlas* scoreLabel_ = nullptr;
};

// The rules: each tap in a side's own half, once the countdown has run, scores a point for that
// side and shows "cool" there; the first side to three wins. The tests stand it in for the
// game of kMacro (MatchTest::registerGame(TestGame::record())).
class TestGame : public BaseGame {
public:
    static constexpr int kMacro = 12;  // stands in for mole, whose data folder it borrows
    static constexpr int kStoreId = 14;
    static constexpr int kWinScore = 3;
    static constexpr int kOver = 2;  // roundState after kWaiting and kPlaying
    static constexpr float kGameSetDelay = 1.5f;

    static const GameRecord& record();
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
};
