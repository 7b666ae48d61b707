/*
 * Runs one half of a wire match: the segway's ride, the bombs falling on it, the score and the
 * computer's dodging. WireGame moves turretNode and calls launch to free a bomb, and its touches
 * call changeDirection. A bomb is in play exactly while it is visible, and the segway's tag tells
 * whether the rider is still up. A hit changes that tag at once, but boardOver, which WireGame
 * waits for, is set later by the crash's callback.
 */
#include "games/wire/WireContainer.h"

#include <algorithm>
#include <cmath>

#include "Controls/CSNode.h"
#include "core/Global.h"
#include "engine/actions/Actions.h"
#include "engine/anim/Timeline.h"
#include "engine/base/Log.h"
#include "engine/render/LabelAtlas.h"
#include "games/wire/WireGame.h"
#include "match/ComputerThreshold.h"
#include "match/Explosion.h"
#include "match/LostFling.h"
#include "persistence/Utility.h"

namespace {

constexpr const char* kBoardFile = "wire_bg.csb";
constexpr const char* kSegwayFile = "wire_segway.csb";
constexpr const char* kBombFile = "wire_bomb.csb";
constexpr const char* kWindSound = "wire.mp3";
// The computer can't be hit until its score passes a number from its level's range.
constexpr ComputerThreshold::Table kSafeUntil{{{3, 5}, {20, 25}, {60, 70}}};

}  // namespace

WireContainer* WireContainer::create(bool isTop, WireGame* game) {
    return eng::createInited(new WireContainer(isTop, game));
}

WireContainer::WireContainer(bool top, WireGame* owner)
    : SideContainer(top), game(owner), movingRight(!top) {
    // The wind over the wire sounds once for both sides.
    if (top) Utility::playSFX(kWindSound);
    board = CSNode::create(kBoardFile, "", true);
    board->setPositionX(viewSize.width / 2);
    addChild(board);
    turretNode = boardChild(kTurretTag);
    bombHolder = boardChild(kBombHolderTag);
    buildSegway();
    boardRotAnim(0);
    // The bombs are made once and reused: launch takes an invisible one, and a hit or the end of
    // its fall hides it again. This count therefore caps how many fall at a time.
    for (int i = 0; i < kBombCount; ++i) {
        CSNode* bomb = CSNode::create(kBombFile, "", true);
        bomb->setVisible(false);
        bombHolder->addChild(bomb);
    }
    scoreLabel = Global::genFont_score120("0");
    scoreLabel->setAnchorPoint({0.5f, 0.5f});
    scoreLabel->setPosition(viewSize.width - 140, 120);
    addChild(scoreLabel, kScoreZOrder);
    refreshAIThres();
}

// A backdrop without the turret's image or the bomb holder still plays: empty nodes stand in.
eng::Node* WireContainer::boardChild(int tag) {
    eng::Node* root = board->getRootNode();
    eng::Node* child = root ? root->getChildByTag(tag) : nullptr;
    if (child) return child;
    eng::log("wire: %s has no child tagged %d", kBoardFile, tag);
    child = eng::Node::create();
    board->addChild(child, 0, tag);
    return child;
}

void WireContainer::buildSegway() {
    segway = CSNode::create(kSegwayFile, "", true);
    segway->setPosition(viewSize.width / 2, kSegwayY);
    segway->setTag(kOnWire);
    addChild(segway);
    eng::Node* rider = segway->getRootNode()->getChildByTag(kRiderTag);
    // The cat's place carries the same tag as the rider group around it, so the search goes down
    // two levels.
    eng::Node* place = rider ? rider->getChildByTag(kRiderTag) : nullptr;
    if (!place) {
        eng::log("wire: %s has no place for the cat (tags %d/%d)", kSegwayFile, kRiderTag,
                 kRiderTag);
        place = segway;
    }
    role = Global::GetInstance()->getARole(isTop);
    if (role) {
        role->setScale(kRoleScale);
        place->addChild(role);
    }
}

void WireContainer::startAnim() {
    startDelay = kOpeningDelay;
    SideContainer::startAnim();
}

void WireContainer::onAnimOver() {
    SideContainer::onAnimOver();
    if (eng::Timeline* turret = eng::Timeline::findOn(turretNode, kTurretTag))
        turret->play("enter", false);
}

void WireContainer::onReadyOver() {
    SideContainer::onReadyOver();
}

// The rider leans into the turn and straightens up.
void WireContainer::boardRotAnim(float delay) {
    // Both turns are relative and cancel out, so a lean begun while another still runs leaves the
    // rider level once both are done.
    eng::Node* rider = segway->getRootNode()->getChildByTag(kRiderTag);
    if (!rider) return;
    const float d = movingRight ? kTiltDegrees : -kTiltDegrees;
    rider->runAction(eng::Sequence::create({eng::DelayTime::create(delay),
                                            eng::RotateBy::create(kTiltSeconds, d),
                                            eng::RotateBy::create(kTiltSeconds, -d)}));
}

// Flips only the heading; the speed keeps its sign until rideSegway swings it over. A tap at full
// speed takes 14 / 26, about 0.54 s, to reach full speed the other way.
void WireContainer::changeDirection() {
    movingRight = !movingRight;
    boardRotAnim(0.08f);
}

void WireContainer::launch(int spin) {
    if (boardOver) return;
    // Takes the first free bomb. The tag carries the spin to dropBombs, which multiplies by it, so
    // a spin of 0 falls without turning.
    for (eng::Node* bomb : bombHolder->getChildren()) {
        if (bomb->isVisible()) continue;
        bomb->setVisible(true);
        bomb->setRotation(0);
        bomb->setTag(spin);
        bomb->setPosition(turretNode->getPosition() + eng::Vec2{0, -kBombDrop});
        if (eng::Timeline* turret = eng::Timeline::findOn(turretNode, kTurretTag))
            turret->play("launch", false);
        return;
    }
    eng::log("wire: every bomb of the holder is falling; this drop is left out");
}

void WireContainer::refreshAIThres() {
    aiThreshold = ComputerThreshold::draw(kSafeUntil, Global::GetInstance()->aiLevel, aiThreshold);
}

void WireContainer::onBoardOver() {
    boardOver = true;
}

bool WireContainer::isOnWire() const {
    return segway->getTag() == kOnWire;
}

eng::Rect WireContainer::getHitBox() const {
    const eng::Vec2 at = segway->getPosition();
    // Bombs are measured from the middle of the view and the segway from its left edge, hence the
    // half width taken off. A segway at the middle, at y 198, gives a box from -70 to 70 across
    // and from 182 to 462 up.
    const eng::Vec2 origin{at.x - kHitHalfWidth - viewSize.width / 2, at.y - kHitBelow};
    if (isAI && !spareFlag) return {origin, {0, 0}};
    return {origin, {2 * kHitHalfWidth, kHitHeight}};
}

// Steering comes before riding so that a dodge counts in the same frame, and the bombs fall before
// the hit test so that it sees their new places. Once the rider is knocked off, bombs already in
// the air still fall until they are hidden, but score nothing.
void WireContainer::update(float dt) {
    SideContainer::update(dt);
    if (!isReady) return;
    if (isAI) steerComputer();
    if (isOnWire()) rideSegway(dt);
    dropBombs(dt);
    if (isOnWire()) hitIfBombInBox();
}

// Perfect while its score is at or below its threshold: it turns round for the first bomb
// about to come down just ahead of it, at once.
void WireContainer::steerComputer() {
    // The same flag opens the box in getHitBox, so dodging stops and hits start together. With a
    // threshold of 20 the computer is still perfect at 20 points and open to hits at 21.
    spareFlag = aiThreshold < Global::GetInstance()->topScore;
    if (spareFlag) return;
    const eng::Vec2 at = segway->getPosition();
    for (const eng::Node* bomb : bombHolder->getChildren()) {
        if (!bomb->isVisible()) continue;
        const float rise = bomb->getPositionY() - (at.y + kDodgeRise);
        const float ahead = bomb->getPositionX() - (at.x - viewSize.width / 2);
        const bool inFront = movingRight ? (ahead > 0 && ahead < kDodgeAhead)
                                         : (ahead > -kDodgeAhead && ahead < 0);
        if (rise > kDodgeBelow && rise < kDodgeAbove && inFront) {
            changeDirection();
            // Unlike a tap, this turn mirrors the speed too: 7 to the right becomes 7 to the left
            // without slowing down first.
            segwaySpeed = -segwaySpeed;
            return;
        }
    }
}

// Per frame, like the turret: the speed swings over gradually after a turn, and the segway
// turns round by itself at the ends of its track.
void WireContainer::rideSegway(float dt) {
    // The pull is scaled by dt, but the speed is added to x whole once a frame, so the ground
    // covered depends on the frame rate. WireBot::framesClear repeats these steps at 60 frames a
    // second and has to change along with them.
    segwaySpeed += (movingRight ? kSegwayPull : -kSegwayPull) * dt;
    segwaySpeed = std::clamp(segwaySpeed, -kSegwayTopSpeed, kSegwayTopSpeed);
    if (eng::Node* wheel = segway->getRootNode()->getChildByTag(kWheelTag))
        wheel->setRotation(wheel->getRotation() + segwaySpeed);
    const float x = segway->getPositionX() + segwaySpeed;
    segway->setPositionX(x);
    const float middle = viewSize.width / 2;
    // Testing the heading as well as the place prevents a second turn while the segway is still
    // beyond the end, where it coasts on until the pull has used up its speed.
    if ((movingRight && x > middle + kTrackReach) || (!movingRight && x < middle - kTrackReach)) {
        movingRight = !movingRight;
        boardRotAnim(0.08f);
    }
}

// A bomb that falls past a rider still on the wire is a point for this side.
void WireContainer::dropBombs(float dt) {
    for (eng::Node* bomb : bombHolder->getChildren()) {
        if (!bomb->isVisible()) continue;
        bomb->setRotation(bomb->getRotation() + kBombSpinRate * static_cast<float>(bomb->getTag()) * dt);
        bomb->setPositionY(bomb->getPositionY() - kBombFallSpeed * dt);
        if (bomb->getPositionY() >= kBombGoneY) continue;
        bomb->setVisible(false);
        if (isOnWire()) scoreLabel->setString(std::to_string(changeScore(1)));
    }
}

void WireContainer::hitIfBombInBox() {
    const eng::Rect box = getHitBox();
    if (box.size.width <= 0) return;
    for (eng::Node* bomb : bombHolder->getChildren()) {
        if (!bomb->isVisible() || !box.contains(bomb->getPosition())) continue;
        bomb->setVisible(false);
        // Changed before the crash starts, so from here on no bomb scores or hits on this side,
        // even while the rider is still falling.
        segway->setTag(kKnockedOff);
        const eng::Vec2 at = bomb->getPosition() + eng::Vec2{viewSize.width / 2, 0};
        addExplosion(this, at, {.size = ExplosionSize::Big, .loop = true, .removeAtEnd = true});
        CSNode* lost = crashOff(segway, role,
                                {.by = kFallBy, .onLanded = [this] { onBoardOver(); },
                                 .removeAtEnd = false});
        if (lost) role = lost;
        return;
    }
}
