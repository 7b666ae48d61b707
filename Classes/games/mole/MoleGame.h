#pragma once

#include <array>
#include <vector>

#include "match/BaseGame.h"
#include "match/GameRecord.h"

namespace eng {
class Scene;
}  // namespace eng
class MoleContainer;

// Whack-a-cat: seven holes shared by both sides open at random. Each side sees the opponent's
// cat (tap it: +1) or its own (tapping costs 2). The first side past 29 points wins.
class MoleGame : public BaseGame {
public:
    static constexpr int kMacro = 12;
    static constexpr int kStoreId = 14;
    static constexpr int kHoleCount = 7;
    static constexpr int kWinScore = 30;
    static constexpr int kOver = 2;              // roundState, after kWaiting and kPlaying
    static constexpr float kClosedTime = 0.01f;  // a hole with this much time left or less is shut
    static constexpr float kGameSetDelay = 1.5f;

    // One hole as both sides share it: hole i of one side is hole i of the other.
    struct HoleState {
        bool showsOpponent = false;  // each side sees the other side's cat; else its own
        float timeLeft = 0;          // seconds the hole stays open
        bool isOpen() const { return timeLeft > kClosedTime; }
    };

    static const GameRecord& record();
    // Keys pick a hole with the arrows (W A S D) and tap it with Enter or Shift (Space).
    static ControlTable controls(const BaseGame& game);
    static eng::Scene* scene();
    static MoleGame* create();
    bool init() override;
    void update(float dt) override;

    // Window points, as the touch listener gets them; each goes to the side whose half it is in.
    void handleTouches(const std::vector<eng::Vec2>& windowPoints);

    MoleContainer* bottomSide = nullptr;
    MoleContainer* topSide = nullptr;
    std::array<HoleState, kHoleCount> holes{};

protected:
    MoleGame();

private:
    void openOrTickHoles(float dt);
    void endIfWon();
};
