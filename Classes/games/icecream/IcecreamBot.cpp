/*
 * Taps an ice-cream counter for one player by turning the side's state into finger taps. Each
 * frame with an order up runs down a wait; when it ends, one dish is chosen from the scoop counts
 * and the tap goes in as a touch on the game. The side's customer counter tells a new order from
 * the one already read.
 */
#include "games/icecream/IcecreamBot.h"

#include "games/icecream/IcecreamContainer.h"
#include "games/icecream/IcecreamGame.h"
#include "match/BotSupport.h"
#include "persistence/Utility.h"

namespace {

// In thousandths of a second.
float between(float low, float high) {
    return bots::randomSeconds(low, high, 1000);
}

}  // namespace

IcecreamBot* IcecreamBot::attach(IcecreamGame* game, bool isTop) {
    return game ? bots::addTo(game, new IcecreamBot(game, isTop)) : nullptr;
}

IcecreamBot::IcecreamBot(IcecreamGame* game, bool isTop)
    : game_(game), isTop_(isTop), finger_(kTouchIdBase + (isTop ? 1 : 0)) {
    scheduleUpdate();
}

IcecreamContainer* IcecreamBot::getSide() const {
    return isTop_ ? game_->topSide : game_->bottomSide;
}

void IcecreamBot::update(float dt) {
    if (game_->roundState != IcecreamGame::kPlaying) return;
    IcecreamContainer* side = getSide();
    if (!side->orderActive) return;
    // The same order repeated after a failure also raises customersSeen, so it too is read afresh
    // before the first tap.
    if (customer_ != side->customersSeen) {
        customer_ = side->customersSeen;
        waitLeft_ = between(kMinReadSeconds, kMaxReadSeconds);
    }
    waitLeft_ -= dt;
    if (waitLeft_ > 0) return;
    waitLeft_ = between(kMinTapSeconds, kMaxTapSeconds);
    // With no dish full yet, the slip finds nothing to tap and falls through to the normal choice
    // below.
    if (bots::chance(kOverfillPercent)) {
        for (int i = 0; i < IcecreamGame::kDishCount; ++i)
            if (side->scoopsIn(i) >= side->order[static_cast<size_t>(i)]) {
                ++overfills_;
                tapDish(i);
                return;
            }
    }
    for (int i = 0; i < IcecreamGame::kDishCount; ++i)
        if (side->scoopsIn(i) < side->order[static_cast<size_t>(i)]) {
            tapDish(i);
            return;
        }
}

void IcecreamBot::tapDish(int dish) {
    IcecreamContainer* side = getSide();
    eng::Vec2 at = side->dishInWindow(dish);
    // Above the dish from this player's end of the screen.
    const float up = isTop_ ? -1.f : 1.f;
    at.x += static_cast<float>(Utility::randomInt(-kAimSpread, kAimSpread)) * up;
    at.y += kAimAbove * up;
    finger_.tap(game_, at);
}
