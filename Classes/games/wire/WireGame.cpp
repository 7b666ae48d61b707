/*
 * Drives a wire match: it slides the turret, decides when a bomb drops on both halves, turns
 * finger lifts into turns of the segway and ends the round. The two WireContainers do the riding,
 * falling and scoring in their own updates; this class reaches them through turretNode, launch and
 * changeDirection, and reads back isReady, isAI and boardOver. Nothing moves or drops here until
 * startPlayWhenReady has set roundState to kPlaying.
 */
#include "games/wire/WireGame.h"

#include <algorithm>
#include <cmath>

#include "core/Global.h"
#include "engine/director/Director.h"
#include "engine/input/Touch.h"
#include "engine/render/Sprite.h"
#include "games/wire/WireBot.h"
#include "games/wire/WireContainer.h"
#include "match/HalfTouches.h"
#include "persistence/Utility.h"

namespace {

constexpr BaseGame::ZoomIn kZoom{.from = 1.5f, .wait = 0.3f, .seconds = 3};
constexpr const char* kTurretFrame = "wire_turret_body.png";
constexpr const char* kDropSound = "wireturret.mp3";

}  // namespace

const GameRecord& WireGame::record() {
    static const GameRecord wire{.name = "wire",
                                 .macro = kMacro,
                                 .storeId = kStoreId,
                                 .scene = &scene,
                                 .attachBot = &attachBotAs<WireGame, WireBot>,
                                 .controls = &controls};
    return wire;
}

// Any button turns the segway round, as a tap anywhere on one's half does.
ControlTable WireGame::controls(const BaseGame&) {
    const float w = eng::Director::getInstance()->getWinSize().width;
    return tapOnOwnHalf(
        {PlayerButton::Press, PlayerButton::Alt, PlayerButton::Left, PlayerButton::Right},
        {w / 2, 400});
}

eng::Scene* WireGame::scene() {
    return sceneOf<WireGame>();
}

WireGame* WireGame::create() {
    return eng::createInited(new WireGame());
}

WireGame::WireGame() {
    listenForTouches(
        {.began = [this](const std::vector<eng::Touch*>& t) { touchesBegan(t); },
         .ended = [this](const std::vector<eng::Touch*>& t) { touchesEnded(t); },
         .cancelled = [this](const std::vector<eng::Touch*>& t) { touchesCancelled(t); }});
    addSides(bottomSide, topSide, this);
    const eng::Size window = eng::Director::getInstance()->getWinSize();
    turretBody = eng::Sprite::createWithSpriteFrameName(kTurretFrame);
    if (!turretBody) turretBody = eng::Sprite::create();
    turretBody->setPosition(window.width / 2, window.height / 2);
    addChild(turretBody, kTurretZOrder);
}

bool WireGame::init() {
    if (!BaseGame::init()) return false;
    addMenuPause(2);
    startOpenings();
    // The zoom is over after 0.3 + 3 = 3.3 s, just inside the sides' opening delay of 3.5 s.
    zoomIn(kZoom);
    return true;
}

// The turret moves before the drop is decided, because launch places the bomb by the turretNode
// that moveTurret has just set.
void WireGame::update(float dt) {
    BaseGame::update(dt);
    startPlayWhenReady();
    if (roundState != kPlaying) return;
    moveTurret(dt);
    dropBombs(dt);
    endIfRidersDown();
}

// It swings over gradually when it turns, and both halves show it above the same point.
void WireGame::moveTurret(float dt) {
    turretSpeed += (turretRight ? kTurretPull : -kTurretPull) * dt;
    turretSpeed = std::clamp(turretSpeed, -kTurretTopSpeed, kTurretTopSpeed);
    turretBody->setPositionX(turretBody->getPositionX() + turretSpeed);
    // Counts the path travelled, not the displacement, so a turret swinging back and forth still
    // builds up distance towards the next drop.
    dropDistance += std::abs(turretSpeed);
    const eng::Vec2 inWindow =
        turretBody->getParent()->convertToWorldSpace(turretBody->getPosition());
    for (WireContainer* side : {bottomSide, topSide}) {
        if (!side->turretNode) continue;
        eng::Node* parent = side->turretNode->getParent();
        side->turretNode->setPositionX(parent->convertToNodeSpace(inWindow).x);
    }
    const float middle = eng::Director::getInstance()->getWinSize().width / 2;
    const float x = turretBody->getPositionX();
    if ((turretRight && x > middle + kTurretReach) || (!turretRight && x < middle - kTurretReach))
        turretRight = !turretRight;
}

bool WireGame::rollDrop(float distance) {
    // At a distance of 420 the limit is 220, so the rolls 0 to 219 drop a bomb, about 22% in a
    // frame. Past 1980 every roll does.
    return static_cast<float>(Utility::randomInt(0, 1000)) < distance * 0.5f + 10;
}

// Ever more often: each drop shortens the least distance and time to the next.
void WireGame::dropBombs(float dt) {
    dropTimer += dt;
    // Both least values must be passed before the roll. At top speed and 60 frames a second, 0.7 s
    // covers 420 points, so early on the time is usually the later of the two.
    if (dropTimer <= minDropTime || dropDistance <= static_cast<float>(minDropDistance)) return;
    if (!rollDrop(dropDistance)) return;
    Utility::playSFX(kDropSound);
    topSide->launch(0);
    bottomSide->launch(0);
    dropDistance = 0;
    dropTimer = 0;
    minDropDistance = std::max(minDropDistance - 1, kLeastDropDistance);
    minDropTime -= kDropTimeStep;
}

void WireGame::endIfRidersDown() {
    // A computer on top needn't fall, but between two players the first one down waits while the
    // other goes on scoring. Setting kOver keeps update from calling gameSet again.
    if (!bottomSide->boardOver || !(topSide->boardOver || topSide->isAI)) return;
    gameSet(0);
    roundState = kOver;
}

void WireGame::touchesBegan(const std::vector<eng::Touch*>& touches) {
    if (!bottomSide->isReady) return;
    halfTouches::hold(touches, topTouch, bottomTouch, [](bool) {});
}

// A tap turns the segway round as the finger lifts.
void WireGame::touchesEnded(const std::vector<eng::Touch*>& touches) {
    if (!bottomSide->isReady) return;
    for (const eng::Touch* touch : touches) {
        // The finger is matched by its id, not by where it lifts, so one that slid across the
        // middle still turns the half it began on. An empty optional equals no id.
        if (bottomTouch == touch->getId()) {
            bottomSide->changeDirection();
            bottomTouch.reset();
        }
        if (topTouch == touch->getId()) {
            if (!topSide->isAI) topSide->changeDirection();
            topTouch.reset();
        }
    }
}

// Lets go of the fingers without turning. Were this handler left out, listenForTouches would send
// cancelled touches to touchesEnded, and each would count as a tap.
void WireGame::touchesCancelled(const std::vector<eng::Touch*>& touches) {
    if (!bottomSide->isReady) return;
    for (const eng::Touch* touch : touches) {
        if (bottomTouch == touch->getId()) bottomTouch.reset();
        if (topTouch == touch->getId()) topTouch.reset();
    }
}
