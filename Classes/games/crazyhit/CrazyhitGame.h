#pragma once

#include <vector>

#include "match/BaseGame.h"
#include "match/GameRecord.h"

namespace eng {
class Scene;
class Touch;
}  // namespace eng
class CrazyhitContainer;

// A tapping duel. Each player has a tin can with a fish in it by their own edge and a bomb
// button above their cat. Every tap on a player's half pushes that player's fish higher out
// of its can, straight up towards the other player's button, which hangs above it from the far
// end. The first fish to reach the button sets it off: the other cat is blown up and the
// tapping side wins the round. The first side to win three rounds wins the match. Two players
// only: there is no computer side.
class CrazyhitGame : public BaseGame {
public:
    static constexpr int kMacro = 11;
    static constexpr int kStoreId = 13;
    static constexpr int kBombed = 2;            // roundState after kWaiting and kPlaying
    static constexpr int kRoundsToWin = 3;       // a score above kRoundsToWin - 1 ends it
    static constexpr float kNextRoundDelay = 1;  // seconds from the explosion to the flash
    static constexpr float kRoundFlashSeconds = 0.8f;
    static constexpr int kRoundFlashZOrder = 1001;  // the white flash between rounds
    static constexpr int kPauseKind = 1;            // the pause buttons at the middle of the sides

    static const GameRecord& record();
    static ControlTable controls(const BaseGame& game);
    static eng::Scene* scene();
    static CrazyhitGame* create();
    bool init() override;
    void update(float dt) override;

    // Every touch that begins goes to the side whose half it falls in, as one tap.
    void onTouchesBegan(const std::vector<eng::Touch*>& touches);
    // Window points, one tap each (the listener's own path, also for tests).
    void handleTaps(const std::vector<eng::Vec2>& windowPoints);
    // 1 s after a bomb: the end of the match, or a white flash and the next round.
    void startNextRound();
    void startNextRoundSch(float dt);
    void flashEffect();

    CrazyhitContainer* bottomSide = nullptr;
    CrazyhitContainer* topSide = nullptr;

protected:
    CrazyhitGame();

private:
    bool isMatchWon() const;
};
