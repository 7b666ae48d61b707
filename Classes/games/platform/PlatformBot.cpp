/*
 * Plays one side by reading the colour of the first platform that has no tap yet and touching that
 * colour's button. The length of the side's tapQueue says which platform that is, so the bot keeps
 * no place of its own and starts over when the queue is cleared.
 */
#include "games/platform/PlatformBot.h"

#include "Controls/CSNode.h"
#include "games/platform/PlatformContainer.h"
#include "games/platform/PlatformGame.h"
#include "match/BotSupport.h"
#include "persistence/Utility.h"

namespace {

// In thousandths of a second.
float between(float low, float high) {
    return bots::randomSeconds(low, high, 1000);
}

}  // namespace

PlatformBot* PlatformBot::attach(PlatformGame* game, bool isTop) {
    return game ? bots::addTo(game, new PlatformBot(game, isTop)) : nullptr;
}

PlatformBot::PlatformBot(PlatformGame* game, bool isTop)
    : game_(game), isTop_(isTop), finger_(kTouchIdBase + (isTop ? 1 : 0)) {
    scheduleUpdate();
}

PlatformContainer* PlatformBot::getSide() const {
    return isTop_ ? game_->topSide : game_->bottomSide;
}

void PlatformBot::update(float dt) {
    if (game_->roundState != PlatformGame::kPlaying) return;
    PlatformContainer* side = getSide();
    if (side->runLocked || !side->runner) return;
    waitLeft_ -= dt;
    if (waitLeft_ > 0) return;
    const int next = static_cast<int>(side->tapQueue.size());
    // The runner's tag counts the platforms behind it: at tag 4 with 5 taps queued it taps, with 6
    // it waits.
    if (next >= PlatformGame::kPlatformCount || next - side->runner->getTag() >= kReadAhead) return;
    waitLeft_ = between(kMinTapSeconds, kMaxTapSeconds);
    int colour = side->platforms[static_cast<size_t>(next)]->getTag();
    if (bots::chance(kWrongColourPercent)) {
        // Moves on to the next colour, and from the last one round to 1.
        colour = colour % PlatformGame::kColourCount + 1;
        ++wrongTaps_;
    }
    // Colours count from 1, buttons from 0.
    eng::Vec2 at = side->buttonInWindow(colour - 1);
    at.x += static_cast<float>(Utility::randomInt(-kAimSpread, kAimSpread));
    at.y += static_cast<float>(Utility::randomInt(-kAimSpread / 2, kAimSpread / 2));
    finger_.tap(game_, at);
}
