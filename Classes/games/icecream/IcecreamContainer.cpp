/*
 * Runs one side's counter from a customer's arrival to the seat. genDishes sets up the order,
 * handleTouch counts a scoop at once and lets it fall, and burgMoveOver judges it on landing,
 * which may lead to failOrder or serveOrder; these schedule the next genDishes unless the match is
 * over. The count lives in each dish's tag, while a scoop carries its dish index in its tag and
 * its number in its name. orderActive is true from genDishes until the order fails or is served,
 * and taps count only in that time.
 */
#include "games/icecream/IcecreamContainer.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "Controls/CSNode.h"
#include "core/Global.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/render/Sprite.h"
#include "persistence/Utility.h"

namespace {

constexpr const char* kDishFrame = "icecream_dish.png";
constexpr const char* kScoopFrame = "icecream_burg.png";
constexpr const char* kOutlineFrame = "icecream_burg_shadow.png";
constexpr const char* kShadowFrame = "icecream_shadow.png";
// The outline of a dish's n-th ordered scoop is named this and n (from 1); scoops are named n.
constexpr const char* kOutlineName = "outline";
constexpr const char* kPlayerPose = "icecream_back";
constexpr const char* kNextCustomerKey = "icecream next customer";

// Finds a tagged node in a loaded board. A missing one is logged and replaced by an empty node
// with the same tag, so the callers have a node to use in either case.
eng::Node* rootChild(CSNode* file, int tag, const char* what) {
    eng::Node* root = file->getRootNode();
    eng::Node* found = root ? root->getChildByTag(tag) : nullptr;
    if (found) return found;
    eng::log("icecream: %s has no %s (tag %d)", IcecreamContainer::kBoardFile, what, tag);
    eng::Node* standIn = eng::Node::create();
    file->addChild(standIn, 0, tag);
    return standIn;
}

}  // namespace

IcecreamContainer* IcecreamContainer::create(bool isTop, IcecreamGame* game) {
    return eng::createInited(new IcecreamContainer(isTop, game));
}

IcecreamContainer::IcecreamContainer(bool top, IcecreamGame* owner)
    : SideContainer(top), game(owner), aiTimer(kComputerPace, Global::GetInstance()->aiLevel) {
    const float w = viewSize.width, h = viewSize.height;
    setClipRect(top ? eng::Rect{0, h / 2, w, h / 2} : eng::Rect{0, 0, w, h / 2});
    setClippingEnabled(true);
    if (top) Utility::playSFX("park.mp3");
    const float s = Utility::getPhoneXScale();
    board = CSNode::create(kBoardFile, "", true);
    board->setScale(s);
    board->setPositionX(w / 2);
    addChild(board);
    player = Global::GetInstance()->genPlayer(isTop, kPlayerPose, "", true);
    if (player) {
        player->setPosition(w / 2, kPlayerY);
        player->setScale(s + kPlayerExtraScale);
        addChild(player);
    }
    customerPlace = rootChild(board, kCustomerPlaceTag, "customer place");
    dishHolder = rootChild(board, kDishPlaceTag, "dish place");
    buildHints();
}

// One tap hint under each dish, on the counter.
void IcecreamContainer::buildHints() {
    // The hints hang on this side, not on the board, so they take the board's scale themselves and
    // the dish holder's point is carried over through world space.
    touchHints = eng::Node::create();
    touchHints->setScale(Utility::getPhoneXScale());
    touchHints->setPosition(
        convertToNodeSpace(board->convertToWorldSpace(dishHolder->getPosition())));
    for (float x : kDishX) {
        CSNode* hint = CSNode::create(kTouchFile, "", true);
        hint->setScale(kHintScale);
        hint->setPosition(x, kHintY);
        touchHints->addChild(hint);
    }
    touchHints->setVisible(false);
    addChild(touchHints);
}

void IcecreamContainer::startAnim() {
    startDelay = kOpeningDelay;
    SideContainer::startAnim();
}

void IcecreamContainer::onAnimOver() {
    SideContainer::onAnimOver();
}

void IcecreamContainer::onReadyOver() {
    SideContainer::onReadyOver();
}

// --- a customer ----------------------------------------------------------------------------------

void IcecreamContainer::genDishes(float) {
    dishes.clear();
    dishHolder->removeAllChildren();
    // The resting place has to be read before the holder is moved down to slide in. It is right
    // only if the last slide has ended: that takes 0.2 seconds, and the next customer comes after
    // at least 1.
    const eng::Vec2 home = dishHolder->getPosition();
    dishHolder->stopAllActions();
    dishHolder->setPositionY(kDishSlideFrom);
    dishHolder->runAction(eng::EaseSineOut::create(eng::MoveTo::create(kDishSlideSeconds, home)));
    for (float x : kDishX) {
        eng::Node* dish = eng::Node::create();
        dish->setPosition(x, 0);
        dish->setTag(0);
        eng::Sprite* plate = eng::Sprite::createWithSpriteFrameName(kDishFrame);
        plate->setPositionY(kDishSpriteY);
        dish->addChild(plate);
        dishHolder->addChild(dish);
        dishes.push_back(dish);
    }
    // The score is the number of customers served, and a failure leaves it alone, so the same
    // order comes back.
    order = game->orderFor(getScore());
    for (int i = 0; i < IcecreamGame::kDishCount; ++i)
        for (int k = 0; k < order[static_cast<size_t>(i)]; ++k) {
            // An order of 3 gives outline1 to outline3 at heights 0, 106 and 212, the numbers and
            // places that the falling scoops will match.
            eng::Sprite* outline = eng::Sprite::createWithSpriteFrameName(kOutlineFrame);
            outline->setPositionY(kScoopStep * static_cast<float>(k));
            outline->setName(kOutlineName + std::to_string(k + 1));
            dishes[static_cast<size_t>(i)]->addChild(outline);
        }

    customer = Global::GetInstance()->getARole(isTop);
    customerShadow = eng::Sprite::createWithSpriteFrameName(kShadowFrame);
    customerPlace->addChild(customerShadow, kShadowZOrder);
    if (customer) {
        const bool fromRight = Utility::randomInt(0, 100) <= 50;
        customer->setPosition(fromRight ? viewSize.width + kWalkInFrom : -kWalkInFrom, 0);
        customerPlace->addChild(customer);
        eng::Action* walk = eng::EaseSineOut::create(eng::MoveTo::create(kWalkInSeconds, {0, 0}));
        walk->setTag(kWalkActionTag);
        customer->runAction(walk);
    }
    ++customersSeen;
    orderActive = true;
    touchHints->setVisible(true);
}

// Only x decides, so the height of a tap does not matter. The reach of 130 leaves gaps between the
// dishes: x = 150 is 150 from the middle dish and 180 from the right one and gives -1, while x =
// 250 is 80 from the right one and gives 2.
int IcecreamContainer::dishAt(float x) {
    for (int i = 0; i < IcecreamGame::kDishCount; ++i)
        if (std::abs(kDishX[i] - x) < kDishHitHalfWidth) return i;
    return -1;
}

int IcecreamContainer::scoopsIn(int dish) const {
    if (dish < 0 || static_cast<size_t>(dish) >= dishes.size()) return 0;
    return dishes[static_cast<size_t>(dish)]->getTag();
}

// Needs an exact match, so a dish with one scoop too many holds the serving back until that scoop
// lands and fails the order. The size check keeps an empty counter from passing.
bool IcecreamContainer::isServed() const {
    if (dishes.size() != static_cast<size_t>(IcecreamGame::kDishCount)) return false;
    for (int i = 0; i < IcecreamGame::kDishCount; ++i)
        if (scoopsIn(i) != order[static_cast<size_t>(i)]) return false;
    return true;
}

// Without such a dish, as after a serving, the answer is the zero point; handleTouch ignores taps
// then because orderActive is off.
eng::Vec2 IcecreamContainer::dishInWindow(int dish) const {
    if (dish < 0 || static_cast<size_t>(dish) >= dishes.size()) return {};
    return dishHolder->convertToWorldSpace(dishes[static_cast<size_t>(dish)]->getPosition());
}

void IcecreamContainer::handleTouch(const eng::Vec2& windowPoint) {
    if (!orderActive || game->roundState == IcecreamGame::kOver) return;
    const eng::Vec2 p = dishHolder->convertToNodeSpace(windowPoint);
    const int i = dishAt(p.x);
    if (i < 0 || static_cast<size_t>(i) >= dishes.size()) return;
    eng::Node* dish = dishes[static_cast<size_t>(i)];
    // Counted at the tap, not at the landing, so quick taps stack properly: two taps on an empty
    // dish read 0 and 1, become scoops 1 and 2 and fall to heights 0 and 106. A full dish is not
    // refused; burgMoveOver deals with the extra scoop.
    const int before = dish->getTag();
    dish->setTag(before + 1);
    eng::Sprite* scoop = eng::Sprite::createWithSpriteFrameName(kScoopFrame);
    scoop->setPosition(0, viewSize.height / 2 + kScoopDropAbove);
    dish->addChild(scoop, kScoopTag, kScoopTag);
    scoop->setTag(i);
    scoop->setName(std::to_string(before + 1));
    scoop->runAction(eng::Sequence::create(
        {eng::EaseSineOut::create(
             eng::MoveTo::create(kScoopFallSeconds, {0, kScoopStep * static_cast<float>(before)})),
         eng::CallFunc::create([this, scoop] { burgMoveOver(scoop); })}));
}

void IcecreamContainer::burgMoveOver(eng::Node* scoop) {
    // isServed goes by dropped scoops, so the first of several falling ones to land can complete
    // the order. The others land after carryDishes has emptied the list, and this check lets them
    // end there quietly.
    if (dishes.empty() || game->roundState == IcecreamGame::kOver) return;
    Utility::playSFX("falldown.mp3");
    const int i = scoop->getTag();
    const int m = std::atoi(scoop->getName().c_str());
    if (i < 0 || i >= IcecreamGame::kDishCount) return;
    if (m > order[static_cast<size_t>(i)]) {
        showWrongAt(convertToNodeSpace(scoop->convertToWorldSpace({})));
        // A second surplus scoop still in the air gets its mark too but must not fail the order
        // again, which would restart the wait for the next customer.
        if (orderActive) failOrder();
        return;
    }
    // The scoop now lies on its outline and hides it but for its dashes' outer edge, which
    // its own dark edge takes over: the outline need not be drawn under it.
    if (eng::Node* outline = scoop->getParent()->getChildByName(kOutlineName + std::to_string(m)))
        outline->setVisible(false);
    if (orderActive && isServed()) serveOrder();
}

// One scoop too many: the customer storms off and the next one orders the same.
void IcecreamContainer::failOrder() {
    orderActive = false;
    touchHints->setVisible(false);
    if (customer) {
        customer = Global::GetInstance()->changePlayer_lost(customer);
        if (customer) {
            eng::Action* leave = eng::Sequence::create(
                {eng::DelayTime::create(kLeaveSeconds), eng::RemoveSelf::create()});
            leave->setTag(kWalkActionTag);
            customer->runAction(leave);
        }
    }
    if (customerShadow)
        customerShadow->runAction(eng::Sequence::create(
            {eng::DelayTime::create(kLeaveSeconds), eng::RemoveSelf::create()}));
    customerShadow = nullptr;
    scheduleNextCustomer(kLeaveSeconds);
}

void IcecreamContainer::serveOrder() {
    Utility::playSFX("cash.mp3");
    orderActive = false;
    touchHints->setVisible(false);
    // Read before changeScore, as the seat goes by the customers served earlier: the first
    // customer gets 0.
    const int served = getScore();
    carryDishes();
    walkToSeat(served);
    // endIfServedAll reads the scores, so the point has to be added first, and its outcome decides
    // whether another customer comes.
    changeScore(1);
    game->endIfServedAll();
    if (game->roundState != IcecreamGame::kOver) scheduleNextCustomer(kNextCustomerSeconds);
}

// The customer takes the three dishes, small, and they sway as it goes.
void IcecreamContainer::carryDishes() {
    std::vector<eng::Node*> carried = dishes;
    dishes.clear();
    if (!customer) {
        for (eng::Node* dish : carried)
            dish->removeFromParent();
        return;
    }
    eng::Node* hands = customer->getDecorHolder();
    for (size_t i = 0; i < carried.size(); ++i) {
        eng::Node* dish = carried[i];
        const eng::RefPtr<eng::Node> keep(dish);
        const eng::Vec2 inWindow = dish->getParent()->convertToWorldSpace(dish->getPosition());
        // The dish holder and the customer's place are both unscaled parts of the board.
        const float scale = dish->getScale() / customer->getScale();
        // Cleanup is off so that scoops still falling keep their actions, and keep holds the dish
        // alive until its new parent has it. The scale divides out the customer's own: a dish at 1
        // under a customer at 0.5 gets 2, so its size does not jump on the screen.
        dish->removeFromParentAndCleanup(false);
        dish->setPosition(hands->convertToNodeSpace(inWindow));
        dish->setScale(scale);
        hands->addChild(dish, kCarriedZOrder);
        const float fi = static_cast<float>(i);
        const eng::Vec2 carry{60 * fi - 60, i == 1 ? 330.f : 80.f};
        dish->runAction(eng::Spawn::create({eng::MoveTo::create(kCarryMoveSeconds, carry),
                                            eng::ScaleTo::create(kCarryMoveSeconds, kCarryScale)}));
        dish->runAction(Global::GetInstance()->genSwayForeverAction(
            static_cast<float>(Utility::randomInt(10, 30)),
            static_cast<float>(Utility::randomInt(60, 90)) / 100));
    }
}

// Two customers a seat, one either side of it. A board without that seat still counts the
// serving: the customer just walks off.
void IcecreamContainer::walkToSeat(int served) {
    // Customers 0 and 1 get seat tag 200, 2 and 3 get 201, 4 and 5 get 202.
    eng::Node* seat = customerPlace->getChildByTag(kFirstSeatTag + served / 2);
    if (!seat) {
        eng::log("icecream: %s has no seat %d; the customer walks off", kBoardFile,
                 kFirstSeatTag + served / 2);
        if (customer) {
            eng::Action* away = eng::Sequence::create(
                {eng::DelayTime::create(kSeatWait),
                 eng::MoveTo::create(kSeatJumpSeconds, {viewSize.width + kWalkInFrom, 0}),
                 eng::RemoveSelf::create()});
            away->setTag(kWalkActionTag);
            customer->runAction(away);
        }
        if (customerShadow) customerShadow->removeFromParent();
        customerShadow = nullptr;
        return;
    }
    // Even ones sit 80 to the left, odd ones 80 to the right. The seat shares its parent with the
    // customer and the shadow, so its position serves without conversion.
    const eng::Vec2 target =
        seat->getPosition() + eng::Vec2{served % 2 == 1 ? kSeatSide : -kSeatSide, 0};
    if (customer) {
        eng::Action* jump = eng::Sequence::create(
            {eng::DelayTime::create(kSeatWait),
             eng::Spawn::create(
                 {eng::JumpTo::create(kSeatJumpSeconds, target, kSeatJumpHeight, kSeatJumps),
                  eng::ScaleTo::create(kSeatJumpSeconds, kSeatedScale)})});
        jump->setTag(kWalkActionTag);
        customer->runAction(jump);
    }
    if (customerShadow)
        customerShadow->runAction(eng::Sequence::create(
            {eng::DelayTime::create(kSeatWait),
             eng::Spawn::create({eng::MoveTo::create(kShadowMoveSeconds, target),
                                 eng::ScaleTo::create(kSeatJumpSeconds, kSeatedScale)})}));
}

void IcecreamContainer::scheduleNextCustomer(float seconds) {
    // Every wait uses this one key, cleared first, so no more than one next customer is pending.
    unschedule(kNextCustomerKey);
    scheduleOnce([this](float dt) { genDishes(dt); }, seconds, kNextCustomerKey);
}

// --- per frame -----------------------------------------------------------------------------------

void IcecreamContainer::update(float dt) {
    SideContainer::update(dt);
    stepComputer(dt);
}

// Left to right, one scoop per interval, never one too many.
void IcecreamContainer::stepComputer(float dt) {
    if (!isAI || !orderActive) return;
    if (!aiTimer.tick(dt)) return;
    // scoopsIn includes scoops still falling, so the loop moves on as soon as enough are on their
    // way. The press goes through handleTouch at the dish's own point, like a player's tap.
    for (int i = 0; i < IcecreamGame::kDishCount; ++i)
        if (scoopsIn(i) < order[static_cast<size_t>(i)]) {
            handleTouch(dishInWindow(i));
            return;
        }
}
