/*
 * Plays one side of a baseball match by sending timed touches to its lane buttons. Each update
 * keeps at most one plan, a lane and a wait, made by planServe or planSwing; when the wait runs
 * out, tap presses and releases the button.
 */
#include "games/baseball/BaseballBot.h"

#include "core/Autoplay.h"
#include "engine/director/Director.h"
#include "engine/render/Sprite.h"
#include "games/baseball/BaseballContainer.h"
#include "games/baseball/BaseballGame.h"
#include "match/BotSupport.h"
#include "persistence/Utility.h"

namespace {

// In thousandths of a second.
float randomSeconds(float low, float high) {
    return bots::randomSeconds(low, high, 1000);
}

}  // namespace

BaseballBot* BaseballBot::attach(BaseballGame* game, bool isTop) {
    return game ? bots::addTo(game, new BaseballBot(game, isTop)) : nullptr;
}

BaseballBot::BaseballBot(BaseballGame* game, bool isTop) : game_(game), isTop_(isTop) {
    scheduleUpdate();
}

BaseballContainer* BaseballBot::getSide() const {
    return game_->sideOf(isTop_);
}

void BaseballBot::update(float dt) {
    BaseballContainer* side = getSide();
    if (game_->roundState != BaseballGame::kPlaying || !side->isReady) return;
    if (!side->roleAnchor->getName().empty()) return;  // mid-swing
    const bool serving = side->arrowNode->isVisible();
    const eng::Sprite* ball = side->ball;
    const bool ballInSight = ball && ball->getName() == BaseballContainer::kBallCanHit;
    if (!serving && !ballInSight) {
        // With nothing to serve or hit the plan is dropped, and forgetting the ball lets the next
        // one be planned for.
        planned_ = false;
        watched_ = nullptr;
        return;
    }
    if (serving && !planned_) planServe();
    // Each ball is planned for once, when first seen; replanning every frame would keep restarting
    // the wait.
    if (ballInSight && ball != watched_) {
        watched_ = ball;
        planSwing(*side);
    }
    if (!planned_) return;
    waitLeft_ -= dt;
    if (waitLeft_ > 0) return;
    planned_ = false;
    tap(lane_);
}

void BaseballBot::planServe() {
    planned_ = true;
    waitLeft_ = randomSeconds(kLeastServeWait, kMostServeWait);
    lane_ = Utility::randomInt(-1, 1);
}

void BaseballBot::planSwing(const BaseballContainer& side) {
    planned_ = true;
    const float ideal = kZoneMiddleShare * game_->ballTime;
    waitLeft_ = ideal + randomSeconds(-kTimingSpread, kTimingSpread);
    lane_ = side.ball->getTag();
    // A misread turns the middle lane 0 into 1, and either side lane into 0.
    if (bots::chance(kMisreadPercent)) lane_ = lane_ == 0 ? 1 : 0;
}

void BaseballBot::tap(int lane) {
    eng::Vec2 at = getSide()->getButtonInWindow(lane);
    at.x += static_cast<float>(
        Utility::randomInt(-static_cast<int>(kAimSpread), static_cast<int>(kAimSpread)));
    at.y += static_cast<float>(
        Utility::randomInt(-static_cast<int>(kAimSpread), static_cast<int>(kAimSpread)));
    // A tap that would land on the pause button is skipped and not counted. The plan is already
    // spent, so a serve gets a new one on the next update.
    if (autoplay::isOnPauseButton(game_, at)) return;
    // The two sides use different touch ids, so bots on both sides don't share a touch.
    const int id = kTouchIdBase + (isTop_ ? 1 : 0);
    eng::EventDispatcher& events = eng::Director::getInstance()->getEventDispatcher();
    events.touchDown(id, at);
    events.touchUp(id, at);
    ++tapCount_;
}
