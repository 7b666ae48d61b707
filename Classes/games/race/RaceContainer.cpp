/*
 * Runs one side's road: scenery, board, cars, score and crash. The constructor builds the nodes
 * and a pool of hidden cars; the car stream then comes in through addCar, moveCar and eraseCarAt,
 * whose indexes must match the game's list. Each update moves the board towards its target lane,
 * then scores or crashes against activeCars, then lets the computer steer. A crash passes through
 * two states: crashed, while speedFactor runs down and the board is flung off, and boardOver, once
 * it has landed and the cars no longer move.
 */
#include "games/race/RaceContainer.h"

#include <algorithm>
#include <cmath>

#include "Controls/CSNode.h"
#include "core/Global.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Layer.h"
#include "games/race/RaceGame.h"
#include "match/ComputerThreshold.h"
#include "match/LostFling.h"
#include "persistence/Utility.h"

namespace {

constexpr const char* kBoardFile = "race_board.csb";
// The road (race_road, from the player's edge) is 530 deep; the country and the grass behind
// it start a little under its far edge, so that their own edges never show.
constexpr float kFarEdgeY = 520;
constexpr const char* kSignFile = "race_bg_sign.csb";
constexpr const char* kCarFileFormat = "race_car_%d.csb";
constexpr const char* kCollideFile = "ingame/ingame_collide_effect.csb";
constexpr const char* kBoardSound = "board.mp3";
constexpr const char* kDriftSound = "drift.mp3";
constexpr const char* kHitSound = "hit.mp3";
constexpr float kOffScreen = -9999;
constexpr float kBoardStartX = -212;
constexpr float kBoardInDelay = 1;
constexpr float kBoardInSeconds = 1.5f;
constexpr eng::Vec2 kBubbleOffset{20, 220};
constexpr float kBubbleScale = 2.8f;
constexpr float kSignY = 520;
constexpr float kCarLaneSplit = RaceGame::kFarLaneY - 32;  // below this y a car is near
constexpr eng::Vec2 kCrashFlingBy{-600, -800};
// The computer keeps dodging until its score reaches a number from its level's range.
constexpr ComputerThreshold::Table kDodgeUntil{{{5, 8}, {20, 30}, {70, 100}}};

}  // namespace

RaceContainer* RaceContainer::create(bool isTop, RaceGame* game) {
    return eng::createInited(new RaceContainer(isTop, game));
}

RaceContainer::RaceContainer(bool top, RaceGame* owner)
    : SideContainer(top),
      game(owner),
      boardHome(viewSize.width * kBoardHomeShare, RaceGame::kFarLaneY),
      nearLaneY(RaceGame::kNearLaneY) {
    // The rumble of the boards sounds once for both sides.
    if (top) Utility::playSFX(kBoardSound);
    buildScenery();
    buildBoard();
    // Comes after buildBoard, because the bubble is added to the board and placed by the cat.
    if (!isAI) showRoleBubble();
    buildCarPool();
    collideEffect = CSNode::create(kCollideFile, "short", false);
    // The effect waits off screen and paused until crash moves it to the board and starts it.
    collideEffect->setPositionX(kOffScreen);
    addChild(collideEffect, kCollideZOrder);
    collideEffect->pauseAnim();
    refreshAIThres();
}

void RaceContainer::buildScenery() {
    // Both start at the road's far edge: lower down they would be hidden.
    addParallelBg("race_bg_landscape", 240, {1536, kFarEdgeY}, 3, {0, 0}, false);
    addParallelBg("race_bg_grass", 480, {1536, kFarEdgeY}, 3, {0, 0}, false);
    scoreLabel = Global::genFont_score120("0");
    scoreLabel->setAnchorPoint({0.5f, 0.5f});
    scoreLabel->setPosition(viewSize.width - 140, 120);
    addChild(scoreLabel, kScoreZOrder);
    sign = CSNode::create(kSignFile, "", true);
    sign->setPosition(1.5f * viewSize.width, kSignY);
    addChild(sign, kSignZOrder);
    addParallelBg("race_road", 480, {1536, 0}, 3, {0, 0}, false);
    addParallelBg("race_rail", 480, {1536, 0}, 3, {0, 0}, true);
}

// The board slides in from behind the left edge with the cat on it.
void RaceContainer::buildBoard() {
    board = CSNode::create(kBoardFile, "", true);
    board->setPosition(boardHome);
    addChild(board, kBoardZOrder);
    eng::Node* rider = board->getRootNode()->getChildByTag(kBoardPlaceTag);
    eng::Node* parent = rider ? rider->getChildByTag(kBoardPlaceTag) : nullptr;
    eng::Node* place = parent ? parent->getChildByTag(kBoardPlaceTag) : nullptr;
    // If a link of the tag chain is missing, the cat goes straight onto the board at its origin,
    // so a changed board file still gives a rider.
    if (!place) {
        eng::log("race: %s has no place for the cat (tags %d/%d/%d)", kBoardFile, kBoardPlaceTag,
                 kBoardPlaceTag, kBoardPlaceTag);
        parent = board;
    }
    role = Global::GetInstance()->genPlayer(isTop, "race", "", true);
    if (role) {
        role->setPosition(place ? place->getPosition() : eng::Vec2{});
        role->setScale(kRoleScale);
        parent->addChild(role);
    }
    board->setScale(kBoardScale);
    // Only x moves off screen; y is already the far lane's. The slide ends 2.5 seconds in, and as
    // changeLane does nothing before isReady, glideAndTilt keeps aiming at that same y meanwhile.
    board->setPositionX(kBoardStartX);
    board->runAction(eng::Sequence::create(
        {eng::DelayTime::create(kBoardInDelay),
         eng::EaseSineOut::create(eng::MoveTo::create(kBoardInSeconds, boardHome))}));
}

// "Tap to switch lanes", in the player's language, pops up over the cat and fades.
void RaceContainer::showRoleBubble() {
    eng::Sprite* bubble =
        eng::Sprite::createWithSpriteFrameName(Utility::genLanSpec("race_rolebubble", "png"));
    if (!bubble) return;
    bubble->setAnchorPoint({0, 0});
    bubble->setPosition((role ? role->getPosition() : eng::Vec2{}) + kBubbleOffset);
    bubble->setScale(0);
    board->addChild(bubble);
    // The bubble lives 5.2 seconds in all (0.9 + 1.2 + 2.6 + 0.5) and then removes itself from the
    // board.
    bubble->runAction(eng::Sequence::create(
        {eng::DelayTime::create(0.9f),
         eng::EaseBounceOut::create(eng::ScaleTo::create(1.2f, kBubbleScale)),
         eng::DelayTime::create(2.6f), eng::FadeOut::create(0.5f), eng::RemoveSelf::create()}));
}

void RaceContainer::buildCarPool() {
    // The tag keeps the kind for addCar to search by, and being invisible is what marks a car as
    // free. Cars are hidden and used again, not destroyed, so code that hides or shows one also
    // changes the pool.
    for (int kind = 1; kind <= RaceGame::kCarKinds; ++kind) {
        char file[32];
        std::snprintf(file, sizeof file, kCarFileFormat, kind);
        for (int i = 0; i < kPoolPerKind; ++i) {
            CSNode* car = CSNode::create(file, "", true);
            car->setFlippedX(true);
            car->setTag(kind);
            car->setVisible(false);
            addChild(car, kFarCarZOrder);
            carPool.push_back(car);
        }
    }
}

void RaceContainer::startAnim() {
    // Set before the base call, so that the delay is in place when the opening starts.
    startDelay = kOpeningDelay;
    SideContainer::startAnim();
}

void RaceContainer::onAnimOver() {
    SideContainer::onAnimOver();
}

void RaceContainer::onReadyOver() {
    SideContainer::onReadyOver();
}

void RaceContainer::changeLane() {
    if (!isReady) return;
    // Only the target changes here; the board follows in glideAndTilt over the next frames, so a
    // second tap in the middle of a glide turns it back.
    inNearLane = !inNearLane;
    Utility::playSFX(kDriftSound);
}

float RaceContainer::targetLaneY() const {
    return inNearLane ? nearLaneY : boardHome.y;
}

eng::Vec2 RaceContainer::getBoardPosition() const {
    return crashed ? crashedAt_ : board->getPosition();
}

// Every car of the stream gets an entry, so the list stays aligned with the game's; a side
// whose board is over shows none.
void RaceContainer::addCar(const eng::Vec2& position, int kind) {
    CSNode* car = nullptr;
    if (!boardOver) {
        auto free = [](const CSNode* c) { return !c->isVisible(); };
        auto same = std::find_if(carPool.begin(), carPool.end(),
                                 [&](const CSNode* c) { return free(c) && c->getTag() == kind; });
        // With no free car of the wanted kind, any free one stands in: a fifth car of kind 2 on
        // the road at once is drawn as another kind.
        if (same == carPool.end()) same = std::find_if(carPool.begin(), carPool.end(), free);
        if (same != carPool.end()) {
            car = *same;
        } else {
            eng::log("race: every car of the pool is on the road; one car is left out");
        }
    }
    if (car) {
        car->setVisible(true);
        // A car from the pool may still carry kScoredName from its last trip; without this it
        // would pass without scoring.
        car->setName("");
        car->setPosition(position);
        car->setLocalZOrder(position.y < kCarLaneSplit ? kNearCarZOrder : kFarCarZOrder);
    }
    activeCars.push_back(car);
}

void RaceContainer::moveCar(size_t index, float dx) {
    if (boardOver || index >= activeCars.size() || !activeCars[index]) return;
    CSNode* car = activeCars[index];
    // The side's own speed scales the shared step: at speedFactor 0.5 a dx of 10 moves the car 5
    // points.
    car->setPositionX(car->getPositionX() - dx * speedFactor);
}

// After a crash the cars stay where they have come to a stop; only the entry goes, which keeps
// the list aligned with the stream.
void RaceContainer::eraseCarAt(size_t index) {
    if (index >= activeCars.size()) return;
    if (!crashed && activeCars[index]) activeCars[index]->setVisible(false);
    // Later entries move down by one, so an index taken before this call is off by one for them.
    activeCars.erase(activeCars.begin() + static_cast<std::ptrdiff_t>(index));
}

void RaceContainer::onBoardOver() {
    // From here addCar stores null entries, moveCar does nothing and the computer no longer
    // steers.
    boardOver = true;
}

void RaceContainer::refreshAIThres() {
    aiThreshold = ComputerThreshold::draw(kDodgeUntil, Global::GetInstance()->aiLevel, aiThreshold);
}

void RaceContainer::update(float dt) {
    // The drop is per frame, not per second: from 1 the side stops after about 25 frames. It is
    // taken first, so that everything below slows by the same factor.
    if (crashed) speedFactor = std::max(speedFactor - kSpeedDropPerFrame, 0.f);
    const float sideDt = dt * speedFactor;
    SideContainer::update(sideDt);
    moveSign(sideDt);
    if (!crashed) {
        // The board moves before the check, so a hit is judged at the place it has just reached.
        glideAndTilt(sideDt);
        scoreOrCrash();
    }
    if (isReady && !boardOver && isAI && !crashed) steerComputer();
}

void RaceContainer::moveSign(float dt) {
    if (!sign) return;
    sign->setPositionX(sign->getPositionX() - kSignSpeed * dt);
    // At a width of 960 the sign runs from 1440 to -2880, about 9 seconds at full speed. The
    // pointer is cleared with the node, and the test at the top then skips it for good.
    if (sign->getPositionX() < -3 * viewSize.width) {
        sign->removeFromParent();
        sign = nullptr;
    }
}

// The board glides towards its lane and leans into the move, most halfway between the lanes.
void RaceContainer::glideAndTilt(float dt) {
    const float y = board->getPositionY();
    // Each frame covers a share of the distance left: at 60 frames a second a sixth, so 120 points
    // away means a step of 20, then smaller ones.
    board->setPositionY(y + (targetLaneY() - y) * kGlideRate * dt);
    const float d = y - kLaneMiddleY;
    // In the middle (y 296) the lean is 10 degrees, 65 points from it 5, and at 130, in a lane, 0.
    // Its sign comes from the target lane, so the board tilts the way it is heading.
    const float lean = kMostTilt * (1 - std::abs(d) / kTiltSpan);
    const float e = inNearLane ? lean : -lean;
    const float rotation = board->getRotation();
    board->setRotation(rotation + (e - rotation) * kGlideRate * dt);
}

void RaceContainer::scoreOrCrash() {
    const eng::Vec2 at = board->getPosition();
    for (CSNode* car : activeCars) {
        if (!car) continue;
        // The name is the car's "already counted" mark; without it a passed car would add a point
        // every frame.
        if (car->getName().empty() && at.x > car->getPositionX()) {
            scoreLabel->setString(std::to_string(changeScore(1)));
            car->setName(kScoredName);
        }
        // Both distances must be short: a car 250 away in x hits at 30 apart in y, but not at 50.
        // The distance has no sign, so a car just passed can still be hit by moving into its lane.
        if (std::abs(car->getPositionX() - at.x) < kCrashReachX &&
            std::abs(car->getPositionY() - at.y) < kCrashReachY) {
            crash();
            return;
        }
    }
}

void RaceContainer::crash() {
    Utility::playSFX(kHitSound);
    const eng::Size window = viewSize;
    eng::LayerColor* shade = eng::LayerColor::create({0, 0, 0, 0}, 3 * window.width, window.height);
    shade->setPosition(-1.5f * window.width, -0.5f * window.height);
    addChild(shade, kShadeTag, kShadeTag);
    shade->runAction(eng::FadeTo::create(0.6f, static_cast<uint8_t>(kShadeOpacity)));
    // Saved before crashOff flings the board away, since getBoardPosition and the effect need the
    // place of the hit.
    crashedAt_ = board->getPosition();
    collideEffect->setPosition(crashedAt_ + eng::Vec2{64, 80});
    collideEffect->play("short", false);
    // Undoes the pause set in the constructor.
    collideEffect->resumeAnim();
    CSNode* lost = crashOff(board.get(), role,
                            {.by = kCrashFlingBy, .onLanded = [this] { onBoardOver(); }});
    // When crashOff hands back a figure, it takes over as role; otherwise the old cat stays.
    if (lost) role = lost;
    crashed = true;
    // Only the cars' animations stop here; moveCar still rolls them on while speedFactor runs
    // down.
    for (CSNode* car : activeCars)
        if (car) car->pauseAnim();
}

// Perfect until its score reaches aiThreshold: it leaves the lane of the first car that comes
// within reach ahead.
void RaceContainer::steerComputer() {
    // Once the score is reached the computer makes no more lane changes, so the next car in its
    // lane ends the run.
    if (Global::GetInstance()->topScore >= aiThreshold) return;
    const float boardX = board->getPositionX();
    for (const CSNode* car : activeCars) {
        if (!car) continue;
        // The lane is the one the board is heading for, not where it is now. After a change the
        // dodged car no longer matches, so it doesn't send the board back during the glide.
        const bool inMyLane = inNearLane == (car->getPositionY() == nearLaneY);
        const float ahead = car->getPositionX() - boardX;
        if (inMyLane && ahead > kDodgeNear && ahead < kDodgeFar) {
            changeLane();
            return;
        }
    }
}
