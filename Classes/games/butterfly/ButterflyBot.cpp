/*
 * Plays a side by polling once a frame. An open panel means there is something to count, and the
 * number of the last round counted tells a fresh round from a panel that has reopened after a
 * wrong answer. The believed total is drawn once per opening; from then on each wait ends in a
 * single press, chosen by comparing that total with the number on the panel.
 */
#include "games/butterfly/ButterflyBot.h"

#include <algorithm>

#include "Controls/MenuItemSpritePro.h"
#include "games/butterfly/ButterflyContainer.h"
#include "games/butterfly/ButterflyGame.h"
#include "match/BotSupport.h"
#include "persistence/Utility.h"

namespace {

// In thousandths of a second.
float between(float low, float high) {
    return bots::randomSeconds(low, high, 1000);
}

}  // namespace

ButterflyBot* ButterflyBot::attach(ButterflyGame* game, bool isTop) {
    return game ? bots::addTo(game, new ButterflyBot(game, isTop)) : nullptr;
}

ButterflyBot::ButterflyBot(ButterflyGame* game, bool isTop)
    : game_(game), isTop_(isTop), finger_(kTouchIdBase + (isTop ? 1 : 0)) {
    scheduleUpdate();
}

ButterflyContainer* ButterflyBot::getSide() const {
    return isTop_ ? game_->topSide : game_->bottomSide;
}

void ButterflyBot::update(float dt) {
    if (game_->roundState != ButterflyGame::kPlaying) return;
    ButterflyContainer* side = getSide();
    const bool open = side->isPanelOpen();
    if (!open) {
        wasOpen_ = false;
        return;
    }
    if (!wasOpen_) {
        // A new round, or the panel back after a wrong answer: count (again).
        const bool newRound = round_ != game_->roundsStarted;
        round_ = game_->roundsStarted;
        count(newRound ? kMiscountPercent : kRecountMissPercent);
        wasOpen_ = true;
    }
    waitLeft_ -= dt;
    if (waitLeft_ > 0) return;
    waitLeft_ = between(kMinPressSeconds, kMaxPressSeconds);
    pressTowardsCount();
}

// Looking the halves over takes longer the more there are.
void ButterflyBot::count(int missPercent) {
    const int total = game_->butterflyTotal;
    counted_ = total;
    // A miscount past either end of the range is clamped back, so one over the most possible turns
    // into the right total after all.
    if (bots::chance(missPercent)) counted_ += bots::chance(50) ? 1 : -1;
    counted_ = std::clamp(counted_, 0, ButterflyGame::kMostButterflies);
    // Ten butterflies take 1.3 to 2.5 seconds: 0.5 to 1 for the look, plus ten times one draw of
    // 0.08 to 0.15.
    waitLeft_ = between(kMinLookSeconds, kMaxLookSeconds) +
                static_cast<float>(total) * between(kMinCountSecondsEach, kMaxCountSecondsEach);
}

void ButterflyBot::pressTowardsCount() {
    // The panel keeps its number after a wrong answer, so a recount dials on from there and not
    // from 0.
    const int dialled = getSide()->getDialled();
    if (dialled < counted_) {
        press(ButterflyContainer::kPlusTag);
    } else if (dialled > counted_) {
        press(ButterflyContainer::kMinusTag);
    } else {
        if (counted_ != game_->butterflyTotal) ++wrongAnswers_;
        press(ButterflyContainer::kAnswerTag);
    }
}

void ButterflyBot::press(int buttonTag) {
    const MenuItemSpritePro* button = getSide()->getButton(buttonTag);
    if (!button) return;
    eng::Vec2 at = panel::middleInWindow(button);
    at.x += static_cast<float>(Utility::randomInt(-kAimSpread, kAimSpread));
    at.y += static_cast<float>(Utility::randomInt(-kAimSpread, kAimSpread));
    finger_.tap(game_, at);
}
