/*
 * Runs one side's rounds, from a new target to the explosion that costs the opponent a cat.
 * startRound draws the target and calls change, which deals wrong designs until changesLeft runs
 * out and then the target itself. launch either locks the buttons for a while or moves the shown
 * rocket into fxLayer, where its flight ends in onRocOver. That hits the other side through
 * reduceLife and starts this side's next round. flyingRocket is non-null only during a flight and
 * is shared with RocketGame, which clears it when two rockets meet.
 */
#include "games/rocket/RocketContainer.h"

#include <cstdio>

#include "Controls/CSNode.h"
#include "Controls/MenuAdvance.h"
#include "Controls/MenuItemSpritePro.h"
#include "core/Global.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/render/ClippingNodes.h"
#include "engine/render/Sprite.h"
#include "games/rocket/RocketGame.h"
#include "match/Explosion.h"
#include "match/LostFling.h"
#include "persistence/Utility.h"

namespace {

constexpr const char* kShipFile = "rocket_ship.csb";
constexpr const char* kFireFile = "ingame/ingame_rocketfire.csb";
constexpr const char* kBorderFrame = "rocket_selectborder.png";
constexpr const char* kChangeFrame = "rocket_change.png";
constexpr const char* kLaunchFrame = "rocket_launch.png";
constexpr const char* kShipSound = "shipinview.mp3";
constexpr float kStencilThreshold = 0.05f;
constexpr float kShipSway = 48, kShipSwaySeconds = 1.6f;
constexpr float kCoolOffsetX = 340, kCoolOffsetY = 140;

// The computer's seconds between presses, per level; faster at any other level.
constexpr float kComputerPaces[] = {1.8f, 1.0f, 0.8f};
constexpr float kOtherLevelPace = 0.5f;

eng::Vec2 windowPointOf(const eng::Node* node) {
    return node->getParent() ? node->getParent()->convertToWorldSpace(node->getPosition())
                             : node->getPosition();
}

}  // namespace

RocketContainer* RocketContainer::create(bool isTop, RocketGame* game) {
    return eng::createInited(new RocketContainer(isTop, game));
}

RocketContainer::RocketContainer(bool top, RocketGame* owner)
    : SideContainer(top), game(owner), fxLayer(top ? owner->topFg : owner->bottomFg) {
    // Both halves build a container, so only the top one plays the sound; otherwise it would sound
    // twice.
    if (top) Utility::playSFX(kShipSound);
    addParallelBg({.picture = "rocket_bg_flow",
                   .speed = 1600,
                   .spacing = 1.2f * viewSize.width,
                   .y = 512,
                   .count = 3,
                   .jitter = {500, 230}});
    buildPanel();
    // Has no parent until boardShip hangs it on the ship, which does not exist before startAnim.
    targetHolder = eng::Node::create();
}

void RocketContainer::buildPanel() {
    const float s = Utility::getPhoneXScale();
    panel = eng::Node::create();
    panel->setPosition(viewSize.width / 2, kPanelStartY);
    panel->setScale(s);
    addChild(panel, kPanelZOrder);
    panel->addChild(eng::Sprite::createWithSpriteFrameName(kBorderFrame));

    // The stencil repeats the two button shapes at the buttons' own positions, so whatever the
    // menu draws shows only inside those outlines, even while an item plays its press effect.
    eng::Node* stencil = eng::Node::create();
    for (const auto& [frame, x] :
         {std::pair{kChangeFrame, -kButtonX}, std::pair{kLaunchFrame, kButtonX}}) {
        eng::Sprite* shape = eng::Sprite::createWithSpriteFrameName(frame);
        shape->setPositionX(x);
        stencil->addChild(shape);
    }
    eng::ClippingNode* clip = eng::ClippingNode::create(stencil);
    clip->setAlphaThreshold(kStencilThreshold);
    panel->addChild(clip);

    auto button = [](const char* frame, float x, MenuItemSpritePro::Callback callback) {
        MenuItemSpritePro* item =
            MenuItemSpritePro::create(eng::Sprite::createWithSpriteFrameName(frame), callback);
        item->setEffectFlags(MenuItemSpritePro::kEffectSink);
        item->setPosition(x, 0);
        return item;
    };
    // The order matters: RocketGame::controls finds the buttons by child index, with change at 0
    // and launch at 1.
    buttonMenu =
        MenuAdvance::create({button(kChangeFrame, -kButtonX, [this](eng::MenuItem*) { change(); }),
                             button(kLaunchFrame, kButtonX, [this](eng::MenuItem*) { launch(); })});
    buttonMenu->setTouchMode(MenuAdvance::kFireOnPress);
    buttonMenu->setPosition(0, 0);
    clip->addChild(buttonMenu);
    buttonMenu->setEnabled(false, true);
}

void RocketContainer::startAnim() {
    startDelay = kOpeningDelay;
    const float s = Utility::getPhoneXScale();
    const float w = viewSize.width, y = 0.25f * viewSize.height;
    ship = CSNode::create(kShipFile, "", true);
    ship->setPosition(-ship->getContentSize().width / 2, y);
    ship->setScale(s + 1);
    addChild(ship);
    // Moving and shrinking run side by side and take the same time. With s = 1 the ship comes in
    // at double size and reaches normal size just as it arrives.
    ship->runAction(
        eng::Spawn::create({eng::MoveTo::create(kShipSailSeconds, {w / 2 + 48, y + kShipRise}),
                            eng::ScaleTo::create(kShipSailSeconds, s)}));
    ship->runAction(Global::GetInstance()->genSwayForeverAction(kShipSway, kShipSwaySeconds));
    boardShip();
    SideContainer::startAnim();
}

void RocketContainer::boardShip() {
    eng::Node* places =
        ship->getRootNode() ? ship->getRootNode()->getChildByTag(kPlacesTag) : nullptr;
    // Without the places node the ship itself carries the cats and the target, so a round can
    // still be played.
    if (!places) {
        eng::log("rocket: %s has no places (tag %d)", kShipFile, kPlacesTag);
        places = ship;
    }
    const eng::Node* target = places->getChildByTag(kTargetPlaceTag);
    targetHolder->setPosition(target ? target->getPosition() : eng::Vec2{});
    targetHolder->setScale(kTargetScale);
    places->addChild(targetHolder);
    for (int i = 0; i < kLifeCount; ++i) {
        const eng::Node* place = places->getChildByTag(kPlacesTag + i);
        CSNode* life = Global::GetInstance()->getARole(isTop);
        if (!life) continue;
        life->setScale(kLifeScale);
        // Cats without a place of their own stand in a row around the middle: i = 0 to 4 gives x =
        // -320, -160, 0, 160 and 320.
        life->setPosition(place ? place->getPosition()
                                : eng::Vec2{(static_cast<float>(i) - 2) * 160, 0});
        const bool behind = place && place->getName() == kBehindPlaceName;
        places->addChild(life, behind ? -1 : 100);
        lives.push_back(life);
    }
}

void RocketContainer::onAnimOver() {
    SideContainer::onAnimOver();
    const float s = Utility::getPhoneXScale();
    panel->runAction(eng::EaseSineOut::create(
        eng::MoveTo::create(kPanelRiseSeconds, {viewSize.width / 2, kPanelY * s})));
}

void RocketContainer::onReadyOver() {
    SideContainer::onReadyOver();
}

void RocketContainer::enableButtons() {
    // The computer calls change and launch directly, so its side's menu stays disabled for
    // fingers.
    if (isAI)
        buttonMenu->setEnabled(false, false);
    else
        buttonMenu->setEnabled(true, true);
}

// Sets up a fresh target and shows the first rocket. The count must be loaded before change is
// called, since change reads changesLeft, and the old designs are cleared first so that the last
// target does not limit the new one.
void RocketContainer::startRound() {
    targetHolder->removeAllChildren();
    enableButtons();
    if (flyingRocket) {
        flyingRocket->removeFromParent();
        flyingRocket = nullptr;
    }
    addRound();
    clearParas();
    targetPara = genRocketPara();
    targetHolder->addChild(genRocketByPara(targetPara, true));
    change();
}

// Loads how many wrong rockets come before the next target. Both sides read the same list but keep
// their own roundIndex, so a quicker side gets ahead without altering the other's counts. The
// index wraps: with 10 entries, roundIndex 10 reads entry 0 and becomes 1. An empty list falls
// back to the minimum and leaves the index alone.
void RocketContainer::addRound() {
    const std::vector<int>& counts = game->roundCounts;
    if (counts.empty()) {
        changesLeft = RocketGame::kMinChanges;
        return;
    }
    const int i = roundIndex % static_cast<int>(counts.size());
    changesLeft = counts[static_cast<size_t>(i)];
    roundIndex = i + 1;
}

void RocketContainer::clearParas() {
    targetPara = {};
    shownPara = {};
}

// Draws again while the result equals the target, so change cannot show the target early by luck.
// After clearParas the target is all -1, which no draw can equal, so a new target may be any
// design. The same wrong design can come twice running.
RocketContainer::tRocketPara RocketContainer::genRocketPara() const {
    tRocketPara para;
    do {
        para.top = Utility::randomInt(1, kDesigns);
        para.mid = Utility::randomInt(1, kDesigns);
        para.bottom = Utility::randomInt(1, kDesigns);
    } while (para == targetPara);
    return para;
}

eng::Node* RocketContainer::genRocketByPara(const tRocketPara& para, bool shadow) {
    const char* suffix = shadow ? "_shadow" : "";
    char name[48];
    eng::Node* rocket = eng::Node::create();
    std::snprintf(name, sizeof name, "rocket_mid_%d%s.png", para.mid, suffix);
    eng::Sprite* mid = eng::Sprite::createWithSpriteFrameName(name);
    rocket->addChild(mid);
    // The middle piece sits at the origin, and its height places the other two: at height 100 the
    // top piece is centred at 50 and the bottom one at -50.
    const float h = mid->getContentSize().height;
    std::snprintf(name, sizeof name, "rocket_top_%d%s.png", para.top, suffix);
    eng::Sprite* top = eng::Sprite::createWithSpriteFrameName(name);
    top->setPositionY(h / 2);
    rocket->addChild(top);
    std::snprintf(name, sizeof name, "rocket_bottom_%d%s.png", para.bottom, suffix);
    eng::Sprite* bottom = eng::Sprite::createWithSpriteFrameName(name);
    bottom->setPositionY(-h / 2);
    rocket->addChild(bottom);
    rocket->setScale(0.9f);
    rocket->runAction(
        eng::Sequence::create({eng::ScaleTo::create(0.03f, 1.1f), eng::ScaleTo::create(0.02f, 1)}));
    return rocket;
}

// Shows the next rocket. With changesLeft at 3 after addRound, startRound's own call shows the
// first wrong rocket and leaves 2, two presses show two more, and the third press shows the
// target. The next count is loaded at that moment, so a player who changes past the target meets
// it again after another run of wrong rockets.
void RocketContainer::change() {
    if (changesLeft < 1) {
        shownPara = targetPara;
        addRound();
    } else {
        shownPara = genRocketPara();
        --changesLeft;
    }
    panel->removeChildByTag(kShownTag, true);
    panel->addChild(genRocketByPara(shownPara, false), kShownTag, kShownTag);
}

void RocketContainer::launch() {
    // A wrong launch leaves the rocket on the panel and costs only time. lockedOut is set besides
    // disabling the menu because pressForComputer and RocketBot look at the flag.
    if (shownPara != targetPara) {
        lockedOut = true;
        buttonMenu->setEnabled(false, true);
        runAction(eng::Sequence::create({eng::DelayTime::create(kLockOutSeconds),
                                         eng::CallFunc::create([this] { recoverMenu(); })}));
        showWrongAt(panel->getPosition());
        Utility::playSFX("error.mp3");
        return;
    }
    // Once its rocket has gone there is nothing to launch until the next round: the cool and
    // its sounds come once per rocket, however often launch is pressed (or called) meanwhile.
    eng::Node* rocket = panel->getChildByTag(kShownTag);
    if (!rocket) return;
    targetHolder->removeAllChildren();
    buttonMenu->setEnabled(false, true);
    // Holds a reference while the rocket has no parent; without it, leaving the panel could free
    // the node before fxLayer takes it.
    const eng::RefPtr<eng::Node> keep(rocket);
    rocket->removeFromParentAndCleanup(false);
    CSNode* fire = CSNode::create(kFireFile, "", true);
    fire->setPositionY(kFireY);
    rocket->addChild(fire, -1);
    rocket->setScale(1);
    // The rocket starts where the shadow stood on the ship. The point goes through window space
    // because the holder and fxLayer have different parents, and the holder keeps its position
    // though its children are gone.
    rocket->setPosition(fxLayer->convertToNodeSpace(windowPointOf(targetHolder)));
    fxLayer->addChild(rocket, kFlyingZOrder);
    rocket->runAction(eng::Sequence::create(
        {eng::EaseExponentialIn::create(eng::MoveBy::create(kFlightSeconds, {0, kFlightHeight})),
         eng::CallFunc::create([this] { onRocOver(); })}));
    flyingRocket = rocket;
    showCoolAt(panel->getPosition() + eng::Vec2{kCoolOffsetX, kCoolOffsetY});
    Utility::playSFX("cool.mp3");
    Utility::playSFX("roc.wav");
}

void RocketContainer::recoverMenu() {
    lockedOut = false;
    enableButtons();
}

void RocketContainer::onRocOver() {
    // Nothing is left to explode if the rocket was cancelled in the middle.
    if (!flyingRocket) return;
    const eng::Vec2 at = flyingRocket->getPosition();
    CSNode* bang = addExplosion(
        fxLayer, at,
        {.size = ExplosionSize::Big, .loop = false, .removeAtEnd = false, .zOrder = kBangZOrder});
    Utility::playSFX("explode.mp3");
    game->afterBomb();
    // The explosion node carries the wait for the next round and then removes itself, which is why
    // addExplosion was told not to remove it at the end.
    if (bang)
        bang->runAction(eng::Sequence::create({eng::DelayTime::create(kRestartAfterBang),
                                               eng::CallFunc::create([this] { startRound(); }),
                                               eng::RemoveSelf::create()}));
    other()->reduceLife();
    // Taken off the screen at the end of its own action: removed by the explosion's step.
    flyingRocket->setVisible(false);
    // flyingRocket is cleared before the node goes, so meetRockets and startRound no longer see
    // this rocket while its removal is pending.
    eng::Node* spent = flyingRocket;
    flyingRocket = nullptr;
    spent->runAction(eng::RemoveSelf::create());
}

// Takes the cat added last. It leaves the list at once, so a second hit during the fling takes the
// next cat, while the score waits for the landing. With no cats left a hit does nothing.
void RocketContainer::reduceLife() {
    if (lives.empty()) return;
    CSNode* life = lives.back();
    lives.pop_back();
    knockOffLost(life, nullptr, {.by = {kFlingX, kFlingY}, .onLanded = [this] { onReduce(); }});
}

void RocketContainer::onReduce() {
    // A cat landing after the match is over must not change the result. Otherwise the point goes
    // to the opposite side, the one whose rocket hit.
    if (game->roundState == RocketGame::kOver) return;
    other()->changeScore(1);
}

RocketContainer* RocketContainer::other() const {
    return isTop ? game->bottomSide : game->topSide;
}

float RocketContainer::computerPace(int aiLevel) {
    // The range check also keeps the index inside the three-entry table.
    if (aiLevel < 0 || aiLevel > 2) return kOtherLevelPace;
    return kComputerPaces[aiLevel];
}

void RocketContainer::update(float dt) {
    SideContainer::update(dt);
    pressForComputer(dt);
}

// The computer presses change until the target shows, then launch, at its level's pace.
void RocketContainer::pressForComputer(float dt) {
    // The timer stands still rather than resetting while the computer may not press, so time
    // already gathered counts afterwards.
    if (!isReady || !isAI || lockedOut || game->roundState != RocketGame::kPlaying) return;
    aiTimer += dt;
    if (aiTimer <= computerPace(Global::GetInstance()->aiLevel)) return;
    aiTimer = 0;
    // After a launch the two designs stay equal until the next round, so further calls reach
    // launch and end there at the empty panel.
    if (shownPara == targetPara)
        launch();
    else
        change();
}

eng::Vec2 RocketContainer::changeButtonInWindow() const {
    // The menu sits at the panel's origin, so the button offsets are panel coordinates, and
    // converting them takes in the panel's scale and its rise.
    return panel->convertToWorldSpace({-kButtonX, 0});
}

eng::Vec2 RocketContainer::launchButtonInWindow() const {
    return panel->convertToWorldSpace({kButtonX, 0});
}
