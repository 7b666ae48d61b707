/*
 * Builds and animates one player's end of the field and holds the positions that HockeyGame tests
 * the ball against. The handle and the saucer share one x, set by moveHoldAndRole() for fingers
 * and computer alike. Scoring loops back into the game: addScore() lights a lamp and waits, then
 * onIncrease() counts the point and calls startRound(). Points passed in for effects are window
 * points and are converted to this node's frame, which matters because the top side is turned.
 */
#include "games/hockey/HockeyContainer.h"

#include <algorithm>

#include "Controls/CSNode.h"
#include "core/Global.h"
#include "engine/actions/Actions.h"
#include "engine/anim/Timeline.h"
#include "engine/base/Log.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "games/hockey/HockeyGame.h"
#include "persistence/Utility.h"

namespace {

constexpr const char* kBoardFile = "hockey_bg.csb";
constexpr const char* kCollideFile = "ingame/ingame_collide_effect.csb";
constexpr const char* kDomeFrame = "hockey_ufo_blue.png";
constexpr const char* kSaucerFrame = "hockey_ufo.png";
constexpr const char* kLightFrame = "hockey_winlight.png";
constexpr const char* kSpaceSound = "universe.mp3";
constexpr const char* kScoreSound = "hockeyscore.mp3";
constexpr const char* kStarSound = "star.mp3";
constexpr eng::Color3B kIdleGrey{180, 180, 180};
constexpr float kOffScreen = -9999;
constexpr float kScoreDelay = 2;
constexpr float kBounceSeconds = 0.13f;
constexpr float kParticleScale = 0.4f;
constexpr int kParticleZOrder = 2;

// Draws hundredths of a second, so level 0 gives 7 to 9 s. A level outside 0..2 gives 0, and the
// computer then drifts away from the ball from the start of the rally.
float drawAiExtTime(int aiLevel) {
    switch (aiLevel) {
        case 0:
            return static_cast<float>(Utility::randomInt(700, 900)) / 100;
        case 1:
            return static_cast<float>(Utility::randomInt(1200, 1400)) / 100;
        case 2:
            return static_cast<float>(Utility::randomInt(1600, 1800)) / 100;
        default:
            return 0;
    }
}

}  // namespace

HockeyContainer* HockeyContainer::create(bool isTop, HockeyGame* game) {
    return eng::createInited(new HockeyContainer(isTop, game));
}

HockeyContainer::HockeyContainer(bool top, HockeyGame* owner) : SideContainer(top), game(owner) {
    // The hum of space sounds once for both sides.
    if (top) Utility::playSFX(kSpaceSound);
    const float s = Utility::getPhoneXScale();
    board = CSNode::create(kBoardFile, "", true);
    // Scaling about the board's origin would shift its mid-height; this offset puts it back. With
    // a height of 2048 and s = 0.9, the point at 1024 lands at 102.4 + 921.6 = 1024.
    board->setPosition(viewSize.width / 2, viewSize.height / 2 * (1 - s));
    board->setScale(s);
    addChild(board);

    saucer = boardChild(kSaucerTag);
    holder = dynamic_cast<eng::Sprite*>(boardChild(kHolderTag));
    if (!saucer || !holder) {
        eng::log("hockey: %s lacks the saucer (%d) or the holder (%d)", kBoardFile, kSaucerTag,
                 kHolderTag);
        if (!saucer) {
            saucer = eng::Node::create();
            board->addChild(saucer);
        }
        if (!holder) {
            holder = eng::Sprite::createWithSpriteFrameName(kHoldFrame);
            board->addChild(holder);
        }
    }
    // Grey marks a handle that cannot be used yet; onReadyOver() turns it white.
    holder->setColor(kIdleGrey);
    buildSaucer();

    collideEffect = CSNode::create(kCollideFile, "", false);
    // Parked out of sight and paused until showCollideAt() places it and resumes its animation.
    collideEffect->setPositionX(kOffScreen);
    addChild(collideEffect);
    collideEffect->pauseAnim();

    starParticle = Global::GetInstance()->genParticle_star();
    starParticle->setScale(kParticleScale);
    addChild(starParticle, kParticleZOrder);
    refreshAiExtTime();
}

// Returns null for a board without a root or without that tag, so callers must check the result.
eng::Node* HockeyContainer::boardChild(int tag) const {
    eng::Node* root = board->getRootNode();
    return root ? root->getChildByTag(tag) : nullptr;
}

// The glass dome behind the cat, the cat, and the saucer's rim in front of its paws.
void HockeyContainer::buildSaucer() {
    eng::Sprite* dome = eng::Sprite::createWithSpriteFrameName(kDomeFrame);
    dome->setAnchorPoint({0.5f, 0.5f});
    dome->setPositionY(114);
    dome->setScale(2);
    saucer->addChild(dome, -1);
    role = Global::GetInstance()->getARole(isTop);
    if (role) {
        role->setScale(kRoleScale);
        role->setPositionY(-2);
        saucer->addChild(role, 0);
    }
    eng::Sprite* rim = eng::Sprite::createWithSpriteFrameName(kSaucerFrame);
    rim->setAnchorPoint({0.5f, 0.2f});
    rim->setScale(2);
    saucer->addChild(rim, 1);
}

// The saucer swoops in from below the player's edge on a wide curve.
void HockeyContainer::startAnim() {
    startDelay = kEntranceSeconds;
    // Read this before the next line moves the saucer, since it is where the curve has to end.
    const eng::Vec2 place = saucer->getPosition();
    saucer->setPositionY(-200);
    // The start keeps the saucer's x at y = -200, and both control points lie 500 to the left,
    // which bends the path out and back. It runs for 2.7 s, ending 0.3 s before the entrance time
    // is up.
    const eng::BezierPath path{{place.x - 500, -100}, {place.x - 500, 200}, place};
    saucer->runAction(
        eng::Sequence::create({eng::BezierTo::create(kEntranceSeconds - 0.3f, path),
                               eng::CallFunc::create([this] { onRoleInPosition(); })}));
    SideContainer::startAnim();
}

void HockeyContainer::onAnimOver() {
    SideContainer::onAnimOver();
}

void HockeyContainer::onReadyOver() {
    SideContainer::onReadyOver();
    holder->setColor(eng::Color3B::white());
}

void HockeyContainer::onRoleInPosition() {
    roleScaleAnim();
    showCollideAt(saucer->getParent()->convertToWorldSpace(saucer->getPosition()));
}

void HockeyContainer::moveHoldAndRole(const eng::Vec2& delta) {
    // The clamp discards movement beyond the reach instead of saving it up: from 280 a step of 50
    // stops at 300, and a step of -10 then gives 290 at once.
    const float x = std::clamp(holder->getPositionX() + delta.x, -kHolderReach, kHolderReach);
    holder->setPositionX(x);
    saucer->setPositionX(x);
}

eng::Vec2 HockeyContainer::getRoleCollideWorldPos() const {
    // The rise is added before the conversion, so on the turned top side it points down the
    // screen, towards the field. Ball hits, the computer's steering and the bot all use this
    // point.
    return saucer->getParent()->convertToWorldSpace(saucer->getPosition() +
                                                    eng::Vec2{0, kHitCentreRise});
}

void HockeyContainer::roleScaleAnim() {
    // A hit can come while the last bounce is still running, so the scale is put back before the
    // new one starts.
    saucer->setScale(1);
    saucer->runAction(eng::Sequence::create(
        {eng::ScaleTo::create(kBounceSeconds, 1.2f), eng::ScaleTo::create(kBounceSeconds, 1)}));
}

void HockeyContainer::showCollideAt(const eng::Vec2& worldPoint) {
    collideEffect->setPosition(convertToNodeSpace(worldPoint));
    collideEffect->play("short", false);
    collideEffect->resumeAnim();
}

void HockeyContainer::showParticleAt(const eng::Vec2& worldPoint) {
    starParticle->resetSystem();
    starParticle->setPosition(convertToNodeSpace(worldPoint));
    Utility::playSFX(kStarSound);
}

void HockeyContainer::showScoreLight() {
    eng::Node* flash = boardChild(kGoalFlashTag);
    // The flash is only decoration: without the node or its timeline nothing plays and the goal
    // still counts.
    eng::Timeline* timeline = flash ? eng::Timeline::findOn(flash, kGoalFlashTag) : nullptr;
    if (timeline) timeline->playAll(false);
}

void HockeyContainer::addScore() {
    // The score does not change until onIncrease(), so the old score picks the next lamp: at 2
    // points the mark is the child tagged 202 and the third light comes on.
    const int before = getScore();
    eng::Node* lights = boardChild(kLightsTag);
    eng::Node* place = lights ? lights->getChildByTag(kLightsTag + before) : nullptr;
    if (place) {
        eng::Sprite* light = eng::Sprite::createWithSpriteFrameName(kLightFrame);
        light->setScale(2);
        light->setPosition(place->getPosition());
        lights->addChild(light);
        // The mark's position is in the frame of the lights node, while showParticleAt() expects
        // window points.
        showParticleAt(lights->convertToWorldSpace(place->getPosition()));
    } else {
        eng::log("hockey: %s has no place for light %d", kBoardFile, before + 1);
    }
    // The point counts even on a board without its lights, or the match would never go on.
    runAction(eng::Sequence::create(
        {eng::DelayTime::create(kScoreDelay), eng::CallFunc::create([this] { onIncrease(); })}));
    Utility::playSFX(kScoreSound);
}

void HockeyContainer::onIncrease() {
    // The point must be in before startRound(), which looks at the scores to decide between
    // another serve and the end of the match.
    changeScore(1);
    game->startRound();
}

void HockeyContainer::refreshAiExtTime() {
    aiExtTime = drawAiExtTime(Global::GetInstance()->aiLevel);
}

void HockeyContainer::showHolderPressed(bool pressed) {
    holder->setSpriteFrame(pressed ? kHoldHighlightFrame : kHoldFrame);
}
