#pragma once

#include <vector>

#include "games/icecream/IcecreamGame.h"
#include "match/PacedComputer.h"
#include "match/SideContainer.h"

namespace eng {
class Sprite;
}  // namespace eng
class CSNode;

// One player's ice-cream cart: the park behind with its benches (the seats, two customers
// each), the customer at the counter, the three dishes on it with the ordered scoops as
// outlines, the player's own cat from behind in front, and the tap hints under the dishes.
// The side clips to its own half, so scoops fall in from the middle line.
class IcecreamContainer : public SideContainer {
public:
    static constexpr const char* kBoardFile = "icecream_bg.csb";
    static constexpr const char* kTouchFile = "icecream_touch.csb";
    static constexpr int kCustomerPlaceTag = 200;  // in the board's root; seats 200.. in it
    static constexpr int kDishPlaceTag = 201;
    static constexpr int kFirstSeatTag = 200;
    static constexpr int kWalkActionTag = 101;
    static constexpr int kScoopTag = 1001;  // also its z-order in the dish, until it is numbered
    static constexpr int kCarriedZOrder = 10;
    static constexpr int kShadowZOrder = -10;
    static constexpr float kDishX[IcecreamGame::kDishCount] = {-330, 0, 330};
    static constexpr float kDishHitHalfWidth = 130;
    static constexpr float kDishSpriteY = -50;
    static constexpr float kScoopStep = 106;       // between scoops in a dish
    static constexpr float kScoopDropAbove = 200;  // starts this far past the middle line
    static constexpr float kScoopFallSeconds = 0.3f;
    static constexpr float kDishSlideFrom = -500;
    static constexpr float kDishSlideSeconds = 0.2f;
    static constexpr float kPlayerY = -240;
    static constexpr float kPlayerExtraScale = 0.5f;
    static constexpr float kHintScale = 0.7f;
    static constexpr float kHintY = -64;
    static constexpr float kWalkInFrom = 300;  // past either edge of the window
    static constexpr float kWalkInSeconds = 0.3f;
    static constexpr float kLeaveSeconds = 1;  // an angry customer, and the wait for the next
    static constexpr float kNextCustomerSeconds = 1.4f;
    static constexpr float kCarryMoveSeconds = 0.3f;
    static constexpr float kCarryScale = 0.4f;
    static constexpr float kSeatWait = 0.6f;
    static constexpr float kSeatJumpSeconds = 0.6f;
    static constexpr float kSeatJumpHeight = 60;
    static constexpr int kSeatJumps = 4;
    static constexpr float kShadowMoveSeconds = 0.8f;
    static constexpr float kSeatedScale = 0.42f;
    static constexpr float kSeatSide = 80;  // two customers a seat, either side of it
    static constexpr float kOpeningDelay = 3;
    static constexpr PacedComputer::Pace kComputerPace{
        .level0 = 0.5f, .level1 = 0.3f, .level2 = 0.2f};

    static IcecreamContainer* create(bool isTop, IcecreamGame* game);

    void startAnim() override;
    void onAnimOver() override;
    void onReadyOver() override;
    void update(float dt) override;

    // A new customer with this side's next order (the same again after a failed one).
    void genDishes(float dt = 0);
    // A tap, or the computer's press, at a window point: one scoop into the dish under it.
    void handleTouch(const eng::Vec2& windowPoint);
    // A scoop has landed: it may overfill its dish, or complete the order.
    void burgMoveOver(eng::Node* scoop);

    // The dish an x in the dish holder's space is above, or -1.
    static int dishAt(float x);
    // Scoops dropped into dish i so far (its tag), 0 for none.
    int scoopsIn(int dish) const;
    bool isServed() const;
    // Where a tap drops a scoop into dish i, in window points.
    eng::Vec2 dishInWindow(int dish) const;

    IcecreamGame* const game;
    CSNode* board = nullptr;
    CSNode* player = nullptr;
    CSNode* customer = nullptr;
    eng::Sprite* customerShadow = nullptr;
    eng::Node* customerPlace = nullptr;
    eng::Node* dishHolder = nullptr;
    eng::Node* touchHints = nullptr;
    std::vector<eng::Node*> dishes;
    IcecreamGame::Order order{};
    bool orderActive = false;
    PacedComputer aiTimer;  // the time since the computer's last tap, at its level's pace
    int customersSeen = 0;

private:
    IcecreamContainer(bool isTop, IcecreamGame* game);

    void buildHints();
    void failOrder();
    void serveOrder();
    void carryDishes();
    void walkToSeat(int served);
    void stepComputer(float dt);
    void scheduleNextCustomer(float seconds);
};
