/*
 * Shows one side's view of the holes that both sides share, and scores the touches on it. Each
 * frame showCat brings every slot in line with game->holes: the slot does the sliding, while the
 * cat is a child put in and taken out. A touch runs from handleTouch through hitFigure to the
 * pop-up and addScore. A hit marks the cat dead but leaves the hole's time alone, so the hole
 * still shuts when the game's countdown ends.
 */
#include "games/mole/MoleContainer.h"

#include <algorithm>
#include <cstdio>

#include "Controls/CSNode.h"
#include "core/Global.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/render/ClippingNodes.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/Sprite.h"
#include "games/mole/MoleGame.h"
#include "persistence/Utility.h"

namespace {

constexpr const char* kBoardFile = "mole_bg.csb";
constexpr const char* kHoleFile = "mole_hole.csb";
constexpr const char* kMaskFrame = "mole_hole_mask.png";
constexpr const char* kWaveSound = "seawave.mp3";
constexpr float kMaskAlphaThreshold = 0.05f;
constexpr eng::Color3B kYellow{255, 230, 40};

// Places the seven holes, in hole order: a column down the middle and two pairs either side.
std::vector<eng::Vec2> holePlaces(float middle, float phoneScale) {
    // Only the sideways distance follows the phone's scale; the heights are fixed. At scale 0.5
    // the outer columns stand 180 from the middle.
    const float side = 360 * phoneScale;
    return {{middle, 630},        {middle - side, 520}, {middle + side, 520}, {middle, 410},
            {middle - side, 300}, {middle + side, 300}, {middle, 190}};
}

}  // namespace

MoleContainer* MoleContainer::create(bool isTop, MoleGame* game) {
    return eng::createInited(new MoleContainer(isTop, game));
}

// The overlay is picked here for good, so the owner's topFg and bottomFg must be there before a
// side is made.
MoleContainer::MoleContainer(bool top, MoleGame* owner)
    : SideContainer(top), game(owner), moleOverlay(top ? owner->topFg : owner->bottomFg) {
    // The sea sounds once for both sides.
    if (top) Utility::playSFX(kWaveSound);
    const float w = viewSize.width;
    board = CSNode::create(kBoardFile, "", true);
    board->setPosition(w / 2, 0);
    addChild(board);
    // The order of these calls sets each slot's index, which must match the index in game->holes.
    for (const eng::Vec2& place : holePlaces(w / 2, Utility::getPhoneXScale()))
        genAHole(place);
    buildScoreDisplay();
}

void MoleContainer::buildScoreDisplay() {
    eng::Node* display = eng::Node::create();
    display->setPosition(viewSize.width - 190, 80);
    addChild(display, kScoreZOrder);
    eng::LabelAtlas* slash = Global::genFont_score120("/");
    slash->setAnchorPoint({0.5f, 0.5f});  // centred between the score and the goal
    display->addChild(slash);
    char goal[8];
    std::snprintf(goal, sizeof goal, "%d", MoleGame::kWinScore);
    eng::LabelAtlas* target = Global::genFont_score120(goal);
    // The goal grows rightwards from 32 and the score leftwards from -32, so the gap round the
    // slash stays the same with one digit or two.
    target->setAnchorPoint({0, 0.5f});
    target->setPosition(32, 0);
    target->setColor(kYellow);
    display->addChild(target);
    scoreLabel = Global::genFont_score120("0");
    scoreLabel->setAnchorPoint({1, 0.5f});
    scoreLabel->setPosition(-32, 0);
    display->addChild(scoreLabel);
}

// Nests clipping node and slot under the hole's mask holder. The slot moves inside the clipping
// node, so the mask stays still while the cat slides behind it.
void MoleContainer::genAHole(const eng::Vec2& at) {
    CSNode* hole = CSNode::create(kHoleFile, "", true);
    hole->setPosition(at);
    hole->setScale(Utility::getPhoneXScale());
    addChild(hole);
    eng::Node* maskHolder =
        hole->getRootNode() ? hole->getRootNode()->getChildByTag(kSlotTag) : nullptr;
    // Falling back to the hole itself still yields a slot. Skipping it would shift the later
    // indices, and getSlot does not check its range.
    if (!maskHolder) {
        eng::log("mole: %s has no mask holder (tag %d)", kHoleFile, kSlotTag);
        maskHolder = hole;
    }
    eng::Sprite* mask = eng::Sprite::createWithSpriteFrameName(kMaskFrame);
    // With the anchor at the foot's middle, the clipping node's origin is the bottom centre of the
    // mask, which the hit test counts from.
    if (mask) mask->setAnchorPoint({0.5f, 0});
    eng::ClippingNode* clip = eng::ClippingNode::create(mask);
    clip->setAlphaThreshold(kMaskAlphaThreshold);
    maskHolder->addChild(clip);
    eng::Node* slot = eng::Node::create();
    clip->addChild(slot, 0, kSlotTag);
    slots.push_back(slot);
}

void MoleContainer::startAnim() {
    startDelay = kOpeningDelay;
    SideContainer::startAnim();
}

void MoleContainer::onAnimOver() {
    SideContainer::onAnimOver();
}

void MoleContainer::onReadyOver() {
    SideContainer::onReadyOver();
}

CSNode* MoleContainer::getFigure(int hole) const {
    // Null for an empty slot, and also for a child that is not a CSNode.
    return dynamic_cast<CSNode*>(getSlot(hole)->getChildByTag(kFigureTag));
}

void MoleContainer::update(float dt) {
    SideContainer::update(dt);
    // After the match the holes are all shut, so this only clears the cats still out.
    if (game->roundState == MoleGame::kWaiting) return;
    for (int i = 0; i < MoleGame::kHoleCount; ++i)
        showCat(i);
}

// Pops a cat up when its hole opens, ducks it just before the hole shuts, takes it away after.
void MoleContainer::showCat(int hole) {
    const MoleGame::HoleState& state = game->holes[static_cast<size_t>(hole)];
    eng::Node* slot = getSlot(hole);
    CSNode* figure = getFigure(hole);
    if (!state.isOpen()) {
        // The slot stays where it is, ducked or not; the next opening puts it down again.
        if (figure) figure->removeFromParent();
        return;
    }
    if (!figure) {
        // On the top side, showsOpponent gives false, the bottom player's cat; on the bottom side
        // it gives true.
        const bool whose = state.showsOpponent ? !isTop : isTop;
        figure = Global::GetInstance()->getARole(whose);
        // With no figure added, the next frame finds the slot empty and tries again while the hole
        // is open.
        if (!figure) return;
        figure->setScale(kFigureScale);
        slot->addChild(figure, 0, kFigureTag);
        // The slot outlives its cats, so a duck from the last one may still be running. It would
        // pull the new cat down, and its tag would keep this cat from getting a duck of its own.
        slot->stopActionByTag(kDuckActionTag);
        slot->setPositionY(downY);
        slot->runAction(eng::EaseSineOut::create(
            eng::MoveTo::create(kSlideSeconds, {slot->getPositionX(), upY})));
        return;
    }
    // The tag check starts the duck once, not every frame. It takes 0.18 s of the last 0.2 s, and
    // even the shortest opening of 0.42 s leaves 0.22 s before it, enough for the 0.18 s rise.
    if (state.timeLeft <= kDuckTimeLeft && !slot->getActionByTag(kDuckActionTag)) {
        eng::Action* duck = eng::EaseSineIn::create(eng::MoveTo::create(kSlideSeconds, {0, downY}));
        duck->setTag(kDuckActionTag);
        slot->runAction(duck);
    }
}

void MoleContainer::handleTouch(const eng::Vec2& windowPoint) {
    for (int i = 0; i < MoleGame::kHoleCount; ++i)
        if (hitFigure(i, windowPoint)) return;
}

bool MoleContainer::hitFigure(int hole, const eng::Vec2& windowPoint) {
    CSNode* figure = getFigure(hole);
    // A dead cat does not use up the touch; the holes after it are still tried.
    if (!figure || figure->getName() == kDeadName) return false;
    eng::Node* slot = getSlot(hole);
    // Measured in the clipping node's frame, which does not move with the slot.
    const eng::Vec2 q = slot->getParent()->convertToNodeSpace(windowPoint);
    // The head's height, which shrinks as the cat sinks: 340 * 0.75 = 255, so 205 with the slot at
    // -50 and -5 at -260. As q.y must be above 0, a cat fully down cannot be hit.
    const float top = slot->getPositionY() + kFigureHeight * figure->getScaleY();
    if (!(q.y > 0 && q.y < top && q.x > -kHitHalfWidth && q.x < kHitHalfWidth)) return false;
    CSNode* lost = Global::GetInstance()->changePlayer_lost(figure);
    // The name is what stops a second touch from scoring the same cat again.
    if (lost) lost->setName(kDeadName);
    const bool positive = game->holes[static_cast<size_t>(hole)].showsOpponent;
    showScorePopUp(slot, top, positive);
    addScore(positive);
    return true;
}

// The text hangs on the overlay, not the slot, so the mask does not cut it and it outlasts the
// cat. Its "+1" and "-2" are written out: change them along with kHitPoints and kOwnCatPenalty.
void MoleContainer::showScorePopUp(eng::Node* slot, float top, bool positive) {
    eng::LabelAtlas* text = Global::genFont_score120(positive ? "+1" : "-2");
    text->setAnchorPoint({0.5f, 0.5f});
    const eng::Vec2 inWindow =
        slot->getParent()->convertToWorldSpace({slot->getPositionX(), top + 32});
    text->setPosition(moleOverlay->convertToNodeSpace(inWindow));
    text->setScale(0.2f);
    moleOverlay->addChild(text);
    text->runAction(
        eng::Sequence::create({eng::ScaleTo::create(0.1f, 0.8f), eng::ScaleTo::create(0.08f, 0.7f),
                               eng::DelayTime::create(0.1f), eng::MoveBy::create(0.4f, {0, 96}),
                               eng::FadeTo::create(0.2f, 60), eng::RemoveSelf::create()}));
}

void MoleContainer::addScore(bool positive) {
    const int before = getScore();
    const int score = changeScore(positive ? kHitPoints : -kOwnCatPenalty);
    scoreLabel->setString(std::to_string(score));
    // Only a rise makes the label pulse; the running pulse is stopped first so that quick hits do
    // not scale it together.
    if (score > before) {
        scoreLabel->stopAllActions();
        scoreLabel->setScale(0.9f);
        scoreLabel->runAction(eng::Sequence::create(
            {eng::ScaleTo::create(0.03f, 1.1f), eng::ScaleTo::create(0.02f, 1)}));
    }
}

eng::Vec2 MoleContainer::getFigureCentreInWindow(int hole) const {
    const eng::Node* slot = getSlot(hole);
    // Follows the slot as it slides: -50 + 127.5 = 77.5 when up. When down it would be -132.5, so
    // the floor of 40 keeps the aim above the mask's foot, where a hit is possible.
    const float middle = slot->getPositionY() + kFigureHeight * kFigureScale / 2;
    return slot->getParent()->convertToWorldSpace({slot->getPositionX(), std::max(middle, 40.f)});
}

// Uses upY instead of the slot's present height, so the point is the same whether or not a cat is
// out.
eng::Vec2 MoleContainer::getCatCentreWhenUp(int hole) const {
    const eng::Node* slot = getSlot(hole);
    const eng::Vec2 inWindow = slot->getParent()->convertToWorldSpace(
        {slot->getPositionX(), upY + kFigureHeight * kFigureScale / 2});
    return convertToNodeSpace(inWindow);
}
