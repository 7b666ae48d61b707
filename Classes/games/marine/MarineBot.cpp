/*
 * Drives one side from the per-frame update: while that side's bomb is loaded it draws one timing
 * error, may tap on impulse, and otherwise judges the submarines at intervals through seesAShot. A
 * tap goes in as a touch down and up, so the shot takes the same way through MarineGame as a
 * player's. The error in bias_ belongs to one loaded bomb: it is dropped once a tap goes out and
 * whenever the side can't shoot.
 */
#include "games/marine/MarineBot.h"

#include <cmath>

#include "Controls/CSNode.h"
#include "core/Autoplay.h"
#include "engine/director/Director.h"
#include "games/marine/MarineContainer.h"
#include "games/marine/MarineGame.h"
#include "match/BotSupport.h"
#include "persistence/Utility.h"

MarineBot* MarineBot::attach(MarineGame* game, bool isTop) {
    return game ? bots::addTo(game, new MarineBot(game, isTop)) : nullptr;
}

MarineBot::MarineBot(MarineGame* game, bool isTop) : game_(game), isTop_(isTop) {
    scheduleUpdate();
}

MarineContainer* MarineBot::getSide() const {
    return isTop_ ? game_->topSide : game_->bottomSide;
}

void MarineBot::update(float dt) {
    const MarineContainer* side = getSide();
    if (game_->gameOver || game_->roundState != MarineGame::kPlaying || !side->isReady ||
        side->bombState() != MarineContainer::kLoaded) {
        hasBias_ = false;
        return;
    }
    if (!hasBias_) {
        // The draw is in milliseconds, so the error lies between -0.42 and 0.42 seconds.
        bias_ = static_cast<float>(Utility::randomInt(-kTimingErrorMs, kTimingErrorMs)) / 1000;
        hasBias_ = true;
    }
    if (Utility::randomInt(0, 999) < kImpulsePerMille) {
        tap();
        return;
    }
    lookLeft_ -= dt;
    if (lookLeft_ > 0) return;
    lookLeft_ = kLookSeconds;
    if (seesAShot()) tap();
}

// Where each submarine will be when the bomb reaches its row, as this player judges it; and
// whether a submarine with its own cat will cross the middle while the bomb goes down.
bool MarineBot::seesAShot() const {
    const MarineContainer* side = getSide();
    const float middle = side->viewSize.width / 2;
    bool target = false;
    for (const CSNode* sub : side->visibleSubs()) {
        const bool upper = sub->getPositionY() > MarineContainer::kRowSplitY;
        const float k =
            (upper ? MarineContainer::kUpperRowSeconds : MarineContainer::kLowerRowSeconds) + bias_;
        const float x = sub->getPositionX();
        const float speed = static_cast<float>(sub->getTag());
        if (sub->getName() == MarineContainer::kSelfName) {
            const float from = x + speed * (k - kWaryBeforeSeconds);
            const float to = x + speed * (k + kWaryAfterSeconds);
            // Zero or negative when the two ends lie on opposite sides of the middle: with the
            // middle at 768, ends at 700 and 820 give -68 * 52. This overrules a target found
            // earlier in the loop.
            if ((from - middle) * (to - middle) <= 0) return false;
            continue;
        }
        if (std::abs(middle - (x + speed * k)) < kAimHalfWidth) target = true;
    }
    return target;
}

void MarineBot::tap() {
    const eng::Vec2 at = getSide()->tapPointInWindow();
    if (autoplay::isOnPauseButton(game_, at)) return;
    // 960 or 961, so bots on the two sides don't share a finger.
    const int id = kTouchIdBase + (isTop_ ? 1 : 0);
    eng::EventDispatcher& events = eng::Director::getInstance()->getEventDispatcher();
    events.touchDown(id, at);
    events.touchUp(id, at);
    ++tapCount_;
    hasBias_ = false;
}
