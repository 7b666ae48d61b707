/*
 * Runs one side of the match from its opening through each round. A round begins with
 * enterButterflys, which brings in this side's share and opens the panel; presses, from a person's
 * buttons or from the computer's timed steps, end in arrowCB and confirmCB. A right answer goes
 * through the game to buttersGotoBottle on both sides, so both panels close and both shares fly to
 * the same bottle, but only the side with answered set leaves a trophy, adds the point and starts
 * the next round. A wrong one shuts just this panel for a moment.
 */
#include "games/butterfly/ButterflyContainer.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "Controls/CSNode.h"
#include "Controls/MenuAdvance.h"
#include "Controls/MenuItemSpritePro.h"
#include "core/Global.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "games/butterfly/ButterflyGame.h"
#include "match/ButtonPanel.h"
#include "persistence/Utility.h"

namespace {

constexpr const char* kArrowFrame = "butterfly_btn_arrow.png";
constexpr const char* kPlateFrame = "butterfly_panel.png";
constexpr const char* kShadowFrame = "butterfly_shadow.png";
constexpr const char* kHintFile = "ingame/ingame_downarrow.csb";
constexpr const char* kOpeningSound = "wild.mp3";
constexpr int kHintZOrder = 2;
constexpr int kMenuZOrder = 1;
constexpr int kCoolAbovePanel = 140;

// A child of a file's root by tag; a plain stand-in (and a log line) when the file lacks it.
eng::Node* placeholder(CSNode* file, int tag, const char* what) {
    eng::Node* root = file->getRootNode();
    eng::Node* found = root ? root->getChildByTag(tag) : nullptr;
    if (found) return found;
    eng::log("butterfly: %s has no %s (tag %d)", ButterflyContainer::kBgFile, what, tag);
    // Added to the file node itself, since the root may be null, and under the same tag; callers
    // can use the result without a null check.
    eng::Node* standIn = eng::Node::create();
    file->addChild(standIn, 0, tag);
    return standIn;
}

int signedDraw(int low, int high, float scale) {
    const int size = static_cast<int>(static_cast<float>(Utility::randomInt(low, high)) * scale);
    return Utility::randomInt(0, 100) < 51 ? -size : size;
}

}  // namespace

ButterflyContainer* ButterflyContainer::create(bool isTop, ButterflyGame* game) {
    return eng::createInited(new ButterflyContainer(isTop, game));
}

ButterflyContainer::ButterflyContainer(bool top, ButterflyGame* owner)
    : SideContainer(top),
      game(owner),
      fgContainer(top ? owner->topFg : owner->bottomFg),
      aiTime(kComputerPace, Global::GetInstance()->aiLevel) {
    // Heard once per match.
    if (top) Utility::playSFX(kOpeningSound);
    buildBoard();
    buildRole();
    buildPanel();
    genParticle();
    // Grey and shut until the first enterButterflys; the menu has to exist by now, so this follows
    // buildPanel.
    panelMenu->setEnabled(false, true);
}

void ButterflyContainer::buildBoard() {
    bg = CSNode::create(kBgFile, "", true);
    bg->setPositionX(viewSize.width / 2);
    addChild(bg);
    bottleRow = placeholder(bg, kBottleRowTag, "bottle row");
    butterflyLayer = placeholder(bg, kButterflyLayerTag, "butterfly layer");
    bottleRow->setPositionX(kBottleRowX * viewSize.width);
    bottleRow->setScale(kBottleRowScale * Utility::getPhoneXScale());
}

void ButterflyContainer::buildRole() {
    role = Global::GetInstance()->getARole(isTop);
    if (!role) return;
    role->setPosition(kRoleX * viewSize.width, kRoleY);
    role->setScale(Utility::getPhoneXScale());
    role->getDecorHolder()->addChild(eng::Sprite::createWithSpriteFrameName(kShadowFrame), -1);
    addChild(role);
}

void ButterflyContainer::buildPanel() {
    panel = eng::Node::create();
    panel->setPosition(viewSize.width / 2, kPanelHiddenY);
    panel->setScale(Utility::getPhoneXScale());
    addChild(panel, kPanelZOrder);
    panel->addChild(eng::Sprite::createWithSpriteFrameName(kPlateFrame));

    hintArrow = CSNode::create(kHintFile, "", true);
    hintArrow->setPosition(0, kHintY);
    hintArrow->setVisible(false);
    panel->addChild(hintArrow, kHintZOrder);

    countLabel = Global::genFont_150("0");
    countLabel->setAnchorPoint({0.5f, 0.5f});
    auto onArrow = [this](eng::MenuItem* sender) { arrowCB(sender); };
    auto onAnswer = [this](eng::MenuItem* sender) { confirmCB(sender); };
    MenuItemSpritePro* minus = panel::makeButton(kArrowFrame, kArrowScale, kMinusTag, onArrow);
    MenuItemSpritePro* plus = panel::makeButton(kArrowFrame, kArrowScale, kPlusTag, onArrow, true);
    MenuItemSpritePro* answer = panel::makeButton(countLabel, kAnswerScale, kAnswerTag, onAnswer);
    // The number changes width as it grows to two digits; the button covers the whole window
    // of the sign whatever it shows.
    answer->setContentSize(kAnswerBox);
    countLabel->setPosition(kAnswerBox.width / 2, kAnswerBox.height / 2);
    minus->setPosition(-kArrowX, 0);
    plus->setPosition(kArrowX, 0);
    answer->setPosition(0, 0);
    for (MenuItemSpritePro* button : {minus, plus, answer}) {
        button->setBasePos(button->getPosition());
        buttons_.push_back(button);
    }
    panelMenu = MenuAdvance::create({minus, plus, answer});
    panelMenu->setTouchMode(MenuAdvance::kFireOnPress);
    panelMenu->setPosition(0, 0);
    panel->addChild(panelMenu, kMenuZOrder);
}

void ButterflyContainer::genParticle() {
    if (star) return;
    star = Global::GetInstance()->genParticle_star();
    addChild(star, kStarZOrder);
}

void ButterflyContainer::startAnim() {
    startDelay = kOpeningDelay;
    SideContainer::startAnim();
}

void ButterflyContainer::onAnimOver() {
    SideContainer::onAnimOver();
    const eng::Vec2 up{viewSize.width / 2, kPanelY * Utility::getPhoneXScale()};
    panel->runAction(eng::EaseSineOut::create(eng::MoveTo::create(kPanelRiseSeconds, up)));
}

void ButterflyContainer::onReadyOver() {
    SideContainer::onReadyOver();
}

MenuItemSpritePro* ButterflyContainer::getButton(int tag) const {
    for (MenuItemSpritePro* button : buttons_)
        if (button->getTag() == tag) return button;
    return nullptr;
}

// The label's text is the only store of the number; there is no counter beside it, so whatever
// writes the label changes the answer.
int ButterflyContainer::getDialled() const {
    return std::atoi(countLabel->getString().c_str());
}

void ButterflyContainer::setDialled(int value) {
    countLabel->setString(std::to_string(value));
}

bool ButterflyContainer::isPanelOpen() const {
    return panel::anyItemEnabled(panelMenu);
}

void ButterflyContainer::openPanel() {
    // For the computer the first call brings back the bright look after a greyOut, and the second
    // takes the touches away without greying.
    panelMenu->setEnabled(true, true);
    if (isAI) panelMenu->setEnabled(false, false);
}

void ButterflyContainer::greyOut() {
    panelMenu->setEnabled(false, true);
}

// --- a round -------------------------------------------------------------------------------------

void ButterflyContainer::enterButterflys(int k) {
    // After a finished round the old ones sit hidden in fgContainer, not in butterflyLayer;
    // removing each from its own parent works for both.
    for (CSNode* old : butterflies)
        old->removeFromParent();
    butterflies.clear();
    answered = false;
    openPanel();
    setDialled(0);
    const float s = Utility::getPhoneXScale();
    // k butterflies split the width into k + 1 gaps: 3 on a width of 1080 at scale 1 stand at 270,
    // 540 and 810, which become -270, 0 and 270 from the middle, before the jitter. The + 1 also
    // keeps an empty share from dividing by zero.
    const int step =
        static_cast<int>(s * static_cast<float>(static_cast<int>(viewSize.width) / (k + 1)));
    if (jitter_ < 0) jitter_ = static_cast<int>(s * kJitter);
    const int drift = static_cast<int>(kEntryDrift * s);
    char file[32];
    for (int i = 0; i < k; ++i) {
        std::snprintf(file, sizeof file, kButterflyFile, Utility::randomInt(1, kButterflyKinds));
        CSNode* butterfly = CSNode::create(file, "", true);
        const float x = static_cast<float>((i + 1) * step + Utility::randomInt(-jitter_, jitter_)) -
                        viewSize.width / 2;
        const float y = kButterflyY + static_cast<float>(Utility::randomInt(-jitter_, jitter_));
        butterfly->setScale(s);
        butterfly->setPosition(
            x + static_cast<float>(Utility::randomInt(-drift, drift)),
            y - static_cast<float>(Utility::randomInt(kEntryDropLow, kEntryDropHigh)));
        butterflyLayer->addChild(butterfly);
        butterflies.push_back(butterfly);
        // Under the flutter's tag too, so the flight to the bottle stops whichever runs.
        eng::Action* entry = eng::Sequence::create(
            {eng::MoveTo::create(kEntrySeconds, {x, y}),
             eng::CallFunc::create([this, butterfly] { butterSwash(butterfly); })});
        entry->setTag(kFlutterActionTag);
        butterfly->runAction(entry);
    }
    counting = true;
}

// Goes out by a random offset and back by the same one, so the butterfly ends each lap where it
// began and doesn't wander off. The last step calls this method again, so the flutter runs until
// something stops its tag.
void ButterflyContainer::butterSwash(eng::Node* node) {
    const float s = Utility::getPhoneXScale();
    const float dx = static_cast<float>(signedDraw(10, 80, s));
    const float dy = static_cast<float>(signedDraw(10, 80, s));
    const float t = static_cast<float>(Utility::randomInt(16, 18)) / 100;
    eng::Action* flutter =
        eng::Sequence::create({eng::MoveBy::create(t, {dx, dy}), eng::MoveBy::create(t, {-dx, -dy}),
                               eng::CallFunc::create([this, node] { butterSwash(node); })});
    flutter->setTag(kFlutterActionTag);
    node->runAction(flutter);
}

void ButterflyContainer::arrowCB(eng::Node* button) {
    idleTime = 0;
    const int v = getDialled();
    // Any sender but the plus button, null included, counts as minus.
    const bool up = button && button->getTag() == kPlusTag;
    setDialled(up ? std::min(v + 1, ButterflyGame::kMostButterflies) : std::max(v - 1, 0));
    countLabel->stopAllActions();
    countLabel->setScale(0.9f);
    countLabel->runAction(
        eng::Sequence::create({eng::ScaleTo::create(0.03f, 1.1f), eng::ScaleTo::create(0.02f, 1)}));
}

void ButterflyContainer::confirmCB(eng::Node*) {
    // Holds the computer's steps until recoverMenu or the next round.
    counting = false;
    idleTime = 0;
    const eng::Vec2 panelAt = panel->getPosition();
    if (getDialled() == game->butterflyTotal) {
        // Has to be set before the game is called: buttersGotoBottle comes straight back to this
        // side and books the point only if answered is already true.
        answered = true;
        const int score = getScore();
        if (score <= ButterflyGame::kLastScoreBeforeWin) {
            // The score before this point picks the bottle: the first win, at 0, goes to tag 200,
            // the fifth, at 4, to 204.
            eng::Node* bottle = bottleFor(score);
            game->buttersGotoBottle(bottleRow->convertToWorldSpace(bottle->getPosition()));
        }
        showCoolAt({panelAt.x, panelAt.y + kCoolAbovePanel});
        Utility::playSFX("cool.mp3");
        return;
    }
    greyOut();
    eng::Action* penalty =
        eng::Sequence::create({eng::DelayTime::create(kPenaltySeconds),
                               eng::CallFunc::create([this] { recoverMenu(); })});
    // Tagged so that buttersGotoBottle can cancel it when the other side answers during the
    // penalty; otherwise the panel would reopen in the middle of the flight.
    penalty->setTag(kPenaltyActionTag);
    runAction(penalty);
    showWrongAt(panelAt);
    Utility::playSFX("error.mp3");
}

void ButterflyContainer::recoverMenu() {
    openPanel();
    if (isAI) counting = true;
}

eng::Node* ButterflyContainer::bottleFor(int score) const {
    eng::Node* bottle = bottleRow->getChildByTag(kFirstBottleTag + score);
    if (bottle) return bottle;
    eng::log("butterfly: %s has no bottle %d", kBgFile, kFirstBottleTag + score);
    return bottleRow;
}

void ButterflyContainer::buttersGotoBottle(const eng::Vec2& windowPoint) {
    stopActionByTag(kPenaltyActionTag);
    greyOut();
    counting = false;
    const eng::Vec2 target = fgContainer->convertToNodeSpace(windowPoint);
    for (CSNode* butterfly : butterflies) {
        // Leaving the parent may drop the last reference, since the vector holds plain pointers;
        // this one keeps the butterfly alive until fgContainer has it.
        const eng::RefPtr<CSNode> keep(butterfly);
        butterfly->removeFromParentAndCleanup(false);
        // From x counted from the middle to x counted from the left edge: -270 on a width of 1080
        // becomes 270.
        butterfly->setPositionX(butterfly->getPositionX() + viewSize.width / 2);
        fgContainer->addChild(butterfly);
        // Entry or flutter, either would pull against the flight, and an entry that finished would
        // start a new flutter.
        butterfly->stopActionByTag(kFlutterActionTag);
        butterfly->runAction(eng::Sequence::create(
            {eng::Spawn::create(
                 {eng::EaseSineOut::create(eng::MoveTo::create(kFlightSeconds, target)),
                  eng::EaseSineOut::create(eng::ScaleTo::create(kFlightSeconds, kFlightScale))}),
             eng::Hide::create()}));
    }
    if (!answered) return;
    // The trophy comes as the flight ends, at 0.9 seconds, and the point and the next round 0.2
    // later, at 1.1. The butterflies are only hidden until then, since the trophy step still reads
    // them.
    runAction(eng::Sequence::create({eng::DelayTime::create(kFlightSeconds),
                                     eng::CallFunc::create([this] { onButtersOnBottle(); }),
                                     eng::DelayTime::create(kScoreWaitSeconds),
                                     eng::CallFunc::create([this] { onIncrease(); })}));
}

void ButterflyContainer::onButtersOnBottle() {
    // This side's share can be empty; then there is no landing place to read and no trophy, but
    // the point still comes, as onIncrease is booked separately.
    if (butterflies.empty()) return;
    const eng::Vec2 windowPoint =
        fgContainer->convertToWorldSpace(butterflies.front()->getPosition());
    star->setPosition(convertToNodeSpace(windowPoint));
    star->resetSystem();
    Utility::playSFX("star.mp3");
    keepTrophy(windowPoint);
}

// One of the round's butterflies stays in the bottle, small.
void ButterflyContainer::keepTrophy(const eng::Vec2& windowPoint) {
    const int pick = Utility::randomInt(0, static_cast<int>(butterflies.size()) - 1);
    const std::string& file = butterflies[static_cast<size_t>(pick)]->getFileName();
    CSNode* trophy = CSNode::create(file, "", true);
    const float width = trophy->getContentSize().width;
    if (width > 0) {
        // A trophy ends up 30 wide before its parents' scale: a file 120 wide gets 0.25. A width
        // of 0 can't be divided by and takes the fixed scale.
        trophy->setScale(kTrophyWidth / width);
    } else {
        eng::log("butterfly: %s has no size marker; its trophy is drawn at %.2f", file.c_str(),
                 static_cast<double>(kTrophyFallbackScale));
        trophy->setScale(kTrophyFallbackScale);
    }
    eng::Node* holder = bottleRow->getChildByTag(kTrophyHolderTag);
    if (!holder) {
        eng::log("butterfly: %s has no trophy holder (tag %d)", kBgFile, kTrophyHolderTag);
        holder = bottleRow;
    }
    trophy->setPosition(holder->convertToNodeSpace(windowPoint));
    holder->addChild(trophy);
}

void ButterflyContainer::onIncrease() {
    // The point goes in first, because startRound looks at the scores to decide between another
    // round and the end of the match.
    changeScore(1);
    game->startRound();
}

// --- per frame -----------------------------------------------------------------------------------

void ButterflyContainer::update(float dt) {
    SideContainer::update(dt);
    stepHint(dt);
    stepComputer(dt);
}

// The arrow points at the number once the player has left the panel alone for a while.
void ButterflyContainer::stepHint(float dt) {
    // The idle time stands still while the panel is shut. On the computer's side isPanelOpen is
    // false, so the arrow stays hidden there.
    if (!isReady || !isPanelOpen()) {
        hintArrow->setVisible(false);
        return;
    }
    idleTime += dt;
    hintArrow->setVisible(idleTime > kHintAfterSeconds);
}

// One step towards the total per interval, then the answer: never wrong.
void ButterflyContainer::stepComputer(float dt) {
    // Checked before the timer is ticked, so time spent in a penalty or a flight doesn't count
    // towards the next step.
    if (!isAI || !counting || answered) return;
    if (!aiTime.tick(dt)) return;
    // A total of 5 takes five ticks to dial from 0 and a sixth to answer, about 3 seconds at the
    // 0.5 pace.
    const int v = getDialled();
    if (v == game->butterflyTotal) {
        confirmCB(nullptr);
        return;
    }
    eng::Node* press = eng::Node::create();
    press->setTag(v < game->butterflyTotal ? kPlusTag : kMinusTag);
    arrowCB(press);
}
