/*
 * Times one side's looks at its panel and turns each decision into a touch at a button's middle.
 * update draws a look time, counts it down over later frames, then picks a button and hands its
 * window point to press. Only touches leave this code; the match itself changes when the buttons
 * respond.
 */
#include "games/rocket/RocketBot.h"

#include "core/Autoplay.h"
#include "engine/director/Director.h"
#include "games/rocket/RocketContainer.h"
#include "games/rocket/RocketGame.h"
#include "match/BotSupport.h"
#include "persistence/Utility.h"

RocketBot* RocketBot::attach(RocketGame* game, bool isTop) {
    return game ? bots::addTo(game, new RocketBot(game, isTop)) : nullptr;
}

RocketBot::RocketBot(RocketGame* game, bool isTop) : game_(game), isTop_(isTop) {
    scheduleUpdate();
}

RocketContainer* RocketBot::getSide() const {
    return isTop_ ? game_->topSide : game_->bottomSide;
}

void RocketBot::update(float dt) {
    const RocketContainer* side = getSide();
    const bool canPress = game_->roundState == RocketGame::kPlaying && side->isReady &&
                          !side->lockedOut && !side->flyingRocket &&
                          side->panel->getChildByTag(RocketContainer::kShownTag);
    // Forgetting the look time here makes the bot take a full new look after a lock-out or a
    // launch.
    if (!canPress) {
        lookLeft_ = -1;
        return;
    }
    if (lookLeft_ < 0) {
        lookLeft_ = static_cast<float>(Utility::randomInt(kMinLookMs, kMaxLookMs)) / 1000;
        return;
    }
    lookLeft_ -= dt;
    if (lookLeft_ > 0) return;
    lookLeft_ = -1;
    const bool matches = side->shownPara == side->targetPara;
    const bool launchIt =
        matches ? !bots::chance(kChangePastPercent) : bots::chance(kWrongLaunchPercent);
    press(launchIt ? side->launchButtonInWindow() : side->changeButtonInWindow());
}

void RocketBot::press(const eng::Vec2& at) {
    // A press that would hit the pause button is dropped uncounted, and update then starts another
    // look.
    if (autoplay::isOnPauseButton(game_, at)) return;
    const int id = kTouchIdBase + (isTop_ ? 1 : 0);
    eng::EventDispatcher& events = eng::Director::getInstance()->getEventDispatcher();
    events.touchDown(id, at);
    events.touchUp(id, at);
    ++pressCount_;
}
