/*
 * Chooses when a synthetic tap fires one side's rocket. Each frame update drops its plan if the
 * side cannot fire; otherwise it taps on impulse, or takes a crossing from secondsToNextGap, adds
 * a timing error and counts tapIn_ down to the tap. Taps go through the event dispatcher, so a
 * launch still depends on StickGame's touch handling and StickContainer::tryLaunch.
 */
#include "games/stick/StickBot.h"

#include <cmath>

#include "core/Autoplay.h"
#include "engine/director/Director.h"
#include "games/stick/StickContainer.h"
#include "games/stick/StickGame.h"
#include "match/BotSupport.h"
#include "persistence/Utility.h"

namespace {

constexpr float kSimStep = 1.0f / 240;

}  // namespace

StickBot* StickBot::attach(StickGame* game, bool isTop) {
    return game ? bots::addTo(game, new StickBot(game, isTop)) : nullptr;
}

StickBot::StickBot(StickGame* game, bool isTop) : game_(game), isTop_(isTop) {
    scheduleUpdate();
}

StickContainer* StickBot::getSide() const {
    return isTop_ ? game_->topSide : game_->bottomSide;
}

void StickBot::update(float dt) {
    StickContainer* side = getSide();
    // Repeats the tag and readyTime tests of tryLaunch, so no tap is spent on a shot it would
    // refuse.
    const bool canFire = game_->roundState == StickGame::kPlaying && side->isReady &&
                         side->rocketState() == StickContainer::kReady &&
                         side->readyTime > StickContainer::kFireDelay;
    if (!canFire) {
        planned_ = false;
        return;
    }
    if (Utility::randomInt(0, 999) < kImpulsePerMille) {
        tap();
        return;
    }
    // A change of speed or direction spoils the timing: look again.
    if (planned_ && (plannedSpeed_ != game_->launcherSpeed || plannedLeft_ != side->movingLeft))
        planned_ = false;
    if (!planned_) {
        const float crossing = secondsToNextGap(kMinLeadSeconds);
        if (crossing < 0) return;
        // The crossing is at least 0.22 s ahead, so even an error of -0.06 s leaves 0.16 s. At
        // speed 850 an error of 0.06 s is 51 points, outside the 34 that pass a gap; 0.03 s, about
        // 26 points, still passes.
        const float error =
            static_cast<float>(Utility::randomInt(-kTimingErrorMs, kTimingErrorMs)) / 1000;
        tapIn_ = crossing + error;
        planned_ = true;
        plannedSpeed_ = game_->launcherSpeed;
        plannedLeft_ = side->movingLeft;
    }
    tapIn_ -= dt;
    if (tapIn_ <= 0) {
        planned_ = false;
        tap();
    }
}

// Follows the launcher ahead in small steps, bouncing at its ends as the side does.
float StickBot::secondsToNextGap(float lead) const {
    const StickContainer* side = getSide();
    const float speed = static_cast<float>(game_->launcherSpeed);
    if (speed <= 0) return -1;
    const float middle = side->viewSize.width / 2;
    // The rocket rides on the launcher, so this distance holds for the whole simulated slide.
    const float offset = side->rocketInContainer().x - side->launcher->getPositionX();
    float x = side->launcher->getPositionX();
    bool left = side->movingLeft;
    const float reach = StickContainer::kLauncherReach;
    const float gaps[] = {middle, middle - StickContainer::kGapSpacing,
                          middle + StickContainer::kGapSpacing};
    for (float t = 0; t < kLookAheadSeconds; t += kSimStep) {
        const float before = x + offset;
        x += (left ? -speed : speed) * kSimStep;
        if (x < -reach) x = -reach, left = false;
        if (x > reach) x = reach, left = true;
        const float after = x + offset;
        if (t + kSimStep < lead) continue;
        // A product of zero or less means this step reached or crossed the gap's middle.
        for (float gap : gaps)
            if ((before - gap) * (after - gap) <= 0) return t + kSimStep;
    }
    return -1;
}

void StickBot::tap() {
    const eng::Vec2 at = getSide()->tapPointInWindow();
    if (autoplay::isOnPauseButton(game_, at)) return;
    const int id = kTouchIdBase + (isTop_ ? 1 : 0);
    eng::EventDispatcher& events = eng::Director::getInstance()->getEventDispatcher();
    events.touchDown(id, at);
    events.touchUp(id, at);
    // Counts taps sent, whether or not a rocket left.
    ++tapCount_;
}
