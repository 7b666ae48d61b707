/*
 * Runs one half of the match, with the bomb's tag as the state that the rest follows. reload puts
 * a loading bomb on the turret, the end of its slide marks it loaded, tryLaunch hands it to
 * fxLayer, and flyBomb sinks it until it leaves the screen or moveSubsAndHit finds a hit, both of
 * which reload. The submarines are a fixed pool made hidden at the start: MarineGame shows them
 * through addSub, and they are hidden again when hit or gone. The computer player shoots through
 * the same tryLaunch as a touch does.
 */
#include "games/marine/MarineContainer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Controls/CSNode.h"
#include "core/Global.h"
#include "engine/actions/Actions.h"
#include "engine/anim/Timeline.h"
#include "engine/base/Log.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/Sprite.h"
#include "games/marine/MarineGame.h"
#include "match/ComputerPlan.h"
#include "match/ComputerThreshold.h"
#include "match/Explosion.h"
#include "match/LostFling.h"
#include "persistence/Utility.h"

namespace {

constexpr const char* kShipFile = "marine_ship.csb";
constexpr const char* kSeabedFile = "marine_bg.csb";
constexpr const char* kOtherFile = "marine_submarine.csb";
constexpr const char* kSelfFile = "marine_submarine_self.csb";
constexpr const char* kSplashFile = "marine_water.csb";
constexpr const char* kBombFrame = "marine_ball.png";
constexpr const char* kBubbleFrame = "marine_bubble.png";
constexpr const char* kNumberFrame = "marine_submarine_number.png";
constexpr const char* kSeaSound = "seawave.mp3";
constexpr const char* kTurretSound = "turret.mp3";
constexpr const char* kWaterSound = "inwater.mp3";
constexpr eng::Color3B kYellow{255, 230, 40};
constexpr int kBombZOrder = -1;
constexpr float kShipSway = 22, kShipSwaySeconds = 1.6f;

// The computer's plan: seven aimed shots and this many random moves per level (ten otherwise),
// shuffled, then one more aimed shot.
constexpr int kAimedShots = 7;
constexpr ComputerThreshold::Table kRandomMoves{{{18, 20}, {5, 8}, {2, 2}}};
constexpr int kOtherLevelRandomMoves = 10;
constexpr int kRestAbove = 299;  // of 1001: a random move rests instead of shooting

// Bubbles rise from the bottom now and then, wobbling.
constexpr int kBubblePerMille = 7;
constexpr int kBubbleWobbles = 13;

// A node's position is in its parent's space, so the parent does the conversion. The result is the
// common ground for comparing points on the ship, the submarines and fxLayer, which have different
// parents.
eng::Vec2 windowPointOf(const eng::Node* node) {
    return node->getParent() ? node->getParent()->convertToWorldSpace(node->getPosition())
                             : node->getPosition();
}

}  // namespace

MarineContainer* MarineContainer::create(bool isTop, MarineGame* game) {
    return eng::createInited(new MarineContainer(isTop, game));
}

MarineContainer::MarineContainer(bool top, MarineGame* owner)
    : SideContainer(top), game(owner), fxLayer(top ? owner->topFg : owner->bottomFg) {
    // Done for one side so that the sea is heard once per match. The plan is drawn here even if a
    // person plays the top; update reads it only when isAI is set.
    if (top) {
        Utility::playSFX(kSeaSound);
        const int random = ComputerThreshold::draw(kRandomMoves, Global::GetInstance()->aiLevel,
                                                   kOtherLevelRandomMoves);
        aiPlan = computer::shuffledPlan(kAimedShots, random);
    }
    addParallelBg({.picture = "marine_bg_sea2", .speed = 120, .spacing = 1536, .count = 3});
    buildShip();
    addParallelBg(
        {.picture = "marine_bg_sea1", .speed = -100, .spacing = 1536, .y = -10, .count = 3});
    CSNode* seabed = CSNode::create(kSeabedFile, "", true);
    seabed->setPositionX(viewSize.width / 2);
    addChild(seabed, kShipHolderZOrder);
    subsNode = eng::Node::create();
    addChild(subsNode, kSubsZOrder);
    buildScorePanel();
    buildSubs();
}

void MarineContainer::buildShip() {
    shipHolder = eng::Node::create();
    addChild(shipHolder, kShipHolderZOrder);
    ship = CSNode::create(kShipFile, "", true);
    // Starts off the left edge: a ship 400 wide begins at x = -216 and startAnim sails it to 248.
    ship->setPosition(-ship->getContentSize().width / 2 - kShipStartGap, kShipY);
    shipHolder->addChild(ship);
    eng::Node* root = ship->getRootNode();
    eng::Node* deck = root ? root->getChildByTag(kRoleTag) : nullptr;
    turret = root ? root->getChildByTag(kTurretTag) : nullptr;
    if (!deck || !turret) eng::log("marine: %s lacks its deck (200) or turret (201)", kShipFile);
    if (!deck) deck = ship;
    if (!turret) {
        turret = eng::Node::create();
        ship->addChild(turret);
    }
    role = Global::GetInstance()->getARole(isTop);
    if (role) {
        role->setScale(kRoleScale);
        deck->addChild(role);
    }
    // May be null; playTurret and onShipInPosition check it before use.
    turretTimeline = eng::Timeline::findOn(turret, kTurretTag);
}

void MarineContainer::buildScorePanel() {
    eng::Node* panel = eng::Node::create();
    panel->setPosition(viewSize.width - 150, 80);
    addChild(panel, kScoreZOrder);
    eng::LabelAtlas* slash = Global::genFont_score120("/");
    slash->setAnchorPoint({0.5f, 0.5f});
    panel->addChild(slash);
    eng::LabelAtlas* goal =
        Global::genFont_score120(std::to_string(MarineGame::kLastScoreBeforeWin + 1));
    // Anchors outside 0 to 1 push the labels clear of the slash: this one starts 0.4 of its width
    // to the right, and the score below ends 0.4 of its width to the left, so longer numbers grow
    // away from the slash.
    goal->setAnchorPoint({-0.4f, 0.5f});
    goal->setColor(kYellow);
    panel->addChild(goal);
    scoreLabel = Global::genFont_score120("0");
    scoreLabel->setAnchorPoint({1.4f, 0.5f});
    panel->addChild(scoreLabel);
}

void MarineContainer::buildSubs() {
    Global* global = Global::GetInstance();
    for (int i = 0; i < kOtherSubs + kSelfSubs; ++i) {
        // The first six carry the other player's cat and the last four this side's. The name set
        // from this later decides who scores.
        const bool self = i >= kOtherSubs;
        CSNode* sub = CSNode::create(self ? kSelfFile : kOtherFile, "", true);
        sub->setName(self ? kSelfName : kOtherName);
        sub->setScale(kSubScale);
        sub->setVisible(false);
        eng::Node* root = sub->getRootNode();
        eng::Node* seat = root ? root->getChildByTag(kSubRoleTag) : nullptr;
        eng::Node* plate = root ? root->getChildByTag(kSubNumberTag) : nullptr;
        if (CSNode* cat = global->getARole(self ? isTop : !isTop)) {
            cat->setScale(kSubRoleScale);
            (seat ? seat : sub)->addChild(cat);
        }
        // Tagged with kSubNumberTag even when it hangs on the plate, which has the same tag;
        // addSub looks it up by the same two steps to turn it.
        eng::Sprite* number = eng::Sprite::createWithSpriteFrameName(kNumberFrame);
        (plate ? plate : sub)->addChild(number, kSubNumberTag, kSubNumberTag);
        sub->runAction(
            global->genSwayForeverAction(static_cast<float>(Utility::randomInt(8, 16)),
                                         static_cast<float>(Utility::randomInt(60, 120)) / 100));
        subsNode->addChild(sub);
    }
}

void MarineContainer::startAnim() {
    // The ship needs 3 + 0.5 seconds to sail in and settle, which fits within this delay of 4.
    startDelay = kOpeningDelay;
    const float w = ship->getContentSize().width;
    ship->runAction(eng::Sequence::create(
        {eng::MoveTo::create(kShipSailSeconds, {w / 2 + kShipStopGap, kShipY}),
         eng::DelayTime::create(kShipSettleSeconds),
         eng::CallFunc::create([this] { onShipInPosition(); })}));
    // The sway runs on the holder and the sailing on the ship, so the two actions work on
    // different nodes.
    shipHolder->runAction(Global::GetInstance()->genSwayForeverAction(kShipSway, kShipSwaySeconds));
    SideContainer::startAnim();
}

void MarineContainer::onAnimOver() {
    SideContainer::onAnimOver();
}

void MarineContainer::onReadyOver() {
    SideContainer::onReadyOver();
}

void MarineContainer::playTurret(const char* animation) {
    if (turretTimeline && turretTimeline->hasAnimation(animation))
        turretTimeline->play(animation, false);
}

// The first bomb waits for the turret's "enter" animation. With no such animation nothing would
// ever report its end, so loading starts at once.
void MarineContainer::onShipInPosition() {
    if (!turretTimeline || !turretTimeline->hasAnimation("enter")) {
        onTurretEnter();
        return;
    }
    playTurret("enter");
    turretEntering_ = true;
}

void MarineContainer::watchTurretEnter() {
    // The flag is set only after onShipInPosition has found a timeline, so the pointer is valid
    // whenever the second test runs.
    if (!turretEntering_ || !turretTimeline->hasReachedEnd()) return;
    // Cleared first so that one "enter" leads to one reload.
    turretEntering_ = false;
    onTurretEnter();
}

void MarineContainer::onTurretEnter() {
    reload();
}

// Replaces whatever bomb there is, so a side has one at most. The new one can't be launched until
// its slide ends and onBallLoaded changes the tag.
void MarineContainer::reload() {
    if (bomb) bomb->removeFromParent();
    bomb = eng::Sprite::createWithSpriteFrameName(kBombFrame);
    bomb->setRotation(kLoadRotation);
    bomb->setPosition(0, -4);
    turret->addChild(bomb, kBombZOrder, kLoading);
    // The slide in x and y: 64 points at 32 degrees is about (54.3, 33.9), which brings the bomb
    // from (0, -4) to about (54.3, 29.9) on the turret.
    const float a = kLoadAngle * 3.14159265f / 180;
    bomb->runAction(
        eng::Sequence::create({eng::MoveBy::create(kLoadSeconds, {kLoadDistance * std::cos(a),
                                                                  kLoadDistance * std::sin(a)}),
                               eng::CallFunc::create([this] { onBallLoaded(); })}));
}

void MarineContainer::onBallLoaded() {
    if (bomb) bomb->setTag(kLoaded);
}

// Returns false and changes nothing unless a loaded bomb is on the turret, so callers may try at
// any time; the computer moves its plan on only when this returns true.
bool MarineContainer::tryLaunch() {
    if (bombState() != kLoaded) return false;
    playTurret("launch");
    // If this stayed set, the end of the launch animation would pass for the end of "enter" and
    // reload would take away the bomb in flight.
    turretEntering_ = false;
    bomb->setTag(kFlying);
    moveKeepingPlace(bomb, fxLayer, 0, kFlying);
    // Read after the move to fxLayer, because flyBomb and driftFor work in that layer's
    // coordinates.
    launchX = bomb->getPositionX();
    bombVel = {kThrowVx, kThrowVy};
    bombPull = kPull;
    Utility::playSFX(kTurretSound);
    return true;
}

// The pull shrinks as the bomb nears the middle. Measured from the middle on either side, so
// a turret right of the middle (a narrow screen) or at it pulls inwards as well.
float MarineContainer::driftFor(float x) const {
    const float middle = viewSize.width / 2;
    const float reach = std::abs(middle - launchX);
    // Avoids dividing by zero or nearly zero for a throw from the middle.
    if (reach < 1) return 0;
    // With the middle at 768 and a throw from 300, the drift is 12.8 at 300, 6.4 at 534 and 0 at
    // 768; past the middle the sign turns and the bomb is pulled back.
    return bombPull * (middle - x) / reach;
}

// The order matters: a computer shot decided in this frame already flies in it, and the submarines
// are tested against the bomb's new place. After the match is decided, bubbles go on while this
// side's play stands still.
void MarineContainer::update(float dt) {
    riseBubbles();
    if (game->gameOver) return;
    SideContainer::update(dt);
    if (turretEntering_) watchTurretEnter();
    if (bomb && isAI && isReady) {
        // Runs down during loading and flight too, so a rest can be over by the time the next bomb
        // is loaded.
        aiCooldown -= dt;
        if (bombState() == kLoaded && aiCooldown <= 0) decideComputerShot();
    }
    flyBomb(dt);
    moveSubsAndHit(dt);
}

void MarineContainer::riseBubbles() {
    // Drawn once a frame without regard to dt, so the rate follows the frame rate: at 60 frames a
    // second, about one bubble every 2.4 seconds.
    if (Utility::randomInt(0, 1000) >= kBubblePerMille) return;
    eng::Sprite* bubble = eng::Sprite::createWithSpriteFrameName(kBubbleFrame);
    bubble->setPosition(static_cast<float>(Utility::randomInt(0, static_cast<int>(viewSize.width))),
                        -bubble->getContentSize().height / 2);
    addChild(bubble, kShipHolderZOrder);
    const float a = static_cast<float>(Utility::randomInt(8, 20));
    const float t = static_cast<float>(Utility::randomInt(30, 60)) / 100;
    // Each wobble goes right and back while rising 40, so thirteen lift the bubble 520 points with
    // no net sideways shift, over 7.8 to 15.6 seconds. It then fades and removes itself.
    bubble->runAction(eng::Sequence::create(
        {eng::Repeat::create(eng::Sequence::create({eng::MoveBy::create(t, {a, 20}),
                                                    eng::MoveBy::create(t, {-a, 20})}),
                             kBubbleWobbles),
         eng::FadeOut::create(0.4f), eng::RemoveSelf::create()}));
}

void MarineContainer::flyBomb(float dt) {
    const int state = bombState();
    if (state != kFlying && state != kSinking) return;
    const eng::Vec2 at = bomb->getPosition();
    if (state == kFlying) {
        // Gravity and drift act only in the air; a sinking bomb keeps the velocity it got at the
        // surface.
        bombVel.y -= kGravity * dt;
        bombVel.x = driftFor(at.x);
    }
    bomb->setPosition(at + bombVel * 2);
    // The middle of this frame's step, used for the surface and bottom tests. From y = 505 with a
    // velocity of -6 it is 499, so the bomb starts to sink now although it is drawn at 493.
    const eng::Vec2 half = at + bombVel;
    // From 58 degrees it takes 122 / 200 = 0.61 seconds to point straight down, and there it
    // stays.
    bomb->setRotation(std::min(180.f, bomb->getRotation() + kSpinSpeed * dt));
    if (state == kFlying && half.y < kSurfaceY) {
        // The new tag keeps this block to one splash and one slowdown per bomb.
        bomb->setTag(kSinking);
        // From here it goes straight down at a third of its speed: -9 becomes -3.
        bombVel = {0, bombVel.y / 3};
        CSNode* splash = CSNode::create(kSplashFile, "", false);
        splash->removeAtEnd = true;
        splash->setPosition(shipHolder->convertToNodeSpace(
            fxLayer->convertToWorldSpace({half.x, half.y + kSplashRaise})));
        shipHolder->addChild(splash);
        Utility::playSFX(kWaterSound);
    }
    if (half.y < kGoneY) {
        reload();
        // This holds for a random shot that misses as well, so the plan can grow during the match.
        if (isAI) aiPlan.push_back(true);  // a miss: it aims once more
    }
}

// Gives a separate list, so a caller can hide submarines while it walks through it.
std::vector<CSNode*> MarineContainer::visibleSubs() const {
    std::vector<CSNode*> subs;
    for (eng::Node* child : subsNode->getChildren())
        if (auto* sub = dynamic_cast<CSNode*>(child); sub && sub->isVisible()) subs.push_back(sub);
    return subs;
}

void MarineContainer::moveSubsAndHit(float dt) {
    const float w = viewSize.width;
    for (CSNode* sub : visibleSubs()) {
        const float speed = static_cast<float>(sub->getTag());
        sub->setPositionX(sub->getPositionX() + speed * dt);
        const float x = sub->getPositionX();
        // Each direction has its own edge. A submarine entering at -140 to the right is already
        // beyond the left margin of -120 and would vanish at once if both edges counted; on a
        // width of 1536 it is hidden past 1656.
        if ((speed > 0 && x > w + kSubLeaveMargin) || (speed <= 0 && x < -kSubLeaveMargin)) {
            sub->setVisible(false);
            continue;
        }
        // Only a bomb in the water hits: one still on the turret never does.
        const int state = bombState();
        // Read anew for each submarine: after a hit, reload leaves a loading bomb, so one bomb
        // can't hit two.
        if (state != kFlying && state != kSinking) continue;
        const eng::Vec2 b = bombInFx();
        const eng::Vec2 s = fxLayer->convertToNodeSpace(windowPointOf(sub));
        // A box around the submarine's position: 80 across and 60 up is a hit, 95 across is not.
        if (std::abs(b.x - s.x) < kHitHalfWidth && std::abs(b.y - s.y) < kHitHalfHeight)
            hitSub(sub);
    }
}

void MarineContainer::hitSub(CSNode* sub) {
    sub->setVisible(false);
    const eng::Vec2 at = fxLayer->convertToNodeSpace(windowPointOf(sub));
    // Taken before reload replaces the bomb at the end; the small explosion and the "+1" both
    // start here.
    const eng::Vec2 b = bombInFx();
    addExplosion(fxLayer, at);
    addExplosion(fxLayer, b, {.scale = 0.3f});
    Utility::playSFX("explode.mp3", false, 0.5f);
    const bool own = sub->getName() == kSelfName;
    if (own && role) {
        eng::Sprite* oops =
            eng::Sprite::createWithSpriteFrameName(Utility::genLanSpec("marine_bombbubble", "png"));
        oops->setPosition(ship->convertToNodeSpace(windowPointOf(role)) + eng::Vec2{240, 420});
        oops->setScale(0.2f);
        ship->addChild(oops);
        oops->runAction(
            eng::Sequence::create({eng::EaseBounceOut::create(eng::ScaleTo::create(1.4f, 1)),
                                   eng::DelayTime::create(2), eng::RemoveSelf::create()}));
    }
    MarineContainer* scorer = own ? other() : this;
    eng::LabelAtlas* plus = Global::genFont_score120("+1");
    plus->setTag(own ? 1 : 0);
    plus->setAnchorPoint({0.5f, 0.5f});
    plus->setPosition(b);
    plus->setScale(0.2f);
    fxLayer->addChild(plus);
    // The scorer may be the other half, so its label's place goes through window coordinates into
    // this side's layer.
    const eng::Vec2 to = fxLayer->convertToNodeSpace(windowPointOf(scorer->scoreLabel));
    plus->runAction(
        eng::Sequence::create({eng::ScaleTo::create(0.1f, 1.1f), eng::ScaleTo::create(0.08f, 1),
                               eng::DelayTime::create(0.2f), eng::MoveTo::create(0.4f, to),
                               eng::FadeTo::create(0.2f, 60), eng::RemoveSelf::create()}));
    // The score changes now, while the "+1" needs about 0.78 seconds to reach the label.
    addScore(own);
    reload();
}

void MarineContainer::addSub(const eng::Vec2& xAndSpeed, const std::string& name, bool upperRow) {
    for (eng::Node* child : subsNode->getChildren()) {
        auto* sub = dynamic_cast<CSNode*>(child);
        // Takes the first hidden submarine of the kind asked for. If all of that kind are on show,
        // nothing appears, though MarineGame still counts the entry in its wave.
        if (!sub || sub->isVisible() || sub->getName() != name) continue;
        // The tag holds the signed speed in whole points per second, so 523.7 is kept as 523.
        // Movement, the computer's aim and the bot all read it from here.
        sub->setTag(static_cast<int>(xAndSpeed.y));
        sub->setPosition(xAndSpeed.x, upperRow ? kUpperRowY : kLowerRowY);
        sub->setVisible(true);
        // Faces the way it goes, whichever way it went the time before; the number reads right.
        const bool right = xAndSpeed.y > 0;
        sub->setFlippedX(right);
        eng::Node* root = sub->getRootNode();
        eng::Node* plate = root ? root->getChildByTag(kSubNumberTag) : nullptr;
        if (auto* number =
                dynamic_cast<eng::Sprite*>((plate ? plate : sub)->getChildByTag(kSubNumberTag)))
            number->setFlippedX(right);
        return;
    }
}

void MarineContainer::addScore(bool ownSubHit) {
    MarineContainer* scorer = ownSubHit ? other() : this;
    const int score = scorer->changeScore(1);
    scorer->scoreLabel->setString(std::to_string(score));
    // Ends a pop still running from an earlier point, so two don't set the scale against each
    // other.
    scorer->scoreLabel->stopAllActions();
    scorer->scoreLabel->setScale(0.9f);
    scorer->scoreLabel->runAction(
        eng::Sequence::create({eng::ScaleTo::create(0.03f, 1.1f), eng::ScaleTo::create(0.02f, 1)}));
}

bool MarineContainer::isInLineOfFire(const CSNode* sub) const {
    const float k = sub->getPositionY() > kRowSplitY ? kUpperRowSeconds : kLowerRowSeconds;
    // With the middle at 768, a submarine at 300 with speed 500 will be at 770 in the upper row,
    // which is in line, but at 1190 in the lower row, which is not.
    const float ahead = sub->getPositionX() + static_cast<float>(sub->getTag()) * k;
    return std::abs(viewSize.width / 2 - ahead) < kLineOfFire;
}

// Runs each frame while the bomb is loaded and no rest is on. An aimed step waits for a target and
// a random step waits until there is none; otherwise nothing happens and the next frame tries
// again.
void MarineContainer::decideComputerShot() {
    bool target = false;
    for (const CSNode* sub : visibleSubs()) {
        if (!isInLineOfFire(sub)) continue;
        if (sub->getName() == kOtherName) {
            target = true;
        } else if (sub->getPositionY() > kRowSplitY) {
            // Drops a target found earlier too, and the break keeps a later one from restoring it.
            // An own submarine in the lower row doesn't stop the shot.
            target = false;  // its own cat would be hit first
            break;
        }
    }
    // With the plan used up there are no more aimed shots, and this test also guards the index
    // below.
    if (aiStep >= static_cast<int>(aiPlan.size())) {
        if (!target) randomMove();
        return;
    }
    const bool aimed = aiPlan[static_cast<size_t>(aiStep)];
    if (target && aimed) {
        if (tryLaunch()) ++aiStep;
    } else if (!target && !aimed) {
        randomMove();
    }
}

void MarineContainer::randomMove() {
    // About seven draws in ten rest. A rest uses up its step just as a shot does.
    if (Utility::randomInt(0, 1000) > kRestAbove) {
        ++aiStep;
        aiCooldown = kRestSeconds;
        return;
    }
    if (tryLaunch()) ++aiStep;
}

int MarineContainer::bombState() const {
    return bomb ? bomb->getTag() : -1;
}

eng::Vec2 MarineContainer::bombInFx() const {
    if (!bomb) return {};
    // Before the launch the bomb hangs on the turret, so its position has to be converted.
    return bomb->getParent() == fxLayer ? bomb->getPosition()
                                        : fxLayer->convertToNodeSpace(windowPointOf(bomb));
}

MarineContainer* MarineContainer::other() const {
    // Looked up at each call, as the game's side pointers start out null and may be unset while a
    // side is being built.
    return isTop ? game->bottomSide : game->topSide;
}

eng::Vec2 MarineContainer::tapPointInWindow() const {
    return convertToWorldSpace({viewSize.width / 2, viewSize.height / 4});
}
