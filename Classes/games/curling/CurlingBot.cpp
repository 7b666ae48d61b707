#include "games/curling/CurlingBot.h"

#include <algorithm>
#include <cmath>

#include "Controls/CSNode.h"
#include "engine/director/Director.h"
#include "engine/physics/NodePlacement.h"
#include "games/curling/CurlingContainer.h"
#include "games/curling/CurlingGame.h"
#include "match/BotSupport.h"
#include "persistence/Utility.h"

namespace {

// In hundredths of a second.
float randomSeconds(float low, float high) {
    return bots::randomSeconds(low, high, 100);
}

eng::EventDispatcher& events() {
    return eng::Director::getInstance()->getEventDispatcher();
}

// A stone pulled along by a finger leaves the zone a little slower than the finger, the more
// so the faster the finger goes: it slides about speed - kDrag * speed^2 (measured on the
// ice: 700 a second slides 640, 1000 a second 870).
constexpr float kDrag = 1.3e-4f;
// Keeps the finger inside the window, well clear of the side strips.
constexpr float kSlowest = 200;

}  // namespace

CurlingBot* CurlingBot::attach(CurlingGame* game, bool isTop) {
    return game ? bots::addTo(game, new CurlingBot(game, isTop)) : nullptr;
}

CurlingBot::CurlingBot(CurlingGame* game, bool isTop)
    : game_(game), isTop_(isTop), touchId_(kTouchIdBase + (isTop ? 1 : 0)) {
    scheduleUpdate();
}

float CurlingBot::speedToSlide(float distance) {
    // The smaller root of kDrag s^2 - s + d k = 0, with k the damping; past its reach, the
    // fastest push that still gains distance.
    const float d = std::max(distance, 0.0f) * CurlingGame::kStoneDamping;
    const float disc = 1 - 4 * kDrag * d;
    if (disc <= 0) return 1 / (2 * kDrag);
    return (1 - std::sqrt(disc)) / (2 * kDrag);
}

bool CurlingBot::isMyTurn() const {
    const CSNode* stone = game_->currentStone;
    return game_->roundState == CurlingGame::kPlaying && game_->bottomSide->isReady && stone &&
           CurlingGame::isTopStone(stone) == isTop_ &&
           stone->getTag() == CurlingGame::kUnreleasedTag;
}

void CurlingBot::update(float dt) {
    if (!isMyTurn()) {
        if (pressing_) lift();
        waitLeft_ = -1;
        return;
    }
    if (pressing_) {
        // The press did not take hold of the stone (someone else's finger was down): again.
        if (!game_->joint) {
            lift();
            return;
        }
        push(dt);
        return;
    }
    // Sizing up the ice once the stone has come out and settled.
    const CSNode* stone = game_->currentStone;
    if (!stone->isVisible() || stone->getActionByTag(CurlingGame::kAppearActionTag)) return;
    if (waitLeft_ < 0) waitLeft_ = randomSeconds(kMinReactSeconds, kMaxReactSeconds);
    waitLeft_ -= dt;
    if (waitLeft_ > 0) return;
    waitLeft_ = -1;
    planThrow();
    press();
}

void CurlingBot::planThrow() {
    const eng::Vec2 centre = game_->getCentre();
    eng::Vec2 target = centre;
    float power = 1;
    // A rival stone in the house, nearest the middle: worth knocking out now and then.
    const CSNode* rival = nullptr;
    float nearest = CurlingGame::kRings[3].within;
    for (const CSNode* stone : game_->stones) {
        if (CurlingGame::isTopStone(stone) == isTop_) continue;
        const float d = eng::getScenePosition(*stone).distance(centre);
        if (d < nearest) {
            nearest = d;
            rival = stone;
        }
    }
    if (rival && bots::chance(kTakeoutPercent)) {
        target = eng::getScenePosition(*rival);
        power = kTakeoutPower;
    } else {
        target.x += static_cast<float>(Utility::randomInt(-kAimError, kAimError));
        target.y += static_cast<float>(Utility::randomInt(-kAimError, kAimError));
    }
    power *=
        1 + static_cast<float>(Utility::randomInt(-kPowerErrorPercent, kPowerErrorPercent)) / 100;
    if (bots::chance(kMisjudgePercent))
        power *= static_cast<float>(Utility::randomInt(55, 150)) / 100;
    aim_ = target;

    const eng::Vec2 from = eng::getScenePosition(*game_->currentStone);
    way_ = (target - from).normalized();
    // Where the stone crosses the zone's line and is let go, and what is left from there.
    const float winHeight = eng::Director::getInstance()->getWinSize().height;
    const float lineY = isTop_ ? winHeight - CurlingGame::kZoneDepth : CurlingGame::kZoneDepth;
    const float toLine = way_.y != 0 ? (lineY - from.y) / way_.y : 0;
    const eng::Vec2 release = from + way_ * std::max(toLine, 0.0f);
    speed_ = std::max(speedToSlide(release.distance(target)) * power, kSlowest);
}

void CurlingBot::press() {
    finger_ = eng::getScenePosition(*game_->currentStone);
    finger_.x += static_cast<float>(Utility::randomInt(-kGrabJitter, kGrabJitter));
    finger_.y += static_cast<float>(Utility::randomInt(-kGrabJitter, kGrabJitter));
    events().touchDown(touchId_, finger_);
    pressing_ = true;
    ++throwCount_;
}

void CurlingBot::push(float dt) {
    finger_ = finger_ + way_ * (speed_ * dt);
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    finger_.x = std::clamp(finger_.x, 1.0f, win.width - 1);
    finger_.y = std::clamp(finger_.y, 1.0f, win.height - 1);
    events().touchMove(touchId_, finger_);
}

void CurlingBot::lift() {
    events().touchUp(touchId_, finger_);
    pressing_ = false;
}
