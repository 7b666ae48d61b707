/*
 * Sets up an ice-cream match and routes input to its two sides. init draws the shared orders,
 * update opens both counters together once play starts, and touches go to the side they fall on.
 * The sides do the serving and call back: orderFor gives their next order and endIfServedAll
 * closes the match after a point. Once roundState is kOver the sides drop further taps and
 * landings.
 */
#include "games/icecream/IcecreamGame.h"

#include <algorithm>

#include "core/Global.h"
#include "engine/director/Director.h"
#include "engine/input/Touch.h"
#include "games/icecream/IcecreamBot.h"
#include "games/icecream/IcecreamContainer.h"
#include "persistence/Utility.h"

namespace {

constexpr BaseGame::ZoomIn kZoom{.from = 1.5f, .wait = 0.2f, .seconds = 2.4f};
// The cart's board (icecream_bg.csb, centred on the side, scaled by the phone-shape factor) is
// solid from the player's edge to the lawn's top at 1300: the counter, then the lawn from 480.
constexpr float kLawnSolidTop = 1300;
constexpr float kBoardHalfWidth = 900;

}  // namespace

const GameRecord& IcecreamGame::record() {
    static const GameRecord icecream{.name = "icecream",
                                     .macro = kMacro,
                                     .storeId = kStoreId,
                                     .scene = &scene,
                                     .attachBot = &attachBotAs<IcecreamGame, IcecreamBot>,
                                     .controls = &controls};
    return icecream;
}

// Left, Enter (or up) and right fill the left, middle and right dish.
ControlTable IcecreamGame::controls(const BaseGame& game) {
    ControlTable table;
    // Null for the start screen explaining the keys: the dishes are not there yet.
    const auto* icecream = dynamic_cast<const IcecreamGame*>(&game);
    struct Key {
        PlayerButton button;
        int dish;
        const char* label;
    };
    static constexpr Key kKeys[] = {
        {PlayerButton::Left, 0, "Keys_TapLeft"},
        {PlayerButton::Press, 1, "Keys_TapMiddle"},
        {PlayerButton::Up, 1, "Keys_TapMiddle"},
        {PlayerButton::Right, 2, "Keys_TapRight"},
    };
    // Asked at each press: the layer is still zooming in when the keys are set up.
    auto dishPoint = [icecream](int dish) {
        // The lookup keeps a bare pointer to the game, so it must not be called once the game is
        // gone. With no game or no side the answer is (-1, -1).
        return [icecream, dish](bool isTop) {
            if (!icecream) return eng::Vec2{-1, -1};
            const IcecreamContainer* side = isTop ? icecream->topSide : icecream->bottomSide;
            return side ? side->dishInWindow(dish) : eng::Vec2{-1, -1};
        };
    };
    for (const Key& key : kKeys)
        table.bindings.push_back({.button = key.button,
                                  .kind = KeyBinding::Kind::Tap,
                                  .windowPointFor = dishPoint(key.dish),
                                  .label = key.label});
    return table;
}

eng::Scene* IcecreamGame::scene() {
    return sceneOf<IcecreamGame>();
}

IcecreamGame* IcecreamGame::create() {
    return eng::createInited(new IcecreamGame());
}

IcecreamGame::IcecreamGame() {
    listenForTouches({.began = [this](const std::vector<eng::Touch*>& t) { onTouchesBegan(t); }});
    // init has not run yet, so orders is still all zeros when the sides get their pointer to the
    // game.
    addSides(bottomSide, topSide, this);
}

bool IcecreamGame::init() {
    if (!BaseGame::init()) return false;
    addMenuPause(1);
    setBgColor(kSky, false);
    const float s = Utility::getPhoneXScale();
    const float middle = bottomBg->viewSize.width / 2;
    // With a scale of 1 and a middle of 500 the cover runs from -400 to 1400 and up to 1300.
    setBgCover({.top = kLawnSolidTop * s,
                .left = middle - kBoardHalfWidth * s,
                .right = middle + kBoardHalfWidth * s});
    orders = makeOrders();
    startOpenings();
    zoomIn(kZoom);
    return true;
}

// Each dish is drawn for itself and never at 0, so no dish counts as full before its first tap.
std::array<IcecreamGame::Order, IcecreamGame::kOrderCount> IcecreamGame::makeOrders() {
    std::array<Order, kOrderCount> made{};
    for (int n = 0; n < kOrderCount; ++n)
        for (int& scoops : made[static_cast<size_t>(n)])
            scoops = Utility::randomInt(1, std::min(n + kFirstOrderMost, kMostScoops));
    return made;
}

const IcecreamGame::Order& IcecreamGame::orderFor(int served) const {
    return orders[static_cast<size_t>(std::clamp(served, 0, kOrderCount - 1))];
}

void IcecreamGame::update(float dt) {
    BaseGame::update(dt);
    if (!startPlayWhenReady()) return;
    // genDishes starts the counter afresh, so it belongs only to the moment play begins; later
    // customers come from the sides' own timers.
    bottomSide->genDishes();
    topSide->genDishes();
}

void IcecreamGame::endIfServedAll() {
    // The first side over the line settles the match, and a later call must not run gameSet again.
    if (roundState == kOver) return;
    const Global* global = Global::GetInstance();
    // Scores up to 5 play on; the sixth serving of either side ends the match.
    if (global->topScore <= kLastScoreBeforeWin && global->bottomScore <= kLastScoreBeforeWin)
        return;
    gameSet(kGameSetDelay);
    roundState = kOver;
}

// Each new touch is handled by itself, so both players can tap at once. A computer's side ignores
// fingers; its own presses go straight to handleTouch.
void IcecreamGame::onTouchesBegan(const std::vector<eng::Touch*>& touches) {
    for (const eng::Touch* touch : touches) {
        const eng::Vec2 at = touch->getLocation();
        IcecreamContainer* side = sideAt<IcecreamContainer>(at);
        if (side->isAI) continue;
        side->handleTouch(at);
    }
}
