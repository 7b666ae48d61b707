#pragma once

#include <array>
#include <vector>

#include "match/BaseGame.h"
#include "match/GameRecord.h"

namespace eng {
class Scene;
class Touch;
}  // namespace eng
class IcecreamContainer;

// A serving race. Each player runs an ice-cream counter: a customer orders three dishes, each
// with a number of scoops shown as outlines, and every tap above a dish drops one scoop into
// it. Three exact dishes serve the customer, who takes them to a seat; one scoop too many and
// the customer storms off and the next one orders the same again. Both sides get the same six
// orders in the same sequence, harder as they go (1 to 3 scoops a dish, then 1 to 4, then
// 1 to 5). The first side to serve six customers wins. Against the computer the top side taps
// at a fixed pace and never overfills.
class IcecreamGame : public BaseGame {
public:
    static constexpr int kMacro = 8;
    static constexpr int kStoreId = 11;
    static constexpr int kOver = 2;  // roundState after kWaiting and kPlaying
    static constexpr int kDishCount = 3;
    static constexpr int kOrderCount = 6;      // also the customers to serve
    static constexpr int kFirstOrderMost = 3;  // scoops a dish; one more per order, up to
    static constexpr int kMostScoops = 5;
    static constexpr int kLastScoreBeforeWin = 5;  // a score above this ends the match
    static constexpr float kGameSetDelay = 3;
    static constexpr eng::Color4B kSky{78, 216, 255, 255};

    using Order = std::array<int, kDishCount>;

    static const GameRecord& record();
    static ControlTable controls(const BaseGame& game);
    static eng::Scene* scene();
    static IcecreamGame* create();
    bool init() override;
    void update(float dt) override;

    // Six orders, the n-th (from 0) with 1 to min(n + 3, 5) scoops per dish.
    static std::array<Order, kOrderCount> makeOrders();
    // The order of the customer a side serves after `served` customers; the last one again
    // past the end.
    const Order& orderFor(int served) const;
    // After a serving: the match is over when a side has served them all.
    void endIfServedAll();

    void onTouchesBegan(const std::vector<eng::Touch*>& touches);

    IcecreamContainer* bottomSide = nullptr;
    IcecreamContainer* topSide = nullptr;
    std::array<Order, kOrderCount> orders{};

protected:
    IcecreamGame();
};
