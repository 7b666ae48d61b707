/*
 * Lays out and animates one player's end of the ice: the score, the faded stones in the corners,
 * the throwing hint and the pulsing band. The constructor fills waitingRoles, and enterRole takes
 * one stone off its front per turn of this side, so the list shrinks as the match goes on. The
 * game drives the rest: it shows the band when a stone lies ready, hides it on release, and passes
 * in a new score once the ice is still. The same positions serve both sides; the side decides the
 * font, the stone's look and who plays the wind.
 */
#include "games/curling/CurlingContainer.h"

#include <cstdio>

#include "Controls/CSNode.h"
#include "core/Global.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Layer.h"
#include "games/curling/CurlingGame.h"
#include "persistence/Utility.h"

namespace {

constexpr const char* kWindSound = "snowwind.mp3";
constexpr const char* kBubbleName = "curling_rolebubble";
constexpr float kBubbleRight = 70;  // of the middle, where its tail points at the stone
constexpr float kBubbleY = 190;
constexpr float kBubbleWait = 0.36f;
constexpr float kBubbleGrowSeconds = 0.8f;
constexpr float kBubbleStay = 2.6f;
// The bubble is larger on squarer screens, where there is room for it.
constexpr float kSquareScreenShape = 1.334f;
constexpr float kSquareBubbleScale = 2.8f;
constexpr float kTallBubbleScale = 2;
constexpr float kScoreBounceFrom = 3.6f;
constexpr float kScoreBounceTo = 4.1f;
constexpr int kBandZOrder = 1;
constexpr int kWaitingZOrder = 20;

}  // namespace

CurlingContainer* CurlingContainer::create(bool isTop, CurlingGame* game) {
    return eng::createInited(new CurlingContainer(isTop, game));
}

CurlingContainer::CurlingContainer(bool top, CurlingGame* owner) : SideContainer(top), game(owner) {
    // The wind blows once for both sides.
    if (top) Utility::playSFX(kWindSound, false, 0.8f);
    const float w = viewSize.width;
    scoreLabel = genFont_score("00");
    // The label is anchored at its middle and its content size leaves out the scale, so half the
    // height is multiplied by kScoreScale. With digits 60 high that is 4 * 60 / 2 + 16 = 136,
    // which leaves 16 below them.
    scoreLabel->setPosition(w / 2, kScoreScale * scoreLabel->getContentSize().height / 2 + 16);
    addChild(scoreLabel, kScoreZOrder);

    // The order is the order of leaving: enterRole takes the front one, so the row at 210 empties
    // before the row at 80.
    const eng::Vec2 places[] = {{kWaitingInset, kWaitingRows[0]},
                                {w - kWaitingInset, kWaitingRows[0]},
                                {kWaitingInset, kWaitingRows[1]},
                                {w - kWaitingInset, kWaitingRows[1]}};
    for (const eng::Vec2& at : places) {
        CSNode* stone = Global::GetInstance()->genPlayer(top, "curling", "idle-random", true);
        // A stone that could not be made is left out, so waitingRoles may hold fewer than four.
        if (!stone) continue;
        stone->setScale(kWaitingScale);
        stone->setOpacity(kWaitingOpacity);
        stone->setPosition(at);
        addChild(stone, kWaitingZOrder);
        waitingRoles.push_back(stone);
    }
    firstTurn = true;
}

void CurlingContainer::startAnim() {
    // Set before the base call, so that the delay is in place when the base starts its opening.
    startDelay = kOpeningDelay;
    SideContainer::startAnim();
}

void CurlingContainer::onAnimOver() {
    SideContainer::onAnimOver();
}

void CurlingContainer::onReadyOver() {
    SideContainer::onReadyOver();
}

eng::LabelAtlas* CurlingContainer::genFont_score(const std::string& text) const {
    // The atlas starts at '.', two characters before '0', so the digits begin at its third cell.
    eng::LabelAtlas* label = eng::LabelAtlas::create(text, isTop ? kTopFont : kBottomFont,
                                                     kScoreCellWidth, kScoreCellHeight, '.');
    label->setAnchorPoint({0.5f, 0.5f});
    label->setScale(kScoreScale);
    return label;
}

void CurlingContainer::setScore(int score) {
    // The label has room for two digits; a score outside 0 to 99 leaves the last one standing.
    if (score > kMaxShownScore || score < 0) return;
    char text[8];
    std::snprintf(text, sizeof text, "%02d", score);
    if (scoreLabel->getString() == text) return;
    scoreLabel->setString(text);
    // A bounce still running would fight the new one over the scale, so it is stopped first.
    scoreLabel->stopAllActions();
    scoreLabel->setScale(kScoreBounceFrom);
    scoreLabel->runAction(eng::Sequence::create(
        {eng::ScaleTo::create(0.08f, kScoreBounceTo), eng::ScaleTo::create(0.04f, kScoreScale)}));
}

void CurlingContainer::enterRole() {
    if (!waitingRoles.empty()) {
        CSNode* next = waitingRoles.front();
        // Taken off the list before it moves, because RemoveSelf ends the slide and the list must
        // not keep a pointer to a removed stone.
        waitingRoles.erase(waitingRoles.begin());
        const eng::Vec2 start{viewSize.width / 2, CurlingGame::kStartInset};
        next->runAction(eng::Sequence::create(
            {eng::Spawn::create(
                 {eng::EaseSineInOut::create(eng::MoveTo::create(kEnterSeconds, start)),
                  eng::FadeTo::create(kEnterSeconds, 255)}),
             eng::RemoveSelf::create()}));
    }
    if (!firstTurn) return;
    // Cleared for a bot's side too, though the bubble is shown to a human player alone.
    firstTurn = false;
    if (!isAI) showBubble();
}

void CurlingContainer::showBubble() {
    eng::Sprite* bubble =
        eng::Sprite::createWithSpriteFrameName(Utility::genLanSpec(kBubbleName, "png"));
    if (!bubble) return;
    bubble->setPosition(viewSize.width / 2 + kBubbleRight, kBubbleY);
    bubble->setAnchorPoint({0, 0});
    bubble->setScale(0);
    addChild(bubble, kBubbleTag, kBubbleTag);
    const eng::Size frame = eng::Director::getInstance()->getFrameSize();
    // A frame of 1536 by 2048 gives 1.333 and counts as squarish; 1080 by 1920 gives 1.78 and does
    // not. The width is tested first to avoid dividing by zero.
    const bool squarish = frame.width > 0 && frame.height / frame.width <= kSquareScreenShape;
    const float scale =
        (squarish ? kSquareBubbleScale : kTallBubbleScale) * Utility::getPhoneXScale();
    bubble->runAction(eng::Sequence::create(
        {eng::DelayTime::create(kBubbleWait),
         eng::EaseBounceOut::create(eng::ScaleTo::create(kBubbleGrowSeconds, scale)),
         eng::DelayTime::create(kBubbleStay)}));
}

void CurlingContainer::eraseBubble() {
    removeChildByTag(kBubbleTag);
}

void CurlingContainer::showHideWhiteLay(bool show) {
    // The old band goes first whatever is asked, so repeated calls neither stack bands nor fail
    // when there is nothing to hide.
    if (whiteLay) {
        whiteLay->removeFromParentAndCleanup(true);
        whiteLay = nullptr;
    }
    if (!show) return;
    whiteLay = eng::LayerColor::create({255, 255, 255, 255}, kBandWidth, kBandHeight);
    whiteLay->setPosition(viewSize.width / 2 - kBandWidth / 2, 0);
    whiteLay->setOpacity(0);
    addChild(whiteLay, kBandZOrder);
    whiteLay->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::FadeTo::create(kBandPulseSeconds, kBandOpacity),
                               eng::FadeTo::create(kBandPulseSeconds, 0)})));
}
