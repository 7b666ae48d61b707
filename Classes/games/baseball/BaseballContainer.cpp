/*
 * Runs one end of the rally. A press, from a button or from playComputer, reaches batCB, which
 * steps the cat into a lane; anim_role plays the swing and roleShowBack makes the cat ready again.
 * hitTheBall sends the ball out, and the end of that flight calls appearBall on the other side. A
 * ball nobody bats ends in onBomb, which scores for the other side and, through the loser's
 * fly-off, starts the next round. Both sides share the game's ballTime and hitCount. enterRole has
 * to reset a side before each round.
 */
#include "games/baseball/BaseballContainer.h"

#include <algorithm>
#include <cmath>

#include "Controls/CSNode.h"
#include "Controls/MenuAdvance.h"
#include "Controls/MenuItemSpritePro.h"
#include "core/Global.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/render/ClippingNodes.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ShapeNode.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Layer.h"
#include "games/baseball/BaseballGame.h"
#include "match/ComputerThreshold.h"
#include "match/Explosion.h"
#include "persistence/Utility.h"

namespace {

constexpr const char* kBoardFile = "baseball_bg.csb";
constexpr const char* kArrowFile = "baseball_arrow.csb";
constexpr const char* kSpotlightFile = "baseball_spotlight.csb";
constexpr const char* kCollideFile = "ingame/ingame_collide_effect.csb";
constexpr const char* kBallFrame = "baseball_ball.png";
constexpr const char* kGhostFrame = "baseball_ghost.png";
constexpr const char* kShadowFrame = "baseball_shadow.png";
constexpr const char* kButtonFrame = "baseball_btn.png";
constexpr const char* kButtonHintFrame = "baseball_btn_white.png";
constexpr const char* kLightFrame = "baseball_winlight.png";
constexpr const char* kSloganFormat = "baseball_slogan_%d";
constexpr const char* kWinFrame = "slogan_win.png";
constexpr const char* kLostFrame = "slogan_lost.png";
constexpr const char* kApplauseSound = "applause.mp3";
constexpr const char* kDriveSound = "drive.mp3";
constexpr const char* kMissSound = "drivemiss.mp3";
constexpr float kOffScreen = -9999;
constexpr eng::Vec2 kBallOffBat{-70, 100};  // where the served ball leaves the bat
constexpr float kCollideRise = 16;
constexpr eng::Color3B kFlashRed{230, 30, 30};
// One tint lasts this long, so a full red and white cycle in markInReach takes 0.02 seconds.
constexpr float kFlashSeconds = 0.01f;
constexpr float kStepSeconds = 0.01f;  // into the lane
constexpr float kSwingDelay = 0.05f;
constexpr float kHintBlinkSeconds = 0.4f;
constexpr unsigned kHintBlinks = 3;
constexpr eng::Vec2 kBannerHalf{125, 50};
constexpr float kResultBlinkSeconds = 0.5f;
constexpr unsigned kResultBlinks = 3;
constexpr eng::Color4B kEndBand{0, 0, 0, 240};
constexpr float kEndBandHeight = 80;
constexpr float kEndBandSeconds = 0.2f;
constexpr float kSwayBack = 8, kSwayBackSeconds = 0.24f;
constexpr float kSwayLost = 32, kSwayLostSeconds = 0.8f;
constexpr float kSandScale = 2;
constexpr float kParticleScale = 0.4f;
constexpr int kParticleZOrder = 2;
constexpr int kGhostZOrder = 1;
constexpr float kBlastScale = 2;
// The computer returns every ball until the round's hit count reaches a number from its
// level's range.
constexpr ComputerThreshold::Table kReturnsUntil{{{2, 4}, {7, 9}, {13, 16}}};

// Gives a RotateTo angle of 40 to 80 percent of the distance back to the middle. A ball bound for
// lane 1 passes -262, and a draw of 50 turns it to -131 degrees; a ball on the middle line gets 0.
float randomTurn(float towards) {
    return static_cast<float>(Utility::randomInt(40, 80)) / 100 * towards;
}

}  // namespace

BaseballContainer* BaseballContainer::create(bool isTop, BaseballGame* game) {
    return eng::createInited(new BaseballContainer(isTop, game));
}

BaseballContainer::BaseballContainer(bool top, BaseballGame* owner)
    : SideContainer(top), game(owner) {
    const float w = viewSize.width, h = viewSize.height;
    eng::Node* sand = addParallelBg("baseball_bg_sand", 1600, {1800, 200}, 3, {500, 40}, true);
    sand->setScale(kSandScale);
    // Each side keeps to its own half. For the bottom side the edge is h / 2, and appearBall
    // starts its ball 128 above that, beyond the edge.
    setClipRect(top ? eng::Rect{0, h / 2, w, h / 2} : eng::Rect{0, 0, w, h / 2});
    // The crowd sounds once for both sides.
    if (top) Utility::playSFX(kApplauseSound, false, 0.8f, 1);

    // The board has to exist before buildBanner, which looks up its place in it through
    // boardChild.
    board = CSNode::create(kBoardFile, "", true);
    board->setPositionX(w / 2);
    addChild(board);
    buildRole();
    buildBanner();
    buildButtons();

    collideEffect = CSNode::create(kCollideFile, "long", false);
    collideEffect->setPositionX(kOffScreen);
    addChild(collideEffect, kCollideZOrder);
    collideEffect->pauseAnim();
    starParticle = Global::GetInstance()->genParticle_star();
    starParticle->setScale(kParticleScale);
    addChild(starParticle, kParticleZOrder);
}

// A board without a place still plays: an empty node stands in.
eng::Node* BaseballContainer::boardChild(int tag) {
    eng::Node* root = board->getRootNode();
    eng::Node* child = root ? root->getChildByTag(tag) : nullptr;
    if (child) return child;
    eng::log("baseball: %s has no child tagged %d", kBoardFile, tag);
    child = eng::Node::create();
    board->addChild(child, 0, tag);
    return child;
}

// The cat at the plate: its shadow, the front figure that serves and swings, and the figure
// seen from behind that waits for the ball, swaying; the blur it leaves between lanes.
void BaseballContainer::buildRole() {
    roleAnchor = eng::Node::create();
    roleAnchor->setPosition(viewSize.width / 2, kRoleY);
    addChild(roleAnchor, kRoleZOrder);
    // The ghost is a sibling of roleAnchor, not its child: as a child it would jump along with the
    // cat and could not lag behind. The negative anchor lifts the picture a fifth of its height
    // above its position.
    ghost = eng::Sprite::createWithSpriteFrameName(kGhostFrame);
    ghost->setAnchorPoint({0.5f, -0.2f});
    ghost->setPosition(roleAnchor->getPosition());
    ghost->setVisible(false);
    addChild(ghost, kGhostZOrder);
    eng::Sprite* shadow = eng::Sprite::createWithSpriteFrameName(kShadowFrame);
    shadow->setPositionY(8);
    roleAnchor->addChild(shadow);

    // The figures sit on a node of their own, so the cat is smaller on a narrow screen while
    // roleAnchor keeps the scale the round's end flies it off with.
    figures_ = eng::Node::create();
    // The floor of 0.75 holds only for the width factor; a smaller phone factor still wins. With a
    // width factor of 0.6 and a phone factor of 1 the scale is 0.86 * 0.75 = 0.645.
    const float narrow = std::clamp(getHoriScaleFactor(), kNarrowestFigureShare, 1.f);
    figures_->setScale(kFigureScale * std::min(Utility::getPhoneXScale(), narrow));
    roleAnchor->addChild(figures_);
    Global* global = Global::GetInstance();
    batter = global->genPlayer(isTop, "baseball", "idle", true);
    // An empty node replaces a figure that could not be made, so the rest of the class can use
    // batter, and likewise backRole and batterProp, without null checks.
    if (!batter) batter = CSNode::create("", "", false);
    figures_->addChild(batter);
    eng::Node* root = batter->getRootNode();
    eng::Node* figure = root ? root->getChildByTag(kPropTag) : nullptr;
    eng::Node* arm = figure ? figure->getChildByTag(kPropTag) : nullptr;
    batterProp = arm ? arm->getChildByTag(kPropTag) : nullptr;
    if (!batterProp) {
        eng::log("baseball: the batter has no bat (tags %d/%d/%d)", kPropTag, kPropTag, kPropTag);
        batterProp = eng::Node::create();
        batter->addChild(batterProp);
    }
    // The bat stays hidden until enterRole shows it for the first round.
    batterProp->setVisible(false);

    backRole = global->genPlayer(isTop, "baseball_back", "", true);
    if (!backRole) backRole = CSNode::create("", "", false);
    backRole->setVisible(false);
    figures_->addChild(backRole);
    backRole->runAction(global->genSwayForeverAction(kSwayBack, kSwayBackSeconds));
}

// The scoreboard's window: three slogans scroll through it; the round's result takes its
// place at the end of a round.
void BaseballContainer::buildBanner() {
    eng::Node* place = boardChild(kBannerTag);
    eng::ShapeNode* stencil = eng::ShapeNode::create();
    // The stencil is 250 by 100, as wide as one kSloganWidth step, so a single slogan fills the
    // window when the scroll is at rest.
    stencil->drawSolidRect({-kBannerHalf.x, -kBannerHalf.y}, {kBannerHalf.x, kBannerHalf.y},
                           {255, 255, 255, 255});
    eng::ClippingNode* window = eng::ClippingNode::create(stencil);
    place->addChild(window);
    for (int i = 1; i <= 3; ++i) {
        // The longest name, such as baseball_slogan_3, takes 17 characters and the terminator, so
        // it fits.
        char name[32];
        std::snprintf(name, sizeof name, kSloganFormat, i);
        eng::Sprite* slogan =
            eng::Sprite::createWithSpriteFrameName(Utility::genLanSpec(name, "png"));
        slogan->setPositionX(kSloganWidth * static_cast<float>(i - 1));
        window->addChild(slogan);
        slogans.push_back(slogan);
    }
    resultNode = eng::Node::create();
    resultNode->setVisible(false);
    place->addChild(resultNode);
    resultNode->addChild(eng::Sprite::createWithSpriteFrameName(kWinFrame), 1, kWinTag);
    resultNode->addChild(eng::Sprite::createWithSpriteFrameName(kLostFrame), 0, kLostTag);
    schedule([this](float dt) { sloganSch(dt); }, kSloganSeconds, "slogans");
}

// The menu, the blinking hints and the serve arrows share the same three x positions, -360, 0 and
// 360 about the middle. Hints and arrows are shown or hidden as a whole through their parent node,
// so the endless blink of a single hint never needs to be stopped.
void BaseballContainer::buildButtons() {
    const eng::Vec2 at{viewSize.width / 2, kMenuY};
    batMenu = MenuAdvance::create();
    batMenu->setPosition(at);
    // The swing has to count from the moment the finger lands, since canHitFrom judges the ball's
    // height at that instant.
    batMenu->setTouchMode(MenuAdvance::kFireOnPress);
    batMenu->setClickSound("");
    addChild(batMenu, kMenuZOrder);
    hintNode = eng::Node::create();
    hintNode->setPosition(at);
    hintNode->setVisible(false);
    addChild(hintNode, kMenuZOrder);
    arrowNode = eng::Node::create();
    arrowNode->setPosition(at + eng::Vec2{0, kArrowRise});
    addChild(arrowNode, kArrowZOrder);
    for (int k = -1; k <= 1; ++k) {
        const float x = kLaneSpacing * static_cast<float>(k);
        MenuItemSpritePro* button =
            MenuItemSpritePro::create(eng::Sprite::createWithSpriteFrameName(kButtonFrame),
                                      [this](eng::MenuItem* item) { batCB(item); });
        button->setEffectFlags(MenuItemSpritePro::kEffectDarken);
        button->setPosition(x, 0);
        // The tag is the lane that batCB reads back from the pressed item.
        button->setTag(k);
        batMenu->addChild(button);
        CSNode* arrow = CSNode::create(kArrowFile, "", true);
        arrow->setPositionX(x);
        arrowNode->addChild(arrow);
        eng::Sprite* hint = eng::Sprite::createWithSpriteFrameName(kButtonHintFrame);
        hint->setPositionX(x);
        hint->runAction(
            eng::RepeatForever::create(eng::Blink::create(kHintBlinkSeconds, kHintBlinks)));
        hintNode->addChild(hint);
    }
    arrowNode->setVisible(false);
    // Presses stay off until onReadyOver turns them on.
    batMenu->setEnabled(false, true);
}

void BaseballContainer::startAnim() {
    // Set before the base call, so the delay is already in place when the base class starts the
    // opening.
    startDelay = kOpeningDelay;
    SideContainer::startAnim();
}

void BaseballContainer::onAnimOver() {
    SideContainer::onAnimOver();
}

void BaseballContainer::onReadyOver() {
    SideContainer::onReadyOver();
    ghost->setVisible(true);
    batMenu->setEnabled(true, true);
    // The computer presses through batCB; its buttons stay bright but take no finger.
    if (isAI) batMenu->setEnabled(false, false);
}

// Moves the three slogans one width left every five seconds. From 0, 250 and 500 they go to -250,
// 0 and 250; at the next tick the one at -250 is first put at 500 and so ends at 250. The
// one-second move must stay shorter than the tick, or two moves would overlap.
void BaseballContainer::sloganSch(float) {
    for (eng::Sprite* slogan : slogans) {
        if (slogan->getPositionX() < 0) slogan->setPositionX(2 * kSloganWidth);
        slogan->runAction(eng::EaseSineOut::create(eng::MoveBy::create(1, {-kSloganWidth, 0})));
    }
}

// Undoes all that anim_clear and the fly-off left behind: the result, the band, the figure, and
// the anchor's place and scale. The two visibilities set here also steer the play: a visible arrow
// is the computer's cue to serve, and a hidden backRole makes the next press in batCB a serve.
void BaseballContainer::enterRole(bool isServer) {
    for (eng::Sprite* slogan : slogans)
        slogan->setVisible(true);
    resultNode->setVisible(false);
    batMenu->setVisible(true);
    arrowNode->setVisible(isServer);
    hintNode->setVisible(false);
    removeChildByTag(kBandTag);
    roleAnchor->removeChildByTag(kResultRoleTag);
    roleAnchor->setPosition(viewSize.width / 2, kRoleY);
    roleAnchor->setScale(1);
    roleAnchor->setName(kReady);
    kicking_ = false;
    backRole->setVisible(!isServer);
    batter->setVisible(isServer);
    batterProp->setVisible(true);
    batter->play("idle", true);
    refreshAIThres();
}

// The ball flashes from 800 down but can be hit only below 600, so the flash is an early warning.
// A press in the right lane with the ball at 700 returns false, and one with it at 500 returns
// true.
bool BaseballContainer::canHitFrom(int lane) const {
    if (!ball || ball->getName() != kBallCanHit || ball->getTag() != lane) return false;
    const float y = ball->getPositionY();
    return y > kHitLow && y < kHitHigh;
}

void BaseballContainer::batCB(eng::Node* item) {
    // A non-empty name means a swing is under way, and roleShowBack clears it only at the swing's
    // last frame. A press that misses therefore costs the player that whole time.
    if (!item || !roleAnchor->getName().empty()) return;
    const int lane = item->getTag();
    if (lane < -1 || lane > 1) return;
    // The hit is settled at once, before the cat has moved; the step and the swing that follow are
    // only shown and do not change the outcome.
    const bool hit = canHitFrom(lane);
    if (hit) hitTheBall();
    arrowNode->setVisible(false);
    const bool waiting = backRole->isVisible();
    roleAnchor->setName(waiting ? kDrive : kServe);
    const eng::Vec2 into{viewSize.width / 2 + kLaneSpacing * static_cast<float>(lane),
                         roleAnchor->getPositionY()};
    roleAnchor->runAction(eng::Sequence::create({eng::MoveTo::create(kStepSeconds, into),
                                                 eng::DelayTime::create(kSwingDelay),
                                                 eng::CallFunc::create([this] { anim_role(); })}));
    if (!hit && waiting)
        Utility::playSFX(kMissSound, false, 0.8f, 1);
    else
        Utility::playSFX(kDriveSound, false, 0.6f / game->ballTime, 1);
}

// Runs about 0.06 seconds after the press, at the end of batCB's sequence. The anchor's name
// doubles as the name of the animation to play, so kServe and kDrive must match the batter's file.
void BaseballContainer::anim_role() {
    const std::string swing = roleAnchor->getName();
    if (swing.empty()) return;
    backRole->setVisible(false);
    batter->setVisible(true);
    batter->play(swing, false);
    batter->setLastFrameCallFunc([this] { roleShowBack(); });
    if (swing == kServe) {
        // From here update polls kickBallSch each frame until the ball leaves the bat.
        kicking_ = true;
        kickWait_ = 0;
    }
}

// From the first swing on the side waits from behind; a serve whose file ended before the
// ball left the bat still lets it go now.
void BaseballContainer::roleShowBack() {
    if (kicking_) kickBall();
    backRole->setVisible(true);
    batter->setVisible(false);
    roleAnchor->setName(kReady);
    // The callback belongs to one swing; anim_role sets it anew for the next.
    batter->setLastFrameCallFunc({});
}

// Lets the ball go on the first frame past contact. The other two conditions keep the round from
// hanging when the file has no timeline, plays something else, or never gets to that frame.
void BaseballContainer::kickBallSch(float dt) {
    kickWait_ += dt;
    const eng::Timeline* timeline = batter->getTimeline();
    const bool pastContact = batter->getCurFrameIndex() > kServeHitFrame;
    const bool serveOver =
        !timeline || timeline->hasReachedEnd() || batter->getCurAnimName() != kServe;
    if (pastContact || serveOver || kickWait_ > kServeLongest) kickBall();
}

void BaseballContainer::kickBall() {
    if (!kicking_) return;
    // Cleared first, so that whichever of kickBallSch and roleShowBack comes first serves the ball
    // and the other finds nothing to do.
    kicking_ = false;
    removeBall();
    ball = eng::Sprite::createWithSpriteFrameName(kBallFrame);
    ball->setName(kBallHit);
    ball->setPosition(roleAnchor->getPosition() + kBallOffBat);
    addChild(ball, kBallZOrder);
    hitTheBall();
}

// Sends the ball away, for a serve and a return alike. The path bends outward and then closes in
// on the middle: a ball 240 right of it is pulled towards 400 and ends 30 right of it.
void BaseballContainer::hitTheBall() {
    if (!ball) return;
    hintNode->setVisible(false);
    // Ends the flash and also the incoming flight, whose last step would otherwise call onBomb on
    // a ball that was returned. The flash may stop on red, hence the white.
    ball->stopAllActions();
    ball->setColor(eng::Color3B::white());
    // Once batted it is out of reach: a second press on the way out must not count again.
    ball->setName(kBallHit);
    collideEffect->setPosition(ball->getPositionX(), roleAnchor->getPositionY() + kCollideRise);
    collideEffect->play("long", false);
    collideEffect->resumeAnim();

    const float middle = viewSize.width / 2;
    const float b = ball->getPositionX();
    // Read before ballTime is shortened below, so this flight keeps the old pace and the other
    // side's ball comes in at the new one.
    const float f = BaseballGame::kOutFlightShare * game->ballTime;
    const eng::BezierPath path{
        {b, 500},
        {b + (b - middle) / 1.5f, 800},
        {middle + (b - middle) * 0.125f, viewSize.height / 2 - kOutEndBelowMiddle}};
    ball->setScale(kArriveScale);
    ball->runAction(eng::Sequence::create(
        {eng::Spawn::create({eng::EaseSineIn::create(eng::ScaleTo::create(f, 1)),
                             eng::EaseCubicOut::create(eng::BezierTo::create(f, path)),
                             eng::RotateTo::create(f, randomTurn(middle - b))}),
         eng::CallFunc::create([this] { onSpotlight(); }), eng::DelayTime::create(f / 10),
         eng::CallFunc::create([this] { onBallDisappear(); })}));
    game->ballTime = BaseballGame::ballTimeAfterHit(game->ballTime);
    // A serve counts too, so the first return of a round is hit number two.
    ++game->hitCount;
}

void BaseballContainer::onSpotlight() {
    if (!ball) return;
    CSNode* light = CSNode::create(kSpotlightFile, "", false);
    light->removeAtEnd = true;
    light->setPosition(ball->getPosition());
    addChild(light, kSpotlightZOrder);
    // Only hidden, not removed: the ball still runs the sequence that calls onBallDisappear a
    // tenth of the flight time later.
    ball->setVisible(false);
}

void BaseballContainer::onBallDisappear() {
    removeBall();
    game->otherSide(this)->appearBall();
}

void BaseballContainer::removeBall() {
    if (!ball) return;
    ball->removeFromParent();
    // A null ball means none on this side, and the checks across the class rely on it.
    ball = nullptr;
}

// The lane is drawn afresh here, so where the other side batted the ball has no bearing on where
// it arrives. For lane 1 the path swings out towards 524 right of the middle and ends at 262,
// below the player's edge. Unless hitTheBall stops it, the sequence ends in onBomb.
void BaseballContainer::appearBall() {
    removeBall();
    const float middle = viewSize.width / 2;
    const int lane = Utility::randomInt(-1, 1);
    ball = eng::Sprite::createWithSpriteFrameName(kBallFrame);
    ball->setName(kBallAppear);
    ball->setTag(lane);
    ball->setPosition(middle, viewSize.height / 2 + kAppearRise);
    ball->setScale(kAppearScale);
    addChild(ball, kBallZOrder);
    const float t = game->ballTime;
    const float e = middle + kBallLaneSpacing * static_cast<float>(lane);
    const eng::BezierPath path{{e, 600}, {e + (e - middle), 300}, {e, kBallEndY}};
    ball->runAction(eng::Sequence::create(
        {eng::Spawn::create({eng::EaseSineOut::create(eng::ScaleTo::create(t, kArriveScale)),
                             eng::EaseCubicIn::create(eng::BezierTo::create(t, path)),
                             eng::RotateTo::create(t, randomTurn(middle - e))}),
         eng::CallFunc::create([this] { onBomb(); })}));
}

void BaseballContainer::update(float dt) {
    SideContainer::update(dt);
    followWithGhost(dt);
    // Comes before playComputer, so a ball that falls into reach can be answered in the same
    // frame.
    markInReach();
    if (kicking_) kickBallSch(dt);
    // A swing still running when the round ends would show a figure again from roleShowBack, so
    // both are hidden each frame while the menu is hidden.
    if (!batMenu->isVisible()) {
        backRole->setVisible(false);
        batter->setVisible(false);
    }
    if (isReady && isAI) playComputer();
}

void BaseballContainer::followWithGhost(float dt) {
    const float anchorX = roleAnchor->getPositionX();
    float x = ghost->getPositionX();
    // Closes a share of the gap each frame: 360 points behind at 60 frames a second, it moves 360
    // / 60 * 9 = 54.
    x += (anchorX - x) * dt * kGhostFollowRate;
    ghost->setPositionX(x);
    if (isReady) ghost->setVisible(batMenu->isVisible() && std::abs(x - anchorX) > kGhostShowsFrom);
}

void BaseballContainer::markInReach() {
    // The change of name makes this happen once per ball; without it every frame would add another
    // endless flash.
    if (!ball || ball->getName() != kBallAppear || ball->getPositionY() >= kCanHitBelow) return;
    ball->setName(kBallCanHit);
    ball->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::TintTo::create(kFlashSeconds, kFlashRed),
                               eng::TintTo::create(kFlashSeconds, eng::Color3B::white())})));
    hintNode->setVisible(true);
}

// Serves at once into a random lane; returns every ball in the zone until the round's hits
// reach its threshold, and from then on swings at a neighbouring lane.
void BaseballContainer::playComputer() {
    if (!roleAnchor->getName().empty()) return;
    if (arrowNode->isVisible()) {
        // A bare node stands in for a button, as batCB reads nothing but its tag.
        eng::Node* pick = eng::Node::create();
        pick->setTag(Utility::randomInt(-1, 1));
        batCB(pick);
        return;
    }
    if (!ball || ball->getName() != kBallCanHit) return;
    const float y = ball->getPositionY();
    if (!(y > 0 && y < kComputerSwingBelow)) return;
    int lane = ball->getTag();
    // With a threshold of 2 and the player serving, the computer returns at one hit, making two;
    // the player's return makes three, and it then swings wrong. The wrap turns lane 2 into -1 and
    // -2 into 1, so the lane is always another than the ball's.
    if (game->hitCount >= aiThreshold) {
        lane += Utility::randomInt(0, 100) > 49 ? -1 : 1;
        if (lane > 1) lane = -1;
        if (lane < -1) lane = 1;
    }
    eng::Node* pick = eng::Node::create();
    pick->setTag(lane);
    batCB(pick);
}

void BaseballContainer::onBomb() {
    if (!ball) return;
    hintNode->setVisible(false);
    ball->setName(kBallBomb);
    const eng::Vec2 at{viewSize.width / 2 + kBlastSpacing * static_cast<float>(ball->getTag()),
                       roleAnchor->getPositionY()};
    addExplosion(this, at,
                 {.size = ExplosionSize::Big,
                  .loop = false,
                  .scale = kBlastScale,
                  .zOrder = kExplosionZOrder});
    game->afterBomb();
    removeBall();
    BaseballContainer* other = game->otherSide(this);
    anim_clear(false);
    other->anim_clear(true);
    // Has to come before changeScore, because addScore takes the old score as the index of the
    // next light.
    other->addScore();
    other->changeScore(1);
}

// Ends the round on this side. Hiding the menu is what keeps the figures hidden in update until
// enterRole shows it again.
void BaseballContainer::anim_clear(bool won) {
    for (eng::Sprite* slogan : slogans)
        slogan->setVisible(false);
    resultNode->setVisible(true);
    for (int tag : {kWinTag, kLostTag}) {
        eng::Node* result = resultNode->getChildByTag(tag);
        if (!result) continue;
        // Blink switches visibility itself, so an old one must end before visibility is set.
        result->stopAllActions();
        result->setVisible(tag == (won ? kWinTag : kLostTag));
    }
    if (eng::Node* shown = resultNode->getChildByTag(won ? kWinTag : kLostTag))
        shown->runAction(eng::Blink::create(kResultBlinkSeconds, kResultBlinks));
    batMenu->setVisible(false);
    backRole->setVisible(false);
    batter->setVisible(false);
    hintNode->setVisible(false);
    arrowNode->setVisible(false);
    kicking_ = false;

    removeChildByTag(kBandTag);
    eng::LayerColor* band = eng::LayerColor::create(kEndBand, viewSize.width, kEndBandHeight);
    band->setPosition(0, -kEndBandHeight);
    addChild(band, kBandTag, kBandTag);
    band->runAction(eng::MoveTo::create(kEndBandSeconds, {0, 0}));

    Global* global = Global::GetInstance();
    roleAnchor->removeChildByTag(kResultRoleTag);
    if (won) {
        if (CSNode* winner = global->genPlayer(isTop, "baseball", "win", true)) {
            // The result figures hang on roleAnchor, outside figures_, so they need its scale
            // copied.
            winner->setScale(figures_->getScale());
            roleAnchor->addChild(winner, kResultRoleTag, kResultRoleTag);
        }
        // The winner stops here. Only the loser goes on to call onRoleOutSide, so the next round
        // starts once and not twice.
        return;
    }
    // The lost pose plays its knock-out once and stays slumped.
    if (CSNode* loser = global->genPlayer(isTop, "lost", "", false)) {
        roleAnchor->addChild(loser, kResultRoleTag, kResultRoleTag);
        loser->setScale(figures_->getScale());
        loser->runAction(global->genSwayForeverAction(kSwayLost, kSwayLostSeconds));
    }
    // Drops a step or swing still pending from batCB, which would pull against the fly-off. The
    // next round follows after 3.2 + 0.4 = 3.6 seconds.
    roleAnchor->stopAllActions();
    roleAnchor->runAction(eng::Sequence::create(
        {eng::Spawn::create({eng::MoveTo::create(kLoserFlySeconds, {viewSize.width / 2, -800}),
                             eng::ScaleTo::create(kLoserFlySeconds, 2)}),
         eng::DelayTime::create(kLoserWait), eng::CallFunc::create([this] { onRoleOutSide(); })}));
    Utility::playSFX(isTop ? "catdie1.mp3" : "catdie2.mp3", false, 0.8f, 1);
}

void BaseballContainer::onRoleOutSide() {
    game->startRound();
}

void BaseballContainer::addScore() {
    const int before = getScore();
    eng::Node* lights = boardChild(kLightsTag);
    // The sockets are numbered from 200: with two points so far, the third light goes to the child
    // tagged 202. Without a socket the light is skipped, but onBomb still counts the point.
    eng::Node* place = lights->getChildByTag(kLightsTag + before);
    if (!place) {
        eng::log("baseball: %s has no place for light %d", kBoardFile, before + 1);
        return;
    }
    eng::Sprite* light = eng::Sprite::createWithSpriteFrameName(kLightFrame);
    light->setScale(2);
    light->setPosition(place->getPosition());
    lights->addChild(light);
    showParticleAt(lights->convertToWorldSpace(place->getPosition()));
}

// One particle system serves every light, so it is restarted each time. The socket lies in the
// board's space and the system in this side's, hence the way through world space.
void BaseballContainer::showParticleAt(const eng::Vec2& worldPoint) {
    starParticle->resetSystem();
    starParticle->setPosition(convertToNodeSpace(worldPoint));
}

void BaseballContainer::refreshAIThres() {
    aiThreshold =
        ComputerThreshold::draw(kReturnsUntil, Global::GetInstance()->aiLevel, aiThreshold);
}

// Repeats the layout of buildButtons, so the two must change together.
eng::Vec2 BaseballContainer::getButtonInWindow(int lane) const {
    return convertToWorldSpace(
        {viewSize.width / 2 + kLaneSpacing * static_cast<float>(lane), kMenuY});
}
