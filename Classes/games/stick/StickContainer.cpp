/*
 * Runs one side of the duel, with the rocket's tag as the state that steers it. reloadRocket
 * starts the cycle of loading, loaded and ready; tryLaunch sets it flying, and rocketExplode ends
 * the flight and schedules the next reload. update slides the launcher or moves the rocket
 * according to that tag, and picks the computer's shots. A hit crosses to the other container,
 * which loses a life and gives the point back to the shooter. The launcher speed and the round
 * state are shared through StickGame.
 */
#include "games/stick/StickContainer.h"

#include <cmath>

#include "Controls/CSNode.h"
#include "Controls/ScrollRectNode.h"
#include "core/Global.h"
#include "engine/actions/Actions.h"
#include "engine/anim/Timeline.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/render/Sprite.h"
#include "games/stick/StickGame.h"
#include "match/ComputerPlan.h"
#include "match/ComputerThreshold.h"
#include "match/Explosion.h"
#include "match/LostFling.h"
#include "persistence/Utility.h"

namespace {

constexpr const char* kLandscapeFrame = "stick_bg_landscape4.png";
// The landscape stops at the bridge's deck, which hides the band below it; what shows
// through the arches is a frame of its own, placed as the landscape is.
constexpr const char* kLandscapeLowFrame = "stick_bg_landscape4_low.png";
constexpr float kLandscapeScale = 4;
constexpr const char* kTrainFile = "stick_train.csb";
constexpr const char* kBridgeFile = "stick_bg_bridge.csb";
constexpr const char* kSmallBarrierFile = "stick_obs_small.csb";
constexpr const char* kBigBarrierFile = "stick_obs_big.csb";
constexpr const char* kRocketFrame = "stick_rocket2.png";
constexpr const char* kFireFile = "ingame/ingame_rocketfire.csb";
constexpr const char* kTrainSound = "train.mp3";
constexpr const char* kLaunchSound = "roc.wav";
constexpr const char* kBangSound = "explode.mp3";
constexpr float kBangGain = 0.8f, kBurstGain = 0.35f;
constexpr int kBarrierZOrder = -1;
constexpr int kFireZOrder = -1;
constexpr float kFireY = 4;

// The computer's plan: four aimed shots and this many wasted ones per level (ten otherwise),
// shuffled, then one more aimed shot.
constexpr int kAimedShots = 4;
// The four aimed shots and the closing one make five, just enough to pass the 4 points that end a
// match if they all hit. The wasted shots between them only stretch the time this takes.
constexpr ComputerThreshold::Table kWastedShots{{{30, 35}, {7, 10}, {2, 2}}};
constexpr int kOtherLevelWastedShots = 10;
// A wasted shot waits a frame with 30 chances in 101, so it does not always go at once.
constexpr int kWastedShotWaitAbove = 69;

// Where the lives sit when the train file has no places for them.
constexpr float kFallbackLifeSpacing = 200;

// Goes through world points, so it works at any depth below the container and also for a node in
// another layer. The node must have a parent.
eng::Vec2 toContainer(const eng::Node* container, const eng::Node* node) {
    return container->convertToNodeSpace(
        node->getParent()->convertToWorldSpace(node->getPosition()));
}

}  // namespace

StickContainer* StickContainer::create(bool isTop, StickGame* game) {
    return eng::createInited(new StickContainer(isTop, game));
}

// fxLayer is copied once from the owner, so the owner's topFg and bottomFg must be set before a
// side is created. The build steps keep their order: placeLives needs the train, and
// buildRocketClip needs the launcher found in buildTrain.
StickContainer::StickContainer(bool top, StickGame* owner)
    : SideContainer(top), game(owner), fxLayer(top ? owner->topFg : owner->bottomFg) {
    eng::Sprite* landscape = eng::Sprite::createWithSpriteFrameName(kLandscapeFrame);
    landscape->setAnchorPoint({0, 0});
    landscape->setScale(kLandscapeScale);
    addChild(landscape);
    if (eng::Sprite* low = eng::Sprite::createWithSpriteFrameName(kLandscapeLowFrame)) {
        low->setAnchorPoint({0, 0});
        landscape->addChild(low);
    }
    // Done by the top side alone, so the sound starts once for the two trains.
    if (top) {
        Utility::playSFX(kTrainSound);
        const int wasted = ComputerThreshold::draw(kWastedShots, Global::GetInstance()->aiLevel,
                                                   kOtherLevelWastedShots);
        aiPlan = computer::shuffledPlan(kAimedShots, wasted);
    }
    buildTrain();
    CSNode* bridge = CSNode::create(kBridgeFile, "", true);
    bridge->setPositionX(viewSize.width / 2);
    addChild(bridge);
    placeLives();
    buildRocketClip();
}

// The train is built where it stops, so the places read from it are final, then sent back
// to wait off the screen for its entrance.
void StickContainer::buildTrain() {
    const float w = viewSize.width;
    train = CSNode::create(kTrainFile, "", true);
    train->setPosition(w / 2, kTrainY);
    addChild(train);
    eng::Node* root = train->getRootNode();
    launcher = root ? root->getChildByTag(kLauncherTag) : nullptr;
    // An empty node stands in for a missing launcher, so the later code can use the pointer
    // without a check.
    if (!launcher) {
        eng::log("stick: %s has no launcher (tag %d)", kTrainFile, kLauncherTag);
        launcher = eng::Node::create();
        train->addChild(launcher);
    }
    launcherTimeline = eng::Timeline::findOn(launcher, kLauncherTag);
}

void StickContainer::placeLives() {
    eng::Node* root = train->getRootNode();
    eng::Node* holder = root ? root->getChildByTag(kLivesTag) : nullptr;
    if (!holder) {
        eng::log("stick: %s has no life places (tag %d)", kTrainFile, kLivesTag);
        holder = train;
    }
    for (int i = 0; i < kLifeCount; ++i) {
        CSNode* life = Global::GetInstance()->getARole(isTop);
        if (!life) continue;
        // The life joins the same parent as its place, so the position is taken over unconverted.
        // Without places the five stand at -400, -200, 0, 200 and 400.
        const eng::Node* place = holder->getChildByTag(kLivesTag + i);
        life->setPosition(place ? place->getPosition()
                                : eng::Vec2{(static_cast<float>(i) - 2) * kFallbackLifeSpacing, 0});
        life->setScale(kLifeScale);
        holder->addChild(life);
        lives.push_back(life);
    }
}

// The rocket shows only between the two launchers: it rises out of this one and is not seen
// below it.
void StickContainer::buildRocketClip() {
    eng::Node* mount = launcher->getChildByTag(kMountTag);
    if (!mount) {
        eng::log("stick: the launcher of %s has no rocket mount (tag %d)", kTrainFile, kMountTag);
        mount = launcher;
    }
    // d is the mount's height in this container. Taking it off both ends leaves a band from this
    // mount up to the same distance below the far edge: with a height of 2000 and d = 300, from
    // 300 to 1700.
    const float d = convertToNodeSpace(mount->convertToWorldSpace({0, 0})).y;
    rocketClip = ScrollRectNode::create({0, d, viewSize.width, viewSize.height - 2 * d});
    mount->addChild(rocketClip);
    train->setPositionX(kTrainStartX);
}

void StickContainer::startAnim() {
    startDelay = kOpeningDelay;
    const float w = viewSize.width;
    train->runAction(eng::Sequence::create(
        {eng::DelayTime::create(kTrainRollDelay),
         eng::EaseSineOut::create(
             eng::MoveTo::create(kTrainRollSeconds, {w / 2 + kTrainOvershoot, kTrainY})),
         eng::CallFunc::create([this] { onTrainInPosition(); }),
         eng::EaseSineIn::create(eng::MoveTo::create(kTrainSettleSeconds, {w / 2, kTrainY}))}));
    SideContainer::startAnim();
}

void StickContainer::onAnimOver() {
    SideContainer::onAnimOver();
}

void StickContainer::onReadyOver() {
    SideContainer::onReadyOver();
}

void StickContainer::onTrainInPosition() {
    reloadRocket();
    const float w = viewSize.width, h = viewSize.height;
    for (const auto& [file, x] :
         {std::pair{kSmallBarrierFile, kSmallBarrierX}, std::pair{kBigBarrierFile, kBigBarrierX}}) {
        CSNode* piece = CSNode::create(file, "", true);
        piece->setPosition(w / 2 + x, h / 2);
        addChild(piece, kBarrierZOrder);
        blockFromBottomToCenter(piece);
    }
}

// The node's current position is read as its goal, so the caller must place it first.
void StickContainer::blockFromBottomToCenter(eng::Node* node) {
    const eng::Vec2 place = node->getPosition();
    node->setPosition(viewSize.width / 2, kBarrierStartY);
    node->runAction(eng::EaseSineOut::create(eng::MoveTo::create(kBarrierRiseSeconds, place)));
}

// Does nothing when the timeline or the animation is missing; the rocket's states do not depend on
// it.
void StickContainer::playLauncher(const char* animation, bool loop) {
    if (launcherTimeline && launcherTimeline->hasAnimation(animation))
        launcherTimeline->play(animation, loop);
}

// The old rocket may hang in the clip or in fxLayer, so it is removed from whichever parent it
// has. The new one is anchored at the middle of its base, which is therefore the point that all
// the position checks measure.
void StickContainer::reloadRocket() {
    playLauncher("load", true);
    if (rocket) rocket->removeFromParent();
    rocket = eng::Sprite::createWithSpriteFrameName(kRocketFrame);
    rocket->setTag(kLoading);
    rocket->setScale(kRocketScale);
    rocket->setAnchorPoint({0.5f, 0});
    rocket->setPosition(0, kRocketLoadY);
    rocketClip->addChild(rocket, 0, kLoading);
    rocket->runAction(eng::Sequence::create(
        {eng::EaseSineOut::create(eng::MoveTo::create(kRocketLoadSeconds, {0, 0})),
         eng::CallFunc::create([this] { onRocketLoaded(); })}));
}

void StickContainer::onRocketLoaded() {
    rocket->setTag(kLoaded);
    rocket->runAction(
        eng::Sequence::create({eng::DelayTime::create(kRocketCatchSeconds),
                               eng::CallFunc::create([this] { onLauncherCanMove(); })}));
}

void StickContainer::onLauncherCanMove() {
    rocket->setTag(kReady);
    playLauncher("normal", false);
}

// Refuses unless the rocket is ready and the side has been ready for over 0.3 s. The result
// matters: the computer moves on in its plan only after a real launch. The round state is not
// tested here, so callers must do that.
bool StickContainer::tryLaunch() {
    if (rocketState() != kReady || readyTime <= kFireDelay) return false;
    rocket->setTag(kFlying);
    CSNode* fire = CSNode::create(kFireFile, "", true);
    fire->setScale(kFireScale);
    fire->setPosition(rocket->getContentSize().width / 2, kFireY);
    rocket->addChild(fire, kFireZOrder);
    Utility::playSFX(kLaunchSound);
    return true;
}

void StickContainer::update(float dt) {
    SideContainer::update(dt);
    if (game->roundState == StickGame::kOver) return;
    if (isReady) readyTime += dt;
    const int state = rocketState();
    if (state == kFlying) {
        flyRocket(dt);
        return;
    }
    // The launcher stands still from launch until the next reload. A flying rocket starts out as
    // its descendant, so sliding it would drag the rocket sideways.
    if (state == kExploded) return;
    slideLauncher(dt);
    if (isAI && isReady && rocketState() == kReady) decideComputerShot();
}

void StickContainer::flyRocket(float dt) {
    rocket->setPositionY(rocket->getPositionY() + kRocketSpeed * dt);
    const eng::Vec2 at = rocketInContainer();
    const float h = viewSize.height;
    // The move into fxLayer comes 80 points before the barrier check can burst the rocket.
    // kFlyingTag equals kFlying because the tag given here is also the state; another value would
    // stop the flight. An occupied tag delays the move.
    if (at.y > h / 2 - kHandOverBelowMiddle && rocket->getParent() != fxLayer &&
        !fxLayer->getChildByTag(kFlyingTag))
        moveKeepingPlace(rocket, fxLayer, kFlyingTag, kFlyingTag);
    if (isPosXCanThrough(at.x, 0)) {
        if (at.y > h - kHitBelowTop) rocketExplode(true);
    } else if (at.y > h / 2 - kBurstBelowMiddle) {
        rocketExplode(false);
    }
}

// Whole points are kept from the last frame before the new step is added: 100.9 moving right at
// 850 for 1/60 s gives 100 + 14.2 = 114.2. Past either end x is clamped and the direction turns.
// StickBot::secondsToNextGap imitates this bounce, so change both together.
void StickContainer::slideLauncher(float dt) {
    float x = std::trunc(launcher->getPositionX());
    x += (movingLeft ? -1.f : 1.f) * static_cast<float>(game->launcherSpeed) * dt;
    if (x < -kLauncherReach) {
        x = -kLauncherReach;
        movingLeft = false;
    } else if (x > kLauncherReach) {
        x = kLauncherReach;
        movingLeft = true;
    }
    launcher->setPositionX(x);
}

// Ends a flight, whether called from flyRocket or from StickGame::meetRockets. The tag test makes
// a second call harmless, so one rocket cannot take two lives. The rocket is only hidden here;
// reloadRocket removes it.
void StickContainer::rocketExplode(bool passed) {
    if (!rocket || rocket->getTag() == kExploded) return;
    const eng::Vec2 inWindow = rocketInWindow();
    rocket->setTag(kExploded);
    rocket->setVisible(false);
    const eng::Vec2 at = fxLayer->convertToNodeSpace(inWindow) + eng::Vec2{0, kExplosionRaise};
    addExplosion(fxLayer, at, {.size = passed ? ExplosionSize::Big : ExplosionSize::Small});
    Utility::playSFX(kBangSound, false, passed ? kBangGain : kBurstGain);
    if (passed) {
        game->afterBomb();
        (isTop ? game->bottomSide : game->topSide)->reduceLife();
    }
    // With 0.4 s of delay, 0.6 s of loading and 0.1 s of catch, the next rocket is ready about 1.1
    // s later.
    runAction(eng::Sequence::create(
        {eng::DelayTime::create(kReloadDelay), eng::CallFunc::create([this] { reloadRocket(); })}));
}

// Called on the side that was hit. The last life added goes first, flung toward the edge it is
// nearer to. With no lives left it returns before onReduce, so no point is given.
void StickContainer::reduceLife() {
    if (lives.empty()) return;
    CSNode* life = lives.back();
    lives.pop_back();
    const float x = toContainer(this, life).x;
    const float away = x > viewSize.width / 2 ? kFlingX : -kFlingX;
    knockOffLost(life, fxLayer, {.by = {away, kFlingY}});
    onReduce();
}

void StickContainer::onReduce() {
    (isTop ? game->bottomSide : game->topSide)->changeScore(1);
}

// With no margin the centre may be up to 34 points (50 - 16) from a gap's middle: 30 passes, 40
// bursts. The computer's margin of 16 narrows this to 18.
bool StickContainer::isPosXCanThrough(float x, float margin) {
    const float middle = eng::Director::getInstance()->getWinSize().width / 2;
    const float reach = kGapHalfWidth - kRocketHalfWidth - margin;
    for (float gap : {middle, middle - kGapSpacing, middle + kGapSpacing})
        if (gap - reach < x && x < gap + reach) return true;
    return false;
}

// The plan's current entry waits for a matching position: an aimed shot for a gap, a wasted one
// for the barrier. Once the plan is used up, only wasted shots are tried.
void StickContainer::decideComputerShot() {
    const float x = rocketInContainer().x;
    const bool aligned = isPosXCanThrough(x, kAimMargin);
    if (aiStep >= static_cast<int>(aiPlan.size())) {
        if (!aligned) wastedShot(x);
        return;
    }
    const bool aimed = aiPlan[static_cast<size_t>(aiStep)];
    if (aligned) {
        if (aimed && tryLaunch()) ++aiStep;
    } else if (!aimed) {
        wastedShot(x);
    }
}

// Spent on a rocket that hits the barrier: never fired through a gap, and not at once.
void StickContainer::wastedShot(float x) {
    if (Utility::randomInt(0, 100) > kWastedShotWaitAbove) return;
    // Not aligned for an aimed shot does not yet mean a miss: 25 points off a gap's middle fails
    // the 18 limit but would still fly through, so such a shot is held back.
    if (isPosXCanThrough(x, 0)) return;
    if (tryLaunch()) ++aiStep;
}

// Before the first reload the -1 matches no state, so nothing can launch or fly.
int StickContainer::rocketState() const {
    return rocket ? rocket->getTag() : -1;
}

// Without a placed rocket this gives the zero point, which looks like a real one; check the state
// first.
eng::Vec2 StickContainer::rocketInContainer() const {
    return rocket && rocket->getParent() ? toContainer(this, rocket) : eng::Vec2{};
}

// Window points are common to both sides, which lets meetRockets compare the two rockets.
eng::Vec2 StickContainer::rocketInWindow() const {
    return rocket && rocket->getParent()
               ? rocket->getParent()->convertToWorldSpace(rocket->getPosition())
               : eng::Vec2{};
}

eng::Vec2 StickContainer::tapPointInWindow() const {
    return convertToWorldSpace({viewSize.width / 2, viewSize.height / 4});
}
