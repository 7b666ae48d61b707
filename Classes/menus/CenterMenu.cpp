/*
 * Keeps the ring as a centre item and two lists, both ordered from the centre outwards, and moves
 * the pictures to match. Swipes, arrows and keys only queue a direction; update takes one when the
 * centre is at rest, shifts the lists with moveSpritesInVec and then lets syncSprites derive every
 * position, scale, colour and depth from them. Touch and key focus share the pressed flag and both
 * end in chooseCentre, with a tracked finger taking precedence over the keys.
 */
#include "menus/CenterMenu.h"

#include <cmath>

#include "Controls/CSNode.h"
#include "Controls/MenuAdvance.h"
#include "Controls/MenuItemSpritePro.h"
#include "core/Global.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/store/Settings.h"
#include "games/GameList.h"
#include "persistence/Utility.h"
#include "persistence/ValueSystem.h"

namespace {

constexpr const char* kArrowFile = "mainmenu/mm_arrow.csb";
// Both press factors multiply the base scale: at a base of 1.5 the item swells to 1.8, then rests
// at 1.65 while held.
constexpr float kPressGrow = 1.2f;
constexpr float kPressGrowSeconds = 0.12f;
constexpr float kPressSettle = 1.1f;
constexpr float kPressSettleSeconds = 0.1f;
constexpr eng::Color3B kPressedColour{180, 180, 180};
constexpr float kStepGap = 40;
constexpr float kOverlayFadeSeconds = 1.5f;
constexpr float kOverlayLabelFadeSeconds = 1.0f;
constexpr int kUnlockGameDialog = 3;

eng::Director& director() {
    return *eng::Director::getInstance();
}

// The overlay (and its label) take the item's colour.
void tintOverlay(eng::Node* item) {
    if (eng::Node* overlay = item->getChildByTag(CenterMenu::kOverlayTag))
        overlay->setColor(item->getColor());
}

}  // namespace

// A macro without a record counts as coming too. The random entry is coming only when no game is
// built, which randomBuiltMacro reports as a negative number.
bool CenterMenu::isComing(int macro) {
    if (macro == kRandomMacro) return games::randomBuiltMacro() < 0;
    const GameRecord* record = games::byMacro(macro);
    return !record || !record->isBuilt();
}

bool CenterMenu::isUnlocked(int macro) {
    return ValueSystem::GetInstance()->isUnlock(Global::getGDIndexByGameMacro(macro));
}

CenterMenu* CenterMenu::create(const std::vector<eng::Node*>& items, float baseScale) {
    // Ring code reads centre without a check, so a carousel without items is never made. The
    // caller gets null instead.
    if (items.empty()) {
        eng::log("carousel: no items to show");
        return nullptr;
    }
    auto* menu = new CenterMenu();
    if (!menu->initWithItems(items, baseScale)) {
        delete menu;
        return nullptr;
    }
    menu->autorelease();
    return menu;
}

CenterMenu::~CenterMenu() {
    // The centred game reaches the disk with the menu's end.
    eng::Settings::getInstance().flush();
}

bool CenterMenu::initWithItems(const std::vector<eng::Node*>& items, float scale) {
    if (!init()) return false;
    baseScale = scale;

    touches_ = eng::TouchOneByOneListener::create();
    touches_->onTouchBegan = [this](eng::Touch* t) { return onTouchBegan(t); };
    touches_->onTouchMoved = [this](eng::Touch* t) { onTouchMoved(t); };
    touches_->onTouchEnded = [this](eng::Touch* t) { onTouchEnded(t); };
    touches_->onTouchCancelled = [this](eng::Touch* t) { onTouchCancelled(t); };
    director().getEventDispatcher().addEventListenerWithSceneGraphPriority(touches_, this);
    keys_ = eng::KeyboardListener::create();
    keys_->onKeyReleased = [this](int keyCode) { onKey(keyCode); };
    director().getEventDispatcher().addEventListenerWithSceneGraphPriority(keys_, this);

    addArrows();

    // Item 0 in the centre; the ring ascends to the right, so the last item is the centre's
    // left neighbour.
    const size_t n = items.size();
    // Five items give toLeft 2: the right list is 1, 2 and the left list 4, 3. With four, the
    // right side gets the extra one: 1, 2 against 3. A single item leaves both lists empty.
    const size_t toLeft = (n - 1) / 2;
    centre = items[0];
    for (size_t i = 1; i < n - toLeft; ++i)
        rightList.push_back(items[i]);
    for (size_t i = n - 1; i >= n - toLeft && i > 0; --i)
        leftList.push_back(items[i]);
    for (eng::Node* item : items)
        addChild(item);

    // Restoring only shifts the lists, so it comes before the first syncSprites, which then sets
    // everything in place without a slide.
    restoreSavedPage(n);
    syncSprites(false);
    scheduleUpdate();
    return true;
}

void CenterMenu::addArrows() {
    arrowMenu_ = MenuAdvance::create();
    arrowMenu_->setClickSound("");
    arrowMenu_->setTouchMode(MenuAdvance::kFireOnReleaseUnlessMoved);
    arrowMenu_->setPosition(0, 0);
    arrowMenu_->setReachableByKeys(false);  // left and right turn the ring already
    // Depth 101 keeps the arrows in front of the items, whose depths end at the item count.
    addChild(arrowMenu_, 101);
    for (bool next : {true, false}) {
        CSNode* arrow = CSNode::create(kArrowFile, "arrow_enter", false);
        arrow->setNextAnimName("arrow_loop");
        MenuItemSpritePro* button = MenuItemSpritePro::create(
            arrow, [this, next](eng::MenuItem*) { next ? turnPage_left() : turnPage_right(); });
        button->setScale(kArrowScale);
        button->setBaseScale(kArrowScale);
        if (next) arrow->setFlippedX(true);
        button->setPosition(next ? kArrowX : -kArrowX, 0);
        button->setBasePos(button->getPosition());
        button->setName(next ? "next" : "previous");
        arrowMenu_->addChild(button);
    }
}

void CenterMenu::restoreSavedPage(size_t itemCount) {
    // Read once, before the loop, because each shift overwrites the stored value with the new
    // centre's tag. The step limit ends the search when no item has the saved tag; with three or
    // more items a full round then leaves item 0 in the centre again.
    const int saved = eng::Settings::getInstance().getInt(kSavedPageKey, 0);
    for (size_t i = 0; i < itemCount && centre->getTag() != saved; ++i)
        moveSpritesInVec(1);
}

// --- the ring ----------------------------------------------------------------------------------

void CenterMenu::turnPage_left() {
    // 1 moves the ring to the left, so the right neighbour comes to the centre. The lists stay
    // untouched until update takes the request.
    if (turnQueue.size() < kMostQueuedTurns) turnQueue.push_back(1);
}

void CenterMenu::turnPage_right() {
    if (turnQueue.size() < kMostQueuedTurns) turnQueue.push_back(0);
}

// Example with centre 0, right 1, 2 and left 4, 3: direction 1 takes 3 off the far left, puts 0 at
// the left's front, makes 1 the centre and appends 3 to the right, giving left 0, 4 and right 2,
// 3. The leaving item is taken before the old centre goes in; otherwise, with an empty list, the
// centre itself would be taken. If the side to draw from is empty, nothing moves.
void CenterMenu::moveSpritesInVec(int direction) {
    if (direction == 0 && !leftList.empty()) {
        eng::Node* leaving = nullptr;
        if (!rightList.empty()) {
            leaving = rightList.back();
            rightList.pop_back();
        }
        rightList.push_front(centre);
        centre = leftList.front();
        leftList.pop_front();
        if (leaving) leftList.push_back(leaving);
    } else if (direction == 1 && !rightList.empty()) {
        eng::Node* leaving = nullptr;
        if (!leftList.empty()) {
            leaving = leftList.back();
            leftList.pop_back();
        }
        leftList.push_front(centre);
        centre = rightList.front();
        rightList.pop_front();
        if (leaving) rightList.push_back(leaving);
    }
    eng::Settings::getInstance().setInt(kSavedPageKey, centre->getTag());
}

void CenterMenu::syncSprites(bool animated) {
    const int count = static_cast<int>(leftList.size() + rightList.size());
    const auto place = [&](eng::Node* item, float x, float scale, const eng::Color3B& colour,
                           int z) {
        reorderChild(item, z);
        if (animated) {
            applyAnimate(item, x, scale, colour);
            return;
        }
        item->setPosition(x, 0);
        item->setScale(scale);
        item->setColor(colour);
        tintOverlay(item);
    };
    place(centre, 0, baseScale, eng::Color3B::white(), count + 1);

    // Spacing comes from the centre's width, so the items are expected to be equally wide. At
    // width 300 and base scale 1 the step is 240: the first neighbour sits at 240 with scale 0.7
    // and channel 204, the second at 240 + 168 = 408 with 0.49 and 163. Depth falls outwards, so
    // nearer items cover farther ones.
    const float step = baseScale * centre->getContentSize().width * 2 / 3 + kStepGap;
    for (int sign : {1, -1}) {
        const std::deque<eng::Node*>& list = sign > 0 ? rightList : leftList;
        float x = 0, stride = step, scale = baseScale, shade = 1;
        for (size_t j = 0; j < list.size(); ++j) {
            x += stride;
            stride *= kShrink;
            scale *= kShrink;
            shade *= kDarken;
            const auto channel = static_cast<uint8_t>(255 * shade);
            place(list[j], sign * x, scale, {channel, channel, channel},
                  count - static_cast<int>(j));
        }
    }
}

void CenterMenu::applyAnimate(eng::Node* sprite, float x, float scale, const eng::Color3B& colour) {
    sprite->stopAllActions();
    sprite->runAction(eng::EaseSineOut::create(eng::Spawn::create({
        eng::MoveTo::create(kSlideSeconds, {x, 0}),
        eng::ScaleTo::create(kSlideSeconds, scale),
        eng::TintTo::create(kSlideSeconds, colour),
    })));
    if (eng::Node* overlay = sprite->getChildByTag(kOverlayTag)) {
        // Only the earlier tint is stopped, by its tag; stopping everything would also cut off a
        // fade started by refreshItem.
        overlay->stopActionByTag(kOverlayTag);
        eng::Action* tint = eng::TintTo::create(kSlideSeconds, colour);
        tint->setTag(kOverlayTag);
        overlay->runAction(tint);
    }
}

void CenterMenu::refreshItem(bool animated) {
    std::vector<eng::Node*> all{centre};
    all.insert(all.end(), leftList.begin(), leftList.end());
    all.insert(all.end(), rightList.begin(), rightList.end());
    for (eng::Node* item : all) {
        eng::Node* overlay = item->getChildByTag(kOverlayTag);
        if (!overlay || !overlay->isVisible()) continue;
        if (isComing(item->getTag()) || !isUnlocked(item->getTag())) continue;
        if (!animated) {
            overlay->setVisible(false);
            continue;
        }
        // The label gets a fade of its own, shorter than the overlay's. Hide at the end makes the
        // overlay invisible, so later calls skip it.
        overlay->runAction(eng::Sequence::create(
            {eng::FadeTo::create(kOverlayFadeSeconds, 0), eng::Hide::create()}));
        if (eng::Node* label = overlay->getChildByTag(kOverlayTag))
            label->runAction(eng::FadeTo::create(kOverlayLabelFadeSeconds, 0));
    }
}

void CenterMenu::update(float) {
    // One turn at a time: the next waits until the centre has arrived.
    if (turnQueue.empty() || centre->getNumberOfRunningActions() > 0) return;
    const int direction = turnQueue.front();
    turnQueue.pop_front();
    moveSpritesInVec(direction);
    syncSprites(true);
    Utility::playSFX("change.mp3");
}

void CenterMenu::onKey(int keyCode) {
    // The right key shows what lies to the right, as a swipe to the left does.
    if (keyCode == eng::KeyCode::kRight || keyCode == eng::KeyCode::kPageRight) turnPage_left();
    if (keyCode == eng::KeyCode::kLeft || keyCode == eng::KeyCode::kPageLeft) turnPage_right();
}

// --- touches -----------------------------------------------------------------------------------

bool CenterMenu::isInCentre(const eng::Vec2& windowPoint) const {
    // The bounding box is in the carousel's coordinates, so the window point is converted first.
    // The box follows the item's current scale and is larger while pressed.
    return centre->getBoundingBox().contains(convertToNodeSpace(windowPoint));
}

void CenterMenu::pressCentre() {
    pressed = true;
    centre->stopAllActions();
    centre->runAction(eng::Sequence::create({
        eng::ScaleTo::create(kPressGrowSeconds, baseScale * kPressGrow),
        eng::ScaleTo::create(kPressSettleSeconds, baseScale * kPressSettle),
    }));
    centre->setColor(kPressedColour);
    tintOverlay(centre);
}

void CenterMenu::releaseCentre() {
    // Stopped first, or a press animation still running would go on changing the scale set here.
    centre->stopAllActions();
    centre->setScale(baseScale);
    centre->setColor(eng::Color3B::white());
    tintOverlay(centre);
}

bool CenterMenu::onTouchBegan(eng::Touch* touch) {
    const float height = director().getWinSize().height;
    const eng::Vec2 at = touch->getLocation();
    // A second finger is refused while one is tracked. At a height of 1920 only touches strictly
    // between rows 400 and 1520 are taken.
    if (trackedTouch || at.y <= kTouchBand || at.y >= height - kTouchBand) return false;
    trackedTouch = touch;
    pressed = false;
    startX = at.x;
    if (isInCentre(at)) pressCentre();
    return true;
}

void CenterMenu::onTouchMoved(eng::Touch* touch) {
    if (touch != trackedTouch) return;
    const eng::Vec2 at = touch->getLocation();
    if (pressed) {
        const eng::Vec2 moved = at - touch->getPreviousLocation();
        // The limit applies to each event, not the whole drag: a move of (6, 6) gives 72 and keeps
        // the press, (7, 6) gives 85 and ends it. Once lost, the press does not return during this
        // touch.
        const bool held = isInCentre(at) && moved.x * moved.x + moved.y * moved.y <= kPressSlack2;
        if (!held) {
            pressed = false;
            centre->stopAllActions();
            centre->runAction(eng::ScaleTo::create(kPressGrowSeconds, baseScale));
            centre->setColor(eng::Color3B::white());
            tintOverlay(centre);
        }
    }
    // The start is reset to the finger's position, so one event queues at most one turn: a single
    // jump of 400 units turns one page, not two.
    if (at.x - startX > kSwipeStep) {
        turnPage_right();
        startX = at.x;
    } else if (startX - at.x > kSwipeStep) {
        turnPage_left();
        startX = at.x;
    }
}

void CenterMenu::onTouchEnded(eng::Touch* touch) {
    if (touch != trackedTouch) return;
    trackedTouch = nullptr;
    if (!pressed || !isInCentre(touch->getLocation())) {
        pressed = false;
        return;
    }
    pressed = false;
    releaseCentre();
    chooseCentre();
}

void CenterMenu::onTouchCancelled(eng::Touch* touch) {
    if (touch != trackedTouch) return;
    trackedTouch = nullptr;
    if (pressed && isInCentre(touch->getLocation())) releaseCentre();
    pressed = false;
}

// --- keys --------------------------------------------------------------------------------------

void CenterMenu::onFocusPressed() {
    if (trackedTouch) return;  // a finger has it
    pressed = true;
    pressCentre();
}

void CenterMenu::onFocusReleased(bool fire) {
    // A release counts only if a press is still held and no finger is tracked; onTouchBegan clears
    // the flag when a finger takes over. With fire false the item just returns to its normal look.
    if (!pressed || trackedTouch) return;
    pressed = false;
    releaseCentre();
    if (fire) chooseCentre();
}

void CenterMenu::chooseCentre() {
    const int macro = centre->getTag();
    Global* global = Global::GetInstance();
    Utility::playSFX("btn.mp3");
    // Comes before the lock check, so a game that is not built never reaches the unlock dialog. It
    // also turns the random entry away when there is no built game to pick.
    if (isComing(macro)) {
        eng::log("carousel: %s comes in a later version; it cannot be played yet",
                 Global::chooseGameNameByGameMacro(macro).c_str());
        Utility::playSFX("error.mp3");
        return;
    }
    if (macro == kRandomMacro) {
        // Any game that is built, locked or not: the random entry is a free try.
        global->startGame(games::randomBuiltMacro(), -1, false);
    } else if (isUnlocked(macro)) {
        // The level is -1 here, where the challenge pages pass their page index from 0 to 2.
        global->startGame(macro, -1, false);
    } else {
        global->showInGameLayer(kUnlockGameDialog, macro, false, "", "");
    }
}
