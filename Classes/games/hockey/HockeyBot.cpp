/*
 * Drives one side by sending touch down, move and up events, so its play goes through the touch
 * handlers of HockeyGame rather than moving the saucer itself. Each frame update() either waits to
 * press or, once pressing, looks when due and slides the finger towards aimX_. lookLeft_ serves
 * both waits: the pause before a press while the finger is up, and the time to the next look while
 * it is down.
 */
#include "games/hockey/HockeyBot.h"

#include <algorithm>
#include <cmath>

#include "Controls/CSNode.h"
#include "engine/director/Director.h"
#include "engine/render/Sprite.h"
#include "games/hockey/HockeyContainer.h"
#include "games/hockey/HockeyGame.h"
#include "match/BotSupport.h"
#include "persistence/Utility.h"

namespace {

constexpr float kEdgeMargin = 24;

// In hundredths of a second.
float randomSeconds(float low, float high) {
    return bots::randomSeconds(low, high, 100);
}

// Folds a straight-line x back between two walls, as the ball bounces between them.
float foldBetween(float x, float low, float high) {
    // With walls at 100 and 500, x = 650 gives t = 550, past the span of 400, so it folds to 100 +
    // (800 - 550) = 350.
    const float span = high - low;
    if (span <= 0) return low;
    float t = std::fmod(x - low, 2 * span);
    // fmod keeps the sign of its first argument, so a point left of the low wall needs one more
    // period to land in 0..2 * span.
    if (t < 0) t += 2 * span;
    return low + (t <= span ? t : 2 * span - t);
}

}  // namespace

HockeyBot* HockeyBot::attach(HockeyGame* game, bool isTop) {
    return game ? bots::addTo(game, new HockeyBot(game, isTop)) : nullptr;
}

HockeyBot::HockeyBot(HockeyGame* game, bool isTop)
    : game_(game), isTop_(isTop), touchId_(kTouchIdBase + (isTop ? 1 : 0)) {
    scheduleUpdate();
}

HockeyContainer* HockeyBot::getSide() const {
    return isTop_ ? game_->topSide : game_->bottomSide;
}

void HockeyBot::update(float dt) {
    // HockeyGame ignores touches until bottomSide is ready, so an earlier press would be lost
    // while pressing_ said otherwise.
    const bool canPlay = game_->roundState == HockeyGame::kPlaying && game_->bottomSide->isReady;
    if (!canPlay) {
        if (pressing_) liftFinger();
        return;
    }
    if (!pressing_) {
        lookLeft_ -= dt;
        pressFinger();
        return;
    }
    lookLeft_ -= dt;
    if (lookLeft_ <= 0) look();
    dragTowardsAim(dt);
}

// A finger goes down on the handle, after a moment's reaction.
void HockeyBot::pressFinger() {
    if (lookLeft_ > 0) return;
    const HockeyContainer* side = getSide();
    finger_ = side->holder->getParent()->convertToWorldSpace(side->holder->getPosition());
    eng::Director::getInstance()->getEventDispatcher().touchDown(touchId_, finger_);
    pressing_ = true;
    // Aiming at where the saucer already is keeps it still until the first look.
    aimX_ = side->getRoleCollideWorldPos().x;
    lookLeft_ = randomSeconds(kMinReactSeconds, kMaxReactSeconds);
}

void HockeyBot::liftFinger() {
    eng::Director::getInstance()->getEventDispatcher().touchUp(touchId_, finger_);
    pressing_ = false;
    lookLeft_ = randomSeconds(kMinReactSeconds, kMaxReactSeconds);
}

void HockeyBot::look() {
    ++lookCount_;
    lookLeft_ = randomSeconds(kMinReactSeconds, kMaxReactSeconds);
    const float speed = game_->ballVelocity.length();
    // At a speed of 900 the error is 50 + 30 = 80 points either way, or 240 for a misjudged ball.
    const int error = kAimErrorAtRest + static_cast<int>(speed / 30);
    const int spread = bots::chance(kMisjudgePercent) ? 3 * error : error;
    aimX_ = predictCrossingX() + static_cast<float>(Utility::randomInt(-spread, spread));
}

void HockeyBot::dragTowardsAim(float dt) {
    // The gap is measured from the saucer, not the finger, because the handle follows finger
    // movement and may stop at its reach while the finger goes on.
    const float saucerX = getSide()->getRoleCollideWorldPos().x;
    const float most = kFingerSpeed * dt;
    const float step = std::clamp(aimX_ - saucerX, -most, most);
    const float width = eng::Director::getInstance()->getWinSize().width;
    const float x = finger_.x + step;
    // Out of room at the screen's edge: lift and take hold again where the handle is.
    if (x < kEdgeMargin || x > width - kEdgeMargin) {
        liftFinger();
        // With no wait left, the next playing frame presses again.
        lookLeft_ = 0;
        return;
    }
    if (step == 0) return;
    finger_.x = x;
    eng::Director::getInstance()->getEventDispatcher().touchMove(touchId_, finger_);
}

float HockeyBot::predictCrossingX() const {
    const eng::Vec2 ball = game_->ballPosition;
    const eng::Vec2 velocity = game_->ballVelocity;
    const float lineY = getSide()->getRoleCollideWorldPos().y;
    const bool coming = isTop_ ? velocity.y > 0 : velocity.y < 0;
    // A ball going away, or not served yet: wait in the middle of where it is.
    if (!coming || velocity.y == 0) return ball.x;
    const float seconds = (lineY - ball.y) / velocity.y;
    // The ball turns when its edge meets a wall, so its centre travels between walls moved in by
    // the radius.
    const float radius = HockeyGame::kBallRadius;
    return foldBetween(ball.x + velocity.x * seconds, game_->fieldRect.minX() + radius,
                       game_->fieldRect.maxX() - radius);
}
