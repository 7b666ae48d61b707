#pragma once

#include <array>
#include <vector>

#include "match/BaseGame.h"
#include "match/GameRecord.h"

namespace eng {
class Scene;
class Touch;
}  // namespace eng
class PlatformContainer;

// A colour race. Each player's cat stands on a start platform; twenty coloured platforms lead
// to the finish. Three colour buttons lie along the player's edge (each colour with its own
// shape too); every tap sends the cat one platform on, and the step counts only if the tapped
// colour is that platform's. A wrong colour drops the cat with its platform and the run
// starts again. A finished run brings the side's next cat out on the next colour row; both
// sides race over the same three rows. The first side to finish three runs wins. No computer
// player.
class PlatformGame : public BaseGame {
public:
    static constexpr int kMacro = 10;
    static constexpr int kStoreId = 12;
    static constexpr int kOver = 2;  // roundState after kWaiting and kPlaying
    static constexpr int kRuns = 3;  // rows, figures, and the runs that win
    static constexpr int kPlatformCount = 20;
    static constexpr int kColourCount = 3;         // values 1..3
    static constexpr int kLastScoreBeforeWin = 2;  // a score above this ends the match
    static constexpr float kGameSetDelay = 1;
    static constexpr eng::Color4B kSky{93, 187, 251, 255};

    using Row = std::array<int, kPlatformCount>;

    static const GameRecord& record();
    static ControlTable controls(const BaseGame& game);
    static eng::Scene* scene();
    static PlatformGame* create();
    bool init() override;
    void update(float dt) override;

    // Three rows of twenty colour values, each 1 to 3.
    static std::array<Row, kRuns> makeColourRows();
    // The colour drawn for a value 1..3 (and grey for anything else).
    static eng::Color4B colourOf(int value);
    // The third of the width a side's x falls in: the button index 0..2.
    static int buttonAt(float sideX, float width);
    const Row& rowFor(int finishedRuns) const;

    void onTouchesBegan(const std::vector<eng::Touch*>& touches);

    PlatformContainer* bottomSide = nullptr;
    PlatformContainer* topSide = nullptr;
    std::array<Row, kRuns> colourRows{};

protected:
    PlatformGame();
};
