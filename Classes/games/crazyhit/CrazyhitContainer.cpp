/*
 * Runs one side's part of a round, from the opening to the explosion. startAnim resets the side
 * and schedules enterRole, and the top side's onReadyOver opens play for both. From then on dart
 * only raises a target height, while update moves the fish after it frame by frame. When the fish
 * gets to its limit, the opponent's bombExplode closes the round, and a moment later that side's
 * onBomb hands out the point and asks the game for the next round. Both sides share the game's
 * roundState, which gates the taps and the fish alike.
 */
#include "games/crazyhit/CrazyhitContainer.h"

#include <algorithm>

#include "Controls/CSNode.h"
#include "core/Global.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/render/ClippingNodes.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ShapeNode.h"
#include "engine/render/Sprite.h"
#include "games/crazyhit/CrazyhitGame.h"
#include "persistence/Utility.h"

namespace {

// The board, can and bomb files are searched by child tag, so their tags must agree with the
// constants in the header.
constexpr const char* kBoardFile = "crazyhit_bg.csb";
constexpr const char* kCanFile = "crazyhit_tincan.csb";
constexpr const char* kFishFile = "crazyhit_fish.csb";
constexpr const char* kBombFile = "crazyhit_bomb.csb";
constexpr const char* kCollideFile = "ingame/ingame_collide_effect.csb";
constexpr const char* kBangFile = "ingame/ingame_explode_big.csb";
constexpr const char* kButtonOnFrame = "crazyhit_button_on.png";
constexpr const char* kButtonOffFrame = "crazyhit_button_off.png";
constexpr const char* kPowFrame = "crazyhit_powoflove.png";
constexpr const char* kShadowFrame = "crazyhit_shadow.png";
constexpr const char* kLightFrame = "crazyhit_winlight.png";
constexpr const char* kEnterSound = "fishenter.mp3";
constexpr const char* kTapSound = "low.mp3";
constexpr const char* kStarSound = "star.mp3";
constexpr const char* kEnterRoleKey = "CrazyhitContainer.enterRole";
constexpr const char* kBombKey = "CrazyhitContainer.onBomb";
constexpr float kOffScreen = -9999;
constexpr float kTapGain = 0.8f;

// A pow mark pops up, drifts up a little and fades; at opacity 0 it is free again.
constexpr float kPowStartScale = 0.6f;
// The drift and the fade follow the hold one after the other, so a mark is busy for 0.1 + 0.2 +
// 0.2 = 0.5 s, while the pop runs alongside them.
constexpr float kPowPopSeconds = 0.2f;
constexpr float kPowHoldSeconds = 0.1f;
constexpr float kPowDriftSeconds = 0.2f;
constexpr float kPowDrift = 32;
constexpr float kPowFadeSeconds = 0.2f;

}  // namespace

CrazyhitContainer* CrazyhitContainer::create(bool isTop, CrazyhitGame* game) {
    return eng::createInited(new CrazyhitContainer(isTop, game));
}

// Both of the owner's layers for this side must exist by now, because the pow marks and the board
// are added to them here.
CrazyhitContainer::CrazyhitContainer(bool top, CrazyhitGame* owner)
    : SideContainer(top),
      game(owner),
      bgContainer(top ? owner->topBg : owner->bottomBg),
      fgContainer(top ? owner->topFg : owner->bottomFg) {
    // The fish splash in once for both sides.
    if (top) Utility::playSFX(kEnterSound);
    const float s = Utility::getPhoneXScale();
    for (int i = 0; i < kPowCount; ++i)
        genAPow();

    board = CSNode::create(kBoardFile, "", true);
    board->setPosition(viewSize.width / 2, 0);
    bgContainer->addChild(board);

    buildCan(s);
    buildBomb(s);

    // One knock effect serves the whole match. It is parked off screen and paused until
    // bombExplode moves it to the button and resumes it.
    collideEffect = CSNode::create(kCollideFile, "short", false);
    collideEffect->setPositionX(kOffScreen);
    fgContainer->addChild(collideEffect);
    collideEffect->pauseAnim();

    starParticle = Global::GetInstance()->genParticle_star();
    starParticle->setScale(kParticleScale);
    addChild(starParticle, kParticleZOrder);

    createRole();
}

// The can, and the fish in a clip that shows it only above the can's mouth.
void CrazyhitContainer::buildCan(float s) {
    can = CSNode::create(kCanFile, "", true);
    can->setPosition(viewSize.width * kCanXFraction, kCanY);
    can->setScale(s);
    addChild(can);
    eng::Node* root = can->getRootNode();
    eng::Node* mouth = root ? root->getChildByTag(kMouthTag) : nullptr;
    tapMarker = root ? root->getChildByTag(kTapMarkerTag) : nullptr;
    if (!mouth || !tapMarker) {
        eng::log("crazyhit: %s lacks the mouth (%d) or the tap marker (%d)", kCanFile, kMouthTag,
                 kTapMarkerTag);
        // Plain nodes take the place of missing ones, so the rest of the class can use the mouth
        // and the marker without null checks.
        if (!mouth) {
            mouth = eng::Node::create();
            can->addChild(mouth);
        }
        if (!tapMarker) {
            tapMarker = eng::Node::create();
            can->addChild(tapMarker);
        }
    }
    tapMarker->setVisible(false);

    // The stencil starts at the mouth's own y = 0 and reaches upwards, so whatever part of the
    // fish is below 0 stays hidden in the can.
    eng::ShapeNode* above = eng::ShapeNode::create();
    above->drawSolidRect({-viewSize.width / 2, 0}, {viewSize.width / 2, viewSize.height},
                         {255, 255, 255, 255});
    eng::ClippingNode* clip = eng::ClippingNode::create(above);
    mouth->addChild(clip);
    fish = CSNode::create(kFishFile, "", true);
    clip->addChild(fish);
}

// The bomb waits out of sight, past the right edge, until the round brings it in.
void CrazyhitContainer::buildBomb(float s) {
    bomb = CSNode::create(kBombFile, "", true);
    bomb->setPosition(bombPlace(true));
    bomb->setScale(s);
    bomb->setVisible(false);
    addChild(bomb);
    eng::Node* root = bomb->getRootNode();
    button = root ? root->getChildByTag<eng::Sprite>(kButtonTag) : nullptr;
    if (!button) {
        eng::log("crazyhit: %s has no button sprite (tag %d)", kBombFile, kButtonTag);
        button = eng::Sprite::createWithSpriteFrameName(kButtonOnFrame);
        bomb->addChild(button);
    }
    // bombExplode moves the button down, so its place is remembered here. enterRole puts it back
    // there, and the opponent's readFishLimit measures to it.
    buttonRest = button->getPosition();
}

// Both places have the same height, so the bomb slides in level. With a view 640 wide it waits at
// x = 720 and comes to rest at 448.
eng::Vec2 CrazyhitContainer::bombPlace(bool waiting) const {
    const float x = waiting ? viewSize.width + kBombOffScreen : viewSize.width * kBombXFraction;
    return {x, kBombY * Utility::getPhoneXScale()};
}

void CrazyhitContainer::addShadow(CSNode* figure) const {
    if (eng::Sprite* shadow = eng::Sprite::createWithSpriteFrameName(kShadowFrame))
        figure->getDecorHolder()->addChild(shadow, -1);
}

eng::Sprite* CrazyhitContainer::genAPow() {
    eng::Sprite* pow = eng::Sprite::createWithSpriteFrameName(kPowFrame);
    pow->setOpacity(0);
    fgContainer->addChild(pow, kPowZOrder);
    pows.push_back(pow);
    return pow;
}

// Opacity 0 is the only sign that a mark is free, so dart must make a mark opaque at once or a
// second tap in the same batch would take it too. When none is free the pool grows by one. Ten
// marks at 0.5 s each cover about 20 taps a second.
eng::Sprite* CrazyhitContainer::getAvailPow() {
    const auto free = std::find_if(pows.begin(), pows.end(),
                                   [](const eng::Sprite* pow) { return pow->getOpacity() == 0; });
    return free != pows.end() ? *free : genAPow();
}

// Clears away last round's beaten figure, then fetches a cat only if the side has none. The
// loser's role was set to null in onBomb, while the winner's is still set. If no cat was found,
// the next startAnim tries again.
void CrazyhitContainer::createRole() {
    if (lostFigure) {
        lostFigure->removeFromParent();
        lostFigure = nullptr;
    }
    if (role) return;
    role = Global::GetInstance()->getARole(isTop);
    if (!role) {
        eng::log("crazyhit: no cat for the %s side", isTop ? "top" : "bottom");
        return;
    }
    role->setScale(kRoleScale * Utility::getPhoneXScale());
    role->setPosition(viewSize.width * kBombXFraction + kRoleXOffset, kRoleY);
    addChild(role);
    addShadow(role);
}

void CrazyhitContainer::startAnim() {
    startDelay = kStartDelay;
    SideContainer::startAnim();
    // Looked up here and not in the constructor, since the other side need not exist while this
    // one is being built. readFishLimit below depends on it.
    opponent = isTop ? game->bottomSide : game->topSide;
    fishLimit = readFishLimit();
    createRole();
    fish->setPositionY(0);
    tapMarker->setVisible(false);
    tapCount = 0;
    scheduleOnce([this](float dt) { enterRoleSch(dt); }, kEnterRoleDelay, kEnterRoleKey);
}

// The height the fish must reach: the opponent's button seen from the fish, plus the depth it
// sinks when pressed. Taken from the button's rest place: the button of the side that lost the
// last round is still down now (it comes back up with that side's bomb), and reading it there
// would make the round's winner reach further in the next.
float CrazyhitContainer::readFishLimit() const {
    if (!opponent) return 0;
    const eng::Node* buttonParent = opponent->button->getParent();
    const eng::Vec2 inWindow = buttonParent->convertToWorldSpace(opponent->buttonRest);
    // The sides face each other, so the button sinks away from this fish and the depth adds to the
    // reach.
    return fish->getParent()->convertToNodeSpace(inWindow).y + kPressDepth;
}

void CrazyhitContainer::onAnimOver() {
    SideContainer::onAnimOver();
}

void CrazyhitContainer::enterRoleSch(float) {
    enterRole();
}

// Runs 1 s into the opening and takes 1 s, so the fish and the bomb are in place when the 2 s
// start delay ends. The target is set to the rest height as well, so the fish stays still until
// the first tap.
void CrazyhitContainer::enterRole() {
    fish->setPositionY(0);
    fishTarget = kFishRestHeight;
    fish->stopAllActions();
    fish->runAction(
        eng::EaseSineOut::create(eng::MoveTo::create(kEnterSeconds, {0, kFishRestHeight})));
    bomb->setVisible(true);
    button->setSpriteFrame(kButtonOnFrame);
    button->setPosition(buttonRest);
    bomb->stopAllActions();
    bomb->setPosition(bombPlace(true));
    bomb->runAction(eng::EaseSineOut::create(eng::MoveTo::create(kEnterSeconds, bombPlace(false))));
}

void CrazyhitContainer::onReadyOver() {
    SideContainer::onReadyOver();
    // Both sides reach their go moment together; one of them opens the round.
    if (isTop) game->roundState = CrazyhitGame::kPlaying;
}

// The pitch climbs with the taps of the round: the 1st plays at 0.5125 and the 40th at 1.
float CrazyhitContainer::tapPitch(int taps) {
    return static_cast<float>(taps) * kTapPitchStep + kTapPitchBase;
}

// Shows the tap and raises the target, but leaves the fish itself to update. Taps outside play are
// dropped whole, without a mark, a sound or a count.
void CrazyhitContainer::dart(const eng::Vec2& windowPoint) {
    if (game->roundState != CrazyhitGame::kPlaying) return;
    eng::Sprite* pow = getAvailPow();
    pow->stopAllActions();
    pow->setPosition(fgContainer->convertToNodeSpace(windowPoint));
    pow->setOpacity(255);
    pow->setScale(kPowStartScale);
    pow->runAction(eng::Spawn::create(
        {eng::EaseBackOut::create(eng::ScaleTo::create(kPowPopSeconds, 1)),
         eng::Sequence::create(
             {eng::DelayTime::create(kPowHoldSeconds),
              eng::EaseSineOut::create(eng::MoveBy::create(kPowDriftSeconds, {0, kPowDrift})),
              eng::FadeOut::create(kPowFadeSeconds)})}));

    ++tapCount;
    Utility::playSFX(kTapSound, false, kTapGain, tapPitch(tapCount));
    tapMarker->setVisible(!tapMarker->isVisible());
    // The can's scale multiplies this again on screen: with s = 1.25 a tap adds 8 units here,
    // which is 10 in the window.
    fishTarget += kRisePerTap / Utility::getPhoneXScale();
}

float CrazyhitContainer::getFishHeight() const {
    return fish->getPositionY();
}

void CrazyhitContainer::update(float dt) {
    SideContainer::update(dt);
    if (game->roundState != CrazyhitGame::kPlaying) return;
    // The fish closes a part of the distance to its target each second; a frame longer than
    // a second would carry it past the target, so it takes at most the whole distance.
    const float y = getFishHeight();
    // With the fish at 100, the target at 160 and a frame of 0.1 s, it moves to 106. The steps
    // shrink as it closes in, so the target has to pass the limit for the fish to get there.
    const float next = y + (fishTarget - y) * std::min(dt, 1.0f);
    if (next < fishLimit) {
        fish->setPositionY(next);
        return;
    }
    fish->setPositionY(fishLimit);
    if (opponent) opponent->bombExplode();
}

// Called on the side that loses the round. Changing roundState first stops taps and fish on both
// sides, so a second fish arriving in the same frame can't set off another bomb.
void CrazyhitContainer::bombExplode() {
    game->roundState = CrazyhitGame::kBombed;
    button->setSpriteFrame(kButtonOffFrame);
    button->setPosition(buttonRest - eng::Vec2{0, kPressDepth});
    const eng::Vec2 inWindow = button->getParent()->convertToWorldSpace(button->getPosition());
    collideEffect->setPosition(fgContainer->convertToNodeSpace(inWindow));
    collideEffect->play("short", false);
    collideEffect->resumeAnim();
    scheduleOnce([this](float dt) { onBomb(dt); }, kBangDelay, kBombKey);
}

void CrazyhitContainer::onBomb(float) {
    CSNode* bang = CSNode::create(kBangFile, "", false);
    bang->removeAtEnd = true;
    bang->setScale(kBangScale);
    // The knock effect's position is in fgContainer's space, so the bang has to be added to that
    // same layer to appear at the button.
    bang->setPosition(collideEffect->getPosition() - eng::Vec2{0, kBangDrop});
    fgContainer->addChild(bang, kBangZOrder);
    game->afterBomb();
    bomb->setVisible(false);

    lostFigure = Global::GetInstance()->changePlayer_lost(role);
    if (lostFigure) addShadow(lostFigure);
    role = nullptr;

    if (opponent) {
        // addScore must come before changeScore, as it picks the light by the score before this
        // win.
        opponent->addScore();
        opponent->changeScore(1);
    }
    game->startNextRound();
}

// The score before the win is the light's index: the first win lights the child tagged 100 and the
// third the one tagged 102.
void CrazyhitContainer::addScore() {
    const int before = getScore();
    eng::Node* root = board->getRootNode();
    eng::Node* lights = root ? root->getChildByTag(kLightsTag) : nullptr;
    eng::Node* place = lights ? lights->getChildByTag(kLightsTag + before) : nullptr;
    if (!place) {
        // The round still counts; only its light is missing.
        eng::log("crazyhit: %s has no place for light %d", kBoardFile, before + 1);
        return;
    }
    eng::Sprite* light = eng::Sprite::createWithSpriteFrameName(kLightFrame);
    light->setScale(kLightScale);
    light->setPosition(place->getPosition());
    lights->addChild(light);
    showParticleAt(lights->convertToWorldSpace(place->getPosition()));
}

void CrazyhitContainer::showParticleAt(const eng::Vec2& windowPoint) {
    starParticle->resetSystem();
    starParticle->setPosition(convertToNodeSpace(windowPoint));
    Utility::playSFX(kStarSound);
}
