/*
 * Runs a curling match from building the ice to the final score. Once the opening is over, update
 * starts the first round; from then on a throw is held, released at the edge of the zone and
 * scored when everything rests, and a delayed action starts the next round. The finger never moves
 * a stone directly: touches set a target, the handle on dragNode follows it, and a force-limited
 * joint pulls the stone along. The stone's tag, the joint and roundState together tell which phase
 * a throw is in, so they have to change in step.
 */
#include "games/curling/CurlingGame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Controls/CSNode.h"
#include "core/BaseScene.h"
#include "core/Global.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/input/Touch.h"
#include "engine/physics/NodePlacement.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Layer.h"
#include "games/curling/CurlingBot.h"
#include "games/curling/CurlingContainer.h"
#include "persistence/Utility.h"

namespace {

constexpr eng::Color4B kIce{80, 188, 255, 255};
constexpr BaseGame::ZoomIn kZoom{.from = 1.5f, .wait = 0.2f, .seconds = 1.8f};
constexpr const char* kIceFile = "curling_bg.csb";
constexpr const char* kFlashFile = "curling_bg_flash.csb";
constexpr const char* kDecoFile = "curling_bg_deco%d.csb";
constexpr const char* kSnowFrame = "curling_bg_snowflower_%d.png";
constexpr const char* kKnockSound = "curling.mp3";
constexpr const char* kStonePose = "curling";
constexpr int kDecoZOrder = -1;
constexpr int kDecoCounts[] = {3, 9, 3};  // of deco1, deco2, deco3
constexpr int kSnowflakeCount = 6;
// The house (curling_bg.csb, at the middle of the window) is a solid disc of radius 437, its
// rim soft for a unit or so. The sides' ice colour stops above and below it; beside it the
// ice is laid in thin bands that each reach under the rim, so the disc is not drawn over ice.
constexpr float kHouseSolidRadius = 435;
constexpr float kIceBandHeight = 16;
constexpr float kDecoOff = 220;  // how far beyond the sides a decoration starts and ends
constexpr float kSnowOff = 280;
constexpr float kFlyMargin = 120;  // from the top and bottom edges

// Per frame something flies over the ice with 12 chances in 1001.
bool rollFlight() {
    return Utility::randomInt(0, 1000) <= 11;
}
// The bounds are in hundredths: 600 and 1000 give 6 to 10.
float randomFraction(int low, int high) {
    return static_cast<float>(Utility::randomInt(low, high)) / 100;
}

// The ice beside the house, reaching a window past either edge (a shake shows no gap).
eng::Node* iceBesideHouse(const eng::Size& win) {
    eng::Node* ice = eng::Node::create();
    const eng::Vec2 centre{win.width / 2, win.height / 2};
    const float left = -win.width, right = 2 * win.width;
    auto addPiece = [ice](float x0, float y0, float x1, float y1) {
        if (x1 <= x0 || y1 <= y0) return;
        eng::LayerColor* piece = eng::LayerColor::create(kIce, x1 - x0, y1 - y0);
        piece->setPosition(x0, y0);
        ice->addChild(piece);
    };
    // 870 / 16 is 54.4, rounded up to 55 bands, each then about 15.8 high so that they fill the
    // height exactly.
    const int bands = static_cast<int>(std::ceil(2 * kHouseSolidRadius / kIceBandHeight));
    const float height = 2 * kHouseSolidRadius / static_cast<float>(bands);
    // The last edge is given outright rather than summed, so rounding cannot leave it short of the
    // top.
    auto edge = [height, bands](int i) {
        return i == bands ? kHouseSolidRadius : -kHouseSolidRadius + height * static_cast<float>(i);
    };
    for (int i = 0; i < bands; ++i) {
        // Each edge computed once, so neighbouring bands meet with no gap.
        const float y0 = edge(i), y1 = edge(i + 1);
        // The disc's narrowest width across the band hides the ice over the whole band.
        const float far = std::max(std::abs(y0), std::abs(y1));
        // Half the disc's width at that height, by Pythagoras. The outermost bands have far = 435
        // and half = 0, so their ice runs right across; the middle band reaches to about 7.9 from
        // the centre and gets half = 434.9. The max keeps a rounding error from putting a negative
        // number under the root.
        const float half =
            std::sqrt(std::max(0.0f, kHouseSolidRadius * kHouseSolidRadius - far * far));
        addPiece(left, centre.y + y0, centre.x - half, centre.y + y1);
        addPiece(centre.x + half, centre.y + y0, right, centre.y + y1);
    }
    return ice;
}

// A crossing from one side of the window to the other, at random heights.
struct Crossing {
    eng::Vec2 from, to;
    float seconds = 0;
    // Turned so that a picture heading up the screen heads along the way it flies.
    float rotation() const {
        const eng::Vec2 way = to - from;
        // atan2 counts anticlockwise from the right, while a node's rotation counts clockwise from
        // up. Flying right gives 90 - 0 = 90, straight up 90 - 90 = 0, left 90 - 180 = -90.
        return 90 - eng::radToDeg(std::atan2(way.y, way.x));
    }
};
Crossing rollCrossing(const eng::Size& win, float off) {
    const bool leftwards = Utility::randomInt(0, 100) > 49;
    const int low = static_cast<int>(kFlyMargin);
    const int high = static_cast<int>(win.height - kFlyMargin);
    const float y0 = static_cast<float>(Utility::randomInt(low, high));
    const float y1 = static_cast<float>(Utility::randomInt(low, high));
    Crossing crossing;
    // Both ends lie outside the window by `off`, so a picture no bigger than that appears and
    // vanishes out of sight.
    crossing.from = {leftwards ? win.width + off : -off, y0};
    crossing.to = {leftwards ? -off : win.width + off, y1};
    crossing.seconds = randomFraction(600, 1000);
    return crossing;
}

// Visibility marks what is in use: a flying node is visible and hides itself on arrival, which
// makes it free again. Returns null while all are in flight, and that test must come before the
// roll, whose upper bound would otherwise be -1.
template <class T>
T* pickHidden(const std::vector<T*>& nodes) {
    std::vector<T*> hidden;
    for (T* node : nodes)
        if (!node->isVisible()) hidden.push_back(node);
    if (hidden.empty()) return nullptr;
    return hidden[static_cast<size_t>(Utility::randomInt(0, static_cast<int>(hidden.size()) - 1))];
}

}  // namespace

const GameRecord& CurlingGame::record() {
    static const GameRecord curling{.name = "curling",
                                    .macro = kMacro,
                                    .storeId = kStoreId,
                                    .scene = &scene,
                                    .attachBot = &attachBotAs<CurlingGame, CurlingBot>,
                                    .controls = &controls};
    return curling;
}

// Up (W) pushes the stone out of the throwing zone gently, Enter (Space) hard; left and right
// aim while it goes: a drag from the stone, as a finger would throw it.
ControlTable CurlingGame::controls(const BaseGame&) {
    // The bottom side's starting place, the same one startRound uses, so the drag begins on the
    // stone.
    const eng::Vec2 stone{eng::Director::getInstance()->getWinSize().width / 2, kStartInset};
    auto drag = [stone](PlayerButton button, eng::Vec2 velocity) {
        return KeyBinding{
            .button = button, .kind = KeyBinding::Kind::Drag, .at = stone, .velocity = velocity};
    };
    ControlTable table;
    table.bindings = {
        drag(PlayerButton::Up, {0, kKeyGentlePush}), drag(PlayerButton::Press, {0, kKeyHardPush}),
        drag(PlayerButton::Left, {-kKeyAim, 0}), drag(PlayerButton::Right, {kKeyAim, 0})};
    return table;
}

eng::Scene* CurlingGame::scene() {
    BaseScene* scene = BaseScene::createWithPhysics();
    if (!scene) return nullptr;
    // If the layer cannot be made, the caller still gets a scene, without a game in it.
    if (CurlingGame* layer = create(scene->getPhysicsWorld())) scene->addChild(layer);
    return scene;
}

CurlingGame* CurlingGame::create(eng::PhysicsWorld* world) {
    auto* game = new CurlingGame();
    // Must be set before init runs, since buildIce there hangs the walls and the handle on this
    // world.
    game->physicsWorld = world;
    return eng::createInited(game);
}

// The first ring that fits wins, so kRings has to run from the smallest radius outwards. The bound
// is strict: a stone exactly at `within` falls to the next ring, and beyond the last one it earns
// 0.
int CurlingGame::pointsAt(float distanceFromCentre) {
    for (const Ring& ring : kRings)
        if (distanceFromCentre < ring.within) return ring.points;
    return 0;
}

// The side is kept in the name given by startRound, so it still holds after the turn has passed
// on. Null counts as not top.
bool CurlingGame::isTopStone(const eng::Node* stone) {
    return stone && stone->getName() == kTopName;
}

eng::Vec2 CurlingGame::getCentre() const {
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    return {win.width / 2, win.height / 2};
}

CurlingContainer* CurlingGame::getThrowingSide() const {
    return turnToggle ? topSide : bottomSide;
}

CurlingGame::CurlingGame() {
    listenForTouches({
        .began = [this](const std::vector<eng::Touch*>& t) { touchesBegan(t); },
        .moved = [this](const std::vector<eng::Touch*>& t) { touchesMoved(t); },
        .ended = [this](const std::vector<eng::Touch*>& t) { touchesEnded(t); },
    });
    addSides(bottomSide, topSide, this);
}

bool CurlingGame::init() {
    if (!BaseGame::init()) return false;
    addMenuPause(1);
    Global* global = Global::GetInstance();
    // Flipped for each match, so the sides take turns to open. startRound flips turnToggle once
    // more before the first throw: with true here, the bottom side begins.
    global->firstTurnToggle = !global->firstTurnToggle;
    turnToggle = global->firstTurnToggle;
    buildBackground();
    buildIce();
    startOpenings();
    zoomIn(kZoom);
    return true;
}

void CurlingGame::buildBackground() {
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    setBgColor(kIce, false);
    setBgCover({.top = win.height / 2,
                .left = -1.5f * win.width,
                .right = 1.5f * win.width,
                .bottom = win.height / 2 - kHouseSolidRadius});
    // Shares its z-order with decoNode but is added earlier, so the decorations are drawn over
    // these bands while both stay beneath the house.
    addChild(iceBesideHouse(win), kDecoZOrder);
    CSNode* ice = CSNode::create(kIceFile, "", true);
    ice->setPosition(win.width / 2, win.height / 2);
    addChild(ice);

    flashNode = eng::Node::create();
    addChild(flashNode);
    const int flashes = Utility::randomInt(10, 20);
    for (int i = 0; i < flashes; ++i) {
        CSNode* flash = CSNode::create(kFlashFile, "", true);
        flash->setPosition(static_cast<float>(Utility::randomInt(0, static_cast<int>(win.width))),
                           static_cast<float>(Utility::randomInt(0, static_cast<int>(win.height))));
        // Each flash gets its own speed (0.3 to 1) and size (0.2 to 1), so they do not twinkle in
        // step.
        flash->setSpeedFactor(randomFraction(30, 100));
        flash->setScale(randomFraction(20, 100));
        flashNode->addChild(flash);
    }

    decoNode = eng::Node::create();
    addChild(decoNode, kDecoZOrder);
    char name[64];
    for (int kind = 0; kind < 3; ++kind) {
        std::snprintf(name, sizeof name, kDecoFile, kind + 1);
        for (int i = 0; i < kDecoCounts[kind]; ++i) {
            CSNode* deco = CSNode::create(name, "", true);
            // All 3 + 9 + 3 decorations are made once and start hidden, which is how pickHidden
            // knows they are free.
            deco->setVisible(false);
            decoNode->addChild(deco);
            decos.push_back(deco);
        }
    }
    for (int i = 0; i < kSnowflakeCount; ++i) {
        std::snprintf(name, sizeof name, kSnowFrame, Utility::randomInt(1, 2));
        eng::Sprite* flake = eng::Sprite::createWithSpriteFrameName(name);
        if (!flake) continue;
        flake->setVisible(false);
        // Under flashNode, not decoNode, so flakes pass over the house whereas the decorations
        // pass beneath it.
        flashNode->addChild(flake);
        snowflakes.push_back(flake);
    }
}

// The walls round the window and the handle the dragging finger moves.
void CurlingGame::buildIce() {
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    // Made even without a physics world, because followFinger moves it whenever a finger has
    // moved.
    dragNode = eng::Node::create();
    addChild(dragNode);
    if (!physicsWorld) {
        eng::log("curling: no physics world, the stones cannot slide");
        return;
    }
    // The ice is seen from above, so nothing may pull the stones down the screen; the joint,
    // knocks and damping alone change their speed.
    physicsWorld->setGravity({0, 0});
    physicsWorld->addContactBeginListener(
        [this](const eng::PhysicsContact& contact) { return onContactBegin(contact); }, this);
    eng::Node* border = eng::Node::create();
    border->setPosition(win.width / 2, win.height / 2);
    addChild(border);
    eng::PhysicsBody* walls = eng::PhysicsBody::createEdgeBox(
        {win.width - kBorderInset, win.height - kBorderInset}, {}, kBorderWidth);
    // Without the test bits, hits on the walls would not reach onContactBegin and would make no
    // sound.
    walls->setContactTestBitmask(eng::PhysicsBody::kAllBits);
    physicsWorld->addBody(walls, border);
    // A static body is not moved by forces, so the joint draws the stone to the handle and never
    // the handle to the stone.
    eng::PhysicsBody* handle = eng::PhysicsBody::createStatic();
    handle->setContactTestBitmask(eng::PhysicsBody::kAllBits);
    physicsWorld->addBody(handle, dragNode);
}

// Null without a physics world or a body; isEverythingResting takes such a stone to be at rest,
// and addJoint does nothing.
eng::PhysicsBody* CurlingGame::bodyOf(const eng::Node* node) const {
    return physicsWorld ? physicsWorld->getBody(node) : nullptr;
}

// --- the per-frame step --------------------------------------------------------------------

void CurlingGame::update(float dt) {
    BaseGame::update(dt);
    followFinger();
    flyDecorations();
    // This state covers the opening alone. Later rounds are started by the action in scoreThrow,
    // which goes from kScored straight back to kPlaying.
    if (roundState == kWaiting) {
        if (startPlayWhenReady()) startRound();
        return;
    }
    if (roundState != kPlaying) return;
    // Comes before the resting test, which cannot pass while the current stone still carries the
    // unreleased tag.
    releaseIfOutOfZone();
    if (isEverythingResting()) scoreThrow();
}

void CurlingGame::startRound() {
    ++throwCount;
    roundState = kPlaying;
    // Flipped before anything else is set up, since the entering stone, its name, place and
    // rotation all depend on whose turn it is now.
    turnToggle = !turnToggle;
    getThrowingSide()->enterRole();

    const eng::Size win = eng::Director::getInstance()->getWinSize();
    CSNode* stone = Global::GetInstance()->genPlayer(turnToggle, kStonePose, "", false);
    stone->setName(turnToggle ? kTopName : kBottomName);
    // Keeps the round open however long the player waits: a stone lying still with this tag does
    // not count as thrown.
    stone->setTag(kUnreleasedTag);
    if (turnToggle) {
        stone->setPosition(win.width / 2, win.height - kStartInset);
        stone->setRotation(180);
    } else {
        stone->setPosition(win.width / 2, kStartInset);
        stone->setRotation(0);
    }
    addChild(stone, kStoneZOrder);
    stones.push_back(stone);
    currentStone = stone;
    // The body exists while the stone is still hidden, so it may overlap one that came to rest
    // here; onContactBegin lets the two pass through each other until this one is held.
    makeStoneBody(stone);
    stone->setScale(kAppearScale);
    stone->setVisible(false);
    eng::Action* appear =
        eng::Sequence::create({eng::DelayTime::create(kAppearDelay), eng::Show::create(),
                               eng::ScaleTo::create(0.2f, 1.05f), eng::ScaleTo::create(0.08f, 1),
                               eng::CallFunc::create([this] { onLayWhite(); })});
    appear->setTag(kAppearActionTag);
    stone->runAction(appear);
    removeJoint();
}

void CurlingGame::makeStoneBody(CSNode* stone) {
    if (!physicsWorld) return;
    eng::PhysicsBody* body = eng::PhysicsBody::createCircle(kStoneRadius);
    // Asks for contact callbacks with everything, which the knock sound and the pass-through rule
    // both rely on.
    body->setContactTestBitmask(eng::PhysicsBody::kAllBits);
    // With no gravity there is no friction against the ice, so this damping is what brings a
    // sliding stone to rest.
    body->setLinearDamping(kStoneDamping);
    body->setAngularDamping(kStoneDamping);
    // Faster than this the drag could never throw it; it keeps the walls solid at any pull.
    body->setVelocityLimit(kStoneSpeedLimit);
    physicsWorld->addBody(body, stone);
}

// Runs at the end of the stone's appearing. Both sides are told, so a band left on the other side
// goes as this one comes.
void CurlingGame::onLayWhite() {
    topSide->showHideWhiteLay(turnToggle);
    bottomSide->showHideWhiteLay(!turnToggle);
}

// A stone leaves the thrower's hold once it is out of their zone or in a side strip.
void CurlingGame::releaseIfOutOfZone() {
    // No joint means that nobody has taken hold yet or the stone has already gone, and in both
    // cases there is nothing to release.
    if (!joint || !currentStone) return;
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    // The stone's middle counts, not its rim, so part of it may stick out of the zone while it is
    // still held.
    const eng::Vec2 at = eng::getScenePosition(*currentStone);
    bool out = at.x < kSideStrip || at.x > win.width - kSideStrip;
    if (isTopStone(currentStone))
        out = out || at.y < win.height - kZoneDepth;
    else
        out = out || at.y > kZoneDepth;
    if (!out) return;
    // Tag and joint change together. An unreleased stone without a joint would count as waiting
    // and glide through the others, and the round could not end.
    currentStone->setTag(kReleasedTag);
    removeJoint();
    topSide->showHideWhiteLay(false);
    bottomSide->showHideWhiteLay(false);
}

bool CurlingGame::isEverythingResting() const {
    // Looks at the whole ice, not just the thrown stone, because a stone it struck may go on
    // sliding after it has stopped.
    for (const CSNode* stone : stones) {
        if (stone->getTag() == kUnreleasedTag) return false;
        const eng::PhysicsBody* body = bodyOf(stone);
        // Squared speeds are compared, which spares a root per stone; kRestSpeedSquared is
        // therefore in squared units.
        if (body && body->getVelocity().lengthSquared() > kRestSpeedSquared) return false;
    }
    return true;
}

// Counted afresh from where the stones lie, not added up throw by throw, so a side loses points
// when its stone is knocked outwards. Both sides score at once, whoever threw.
CurlingGame::Totals CurlingGame::countStones() const {
    Totals totals;
    const eng::Vec2 centre = getCentre();
    for (const CSNode* stone : stones) {
        const int points = pointsAt(eng::getScenePosition(*stone).distance(centre));
        (isTopStone(stone) ? totals.top : totals.bottom) += points;
    }
    return totals;
}

void CurlingGame::scoreThrow() {
    // Set first, so the frames that pass during the delay below do not score the same throw again.
    roundState = kScored;
    const Totals totals = countStones();
    Global* global = Global::GetInstance();
    global->topScore = static_cast<int16_t>(totals.top);
    global->bottomScore = static_cast<int16_t>(totals.bottom);
    bottomSide->setScore(totals.bottom);
    topSide->setScore(totals.top);
    // startRound raises throwCount for either side, so kThrows is the total of both sides
    // together.
    if (throwCount >= kThrows) {
        gameSet(kGameSetDelay);
        return;
    }
    runAction(eng::Sequence::create({eng::DelayTime::create(kNextThrowDelay),
                                     eng::CallFunc::create([this] { startRound(); })}));
}

// --- touches and the drag --------------------------------------------------------------------

void CurlingGame::touchesBegan(const std::vector<eng::Touch*>& touches) {
    if (!bottomSide->isReady) return;
    for (const eng::Touch* touch : touches) {
        if (dragTouch) continue;
        // The first finger down takes the drag even if it misses the stone, and others are ignored
        // until it lifts.
        dragTouch = touch->getId();
        // With a joint in place no second one is made, yet the finger keeps the drag: its moves
        // shift the handle, so it takes over the pull on a stone that an earlier finger let go.
        if (joint || !currentStone || currentStone->getTag() != kUnreleasedTag) continue;
        if (eng::getScenePosition(*currentStone).distance(touch->getLocation()) >= kGrabReach)
            continue;
        addJoint();
        topSide->eraseBubble();
        bottomSide->eraseBubble();
    }
}

void CurlingGame::touchesMoved(const std::vector<eng::Touch*>& touches) {
    if (!bottomSide->isReady) return;
    for (const eng::Touch* touch : touches)
        if (dragTouch == touch->getId()) dragTarget = convertToNodeSpace(touch->getLocation());
}

// The handle goes where the finger is after the physics step, never before a new joint has
// taken hold: a finger that lands and flicks within one frame would otherwise pin the stone
// at the flick's far end, with nothing left to pull it.
void CurlingGame::followFinger() {
    if (!dragTarget) return;
    dragNode->setPosition(*dragTarget);
    dragTarget.reset();
}

// The joint stays: the stone keeps being pulled to where the finger last was.
void CurlingGame::touchesEnded(const std::vector<eng::Touch*>& touches) {
    if (!bottomSide->isReady) return;
    for (const eng::Touch* touch : touches)
        if (dragTouch == touch->getId()) dragTouch.reset();
}

void CurlingGame::addJoint() {
    eng::PhysicsBody* stoneBody = bodyOf(currentStone);
    eng::PhysicsBody* handle = bodyOf(dragNode);
    if (!stoneBody || !handle) return;
    const eng::Vec2 at = eng::getScenePosition(*currentStone);
    // The handle starts right on the stone, so the joint begins unstretched and taking hold gives
    // no jerk, even when the finger lands off the middle.
    dragNode->setPosition(convertToNodeSpace(at));
    // A target left from before the grab would make followFinger pull the new joint away at once.
    dragTarget.reset();
    removeJoint();
    joint = eng::PhysicsPinJoint::create(handle, stoneBody, at);
    if (!joint) return;
    // Scaling by mass caps the acceleration at kPullPerMass whatever the stone weighs, since force
    // / mass cancels it out. The cap also lets the stone trail behind a fast finger instead of
    // sticking to it.
    joint->setMaxForce(stoneBody->getMass() * kPullPerMass);
    physicsWorld->addJoint(joint);
}

// Does nothing when no joint is held. The pointer has to be cleared, as a null joint is how other
// methods tell that the stone is free.
void CurlingGame::removeJoint() {
    if (!joint) return;
    if (physicsWorld) physicsWorld->removeJoint(joint);
    joint = nullptr;
}

// --- contacts ------------------------------------------------------------------------------------

bool CurlingGame::isWaitingStone(const eng::PhysicsBody* body) const {
    return body && currentStone && body->getNode() == currentStone &&
           currentStone->getTag() == kUnreleasedTag && !joint;
}

bool CurlingGame::onContactBegin(const eng::PhysicsContact& contact) {
    // Stones are the CSNode bodies here; the walls and the handle hang on plain nodes, so a knock
    // against the border goes on to the sound.
    const bool stoneA = dynamic_cast<CSNode*>(contact.bodyA->getNode()) != nullptr;
    const bool stoneB = dynamic_cast<CSNode*>(contact.bodyB->getNode()) != nullptr;
    // A stone nobody has taken hold of yet passes through the others until they are apart.
    if (stoneA && stoneB && (isWaitingStone(contact.bodyA) || isWaitingStone(contact.bodyB)))
        return false;
    // Louder the faster the two bodies go: speeds that add up to half of kContactGainSpeed play at
    // 0.5, and from the full value on the gain stays at 1.
    const float gain =
        (contact.velocityA.length() + contact.velocityB.length()) / kContactGainSpeed;
    Utility::playSFX(kKnockSound, false, std::clamp(gain, 0.0f, 1.0f));
    return true;
}

// --- the life on the ice -----------------------------------------------------------------------

void CurlingGame::flyDecorations() {
    // One roll launches a decoration and a snowflake together; at 60 frames a second that comes to
    // about 0.7 launches a second.
    if (!rollFlight()) return;
    flyDecoration();
    flySnowflake();
}

void CurlingGame::flyDecoration() {
    CSNode* deco = pickHidden(decos);
    if (!deco) return;
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    deco->setSpeedFactor(randomFraction(60, 120));
    const Crossing crossing = rollCrossing(win, kDecoOff);
    deco->setPosition(crossing.from);
    deco->setRotation(crossing.rotation());
    deco->setVisible(true);
    // The closing Hide returns the decoration to the ones pickHidden may choose.
    deco->runAction(eng::Sequence::create(
        {eng::MoveTo::create(crossing.seconds, crossing.to), eng::Hide::create()}));
}

void CurlingGame::flySnowflake() {
    eng::Sprite* flake = pickHidden(snowflakes);
    if (!flake) return;
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    const Crossing crossing = rollCrossing(win, kSnowOff);
    float turn = static_cast<float>(Utility::randomInt(180, 400));
    if (Utility::randomInt(0, 100) <= 50) turn = -turn;
    const auto fadeTo = static_cast<uint8_t>(Utility::randomInt(10, 120));
    flake->setPosition(crossing.from);
    // The last flight left the flake faded to somewhere between 10 and 120, so it is made opaque
    // again. Its rotation needs no reset, as RotateBy turns on from any angle.
    flake->setOpacity(255);
    flake->setVisible(true);
    flake->runAction(eng::Sequence::create(
        {eng::Spawn::create({eng::MoveTo::create(crossing.seconds, crossing.to),
                             eng::RotateBy::create(crossing.seconds, turn),
                             eng::FadeTo::create(crossing.seconds, fadeTo)}),
         eng::Hide::create()}));
}
