#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include "core/KeyPlay.h"
#include "core/ScreenFactory.h"
#include "engine/director/Director.h"
#include "game/support/MatchFixture.h"
#include "match/StartLayer.h"

#include "Controls/CSNode.h"
#include "games/butterfly/ButterflyContainer.h"
#include "games/butterfly/ButterflyGame.h"
#include "games/crazyhit/CrazyhitContainer.h"
#include "games/crazyhit/CrazyhitGame.h"
#include "games/curling/CurlingGame.h"
#include "games/hockey/HockeyContainer.h"
#include "games/hockey/HockeyGame.h"
#include "games/icecream/IcecreamContainer.h"
#include "games/icecream/IcecreamGame.h"
#include "games/marine/MarineContainer.h"
#include "games/marine/MarineGame.h"
#include "games/mole/MoleContainer.h"
#include "games/mole/MoleGame.h"
#include "games/platform/PlatformGame.h"
#include "games/race/RaceContainer.h"
#include "games/race/RaceGame.h"
#include "games/rocket/RocketContainer.h"
#include "games/rocket/RocketGame.h"
#include "games/stick/StickContainer.h"
#include "games/stick/StickGame.h"
#include "games/wire/WireContainer.h"
#include "games/wire/WireGame.h"
#include "match/KeyControls.h"

namespace {

using namespace eng::KeyCode;

TEST(PlayerKeys, EachPlayerHasSixButtonsOnItsOwnSideOfTheKeyboard) {
    struct Case {
        int code;
        bool isTop;
        PlayerButton button;
    };
    for (Case c :
         {Case{kLeft, false, PlayerButton::Left}, Case{kRight, false, PlayerButton::Right},
          Case{kUp, false, PlayerButton::Up}, Case{kDown, false, PlayerButton::Down},
          Case{kEnter, false, PlayerButton::Press}, Case{kRightShift, false, PlayerButton::Alt},
          Case{kA, true, PlayerButton::Left}, Case{kD, true, PlayerButton::Right},
          Case{kW, true, PlayerButton::Up}, Case{kS, true, PlayerButton::Down},
          Case{kSpace, true, PlayerButton::Press}, Case{kE, true, PlayerButton::Press},
          Case{kLeftShift, true, PlayerButton::Alt}, Case{kQ, true, PlayerButton::Alt}}) {
        SCOPED_TRACE(c.code);
        PlayerKey key;
        ASSERT_TRUE(playerKeyOf(c.code, key));
        EXPECT_EQ(key.isTop, c.isTop);
        EXPECT_EQ(key.button, c.button);
    }
    PlayerKey key;
    EXPECT_FALSE(playerKeyOf(kBack, key)) << "the back key belongs to no player";
    EXPECT_FALSE(playerKeyOf(kFullscreen, key));
}

class KeyPlay : public MatchTest {
protected:
    void press(int code) { eng::Director::getInstance()->getEventDispatcher().keyPressed(code); }
    void release(int code) { eng::Director::getInstance()->getEventDispatcher().keyReleased(code); }
    void tapKey(int code) {
        press(code);
        release(code);
    }
};

// Mole by keys: the arrows (W A S D) move a ring between the holes, Enter (Space) taps the
// cat in the hole the ring is on.
TEST_F(KeyPlay, MoleHolesArePickedWithTheArrowsAndTappedWithEnter) {
    startMatch(MoleGame::kMacro);
    MoleGame* mole = gameAs<MoleGame>();
    ASSERT_NE(mole, nullptr);
    ASSERT_TRUE(stepUntilBothReady());
    KeyControls* keys = keyplay::attachTo(mole);
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(keys->getPicked(false), 0);

    mole->holes.fill({});
    mole->holes[0] = {true, 2};  // the opponent's cat, for the bottom player
    stepSeconds(0.3);
    tapKey(kEnter);
    EXPECT_EQ(bottomScore(), 1);

    // The top player goes down from the top middle hole to the middle one.
    mole->holes.fill({});
    step();
    mole->holes[3] = {true, 2};
    stepSeconds(0.3);
    tapKey(kS);
    EXPECT_EQ(keys->getPicked(true), 3);
    tapKey(kSpace);
    EXPECT_EQ(topScore(), 1);
    EXPECT_EQ(bottomScore(), 1);
}

TEST_F(KeyPlay, MolePickMovesToTheNearestHoleThatWay) {
    startMatch(MoleGame::kMacro);
    KeyControls* keys = keyplay::attachTo(game());
    ASSERT_NE(keys, nullptr);
    // Holes: 0 top middle, 1 and 2 left and right below it, 3 middle, 4 and 5, 6 bottom middle.
    // Of two holes as near that way, the one that comes first in hole order.
    struct Move {
        int key;
        int picked;
    };
    for (Move m : {Move{kLeft, 1}, Move{kLeft, 1}, Move{kDown, 4}, Move{kUp, 1}, Move{kRight, 0},
                   Move{kDown, 3}, Move{kDown, 6}, Move{kUp, 3}, Move{kRight, 2}, Move{kDown, 5}}) {
        tapKey(m.key);
        EXPECT_EQ(keys->getPicked(false), m.picked) << "after key " << m.key;
    }
}

// Hockey by keys: holding left or right drags a finger sideways, which slides the saucer; the
// finger lifts with the key.
TEST_F(KeyPlay, HockeySaucersSlideWhileTheirKeysAreHeld) {
    startMatch(HockeyGame::kMacro);
    HockeyGame* hockey = gameAs<HockeyGame>();
    ASSERT_NE(hockey, nullptr);
    ASSERT_TRUE(stepUntilBothReady());
    ASSERT_NE(keyplay::attachTo(hockey), nullptr);

    press(kRight);
    press(kD);
    stepSeconds(0.1);
    EXPECT_GT(hockey->bottomSide->saucer->getPositionX(), 60);
    EXPECT_GT(hockey->topSide->saucer->getPositionX(), 60) << "the top player's own right";
    release(kRight);
    release(kD);
    EXPECT_FALSE(hockey->bottomTouch.has_value());
    EXPECT_FALSE(hockey->topTouch.has_value());

    const float before = hockey->bottomSide->saucer->getPositionX();
    press(kLeft);
    stepSeconds(0.5);
    release(kLeft);
    EXPECT_LT(hockey->bottomSide->saucer->getPositionX(), before - 60);
}

TEST_F(KeyPlay, TheComputersSideTakesNoKeys) {
    startMatch(HockeyGame::kMacro, 0);
    HockeyGame* hockey = gameAs<HockeyGame>();
    ASSERT_NE(hockey, nullptr);
    ASSERT_TRUE(stepUntilBothReady());
    ASSERT_NE(keyplay::attachTo(hockey), nullptr);
    press(kD);
    stepSeconds(0.2);
    release(kD);
    EXPECT_FALSE(hockey->topTouch.has_value());
    EXPECT_EQ(eng::Director::getInstance()->getEventDispatcher().getActiveTouchCount(), 0u);
}

}  // namespace

namespace {

// Games where a tap on one's half does the one thing: a key does what a tap does there.
TEST_F(KeyPlay, TappingGamesAnswerTheirPlayersKeys) {
    struct Case {
        int macro;
        const char* name;
        std::function<int(BaseGame*, bool isTop)> state;  // what one press changes
        int bottomKey = kEnter, topKey = kSpace;
    };
    const Case cases[] = {
        {RaceGame::kMacro, "race",
         [](BaseGame* g, bool top) {
             auto* race = static_cast<RaceGame*>(g);
             return (top ? race->topSide : race->bottomSide)->inNearLane ? 1 : 0;
         }},
        {WireGame::kMacro, "wire",
         [](BaseGame* g, bool top) {
             auto* wire = static_cast<WireGame*>(g);
             return (top ? wire->topSide : wire->bottomSide)->movingRight ? 1 : 0;
         }},
        {CrazyhitGame::kMacro, "crazyhit",
         [](BaseGame* g, bool top) {
             auto* hit = static_cast<CrazyhitGame*>(g);
             return (top ? hit->topSide : hit->bottomSide)->tapCount;
         }},
        {StickGame::kMacro, "stick",
         [](BaseGame* g, bool top) {
             auto* stick = static_cast<StickGame*>(g);
             return (top ? stick->topSide : stick->bottomSide)->rocketState();
         }},
        {MarineGame::kMacro, "marine",
         [](BaseGame* g, bool top) {
             auto* marine = static_cast<MarineGame*>(g);
             return (top ? marine->topSide : marine->bottomSide)->bombState();
         }},
        {RocketGame::kMacro, "rocket",
         [](BaseGame* g, bool top) {
             auto* rocket = static_cast<RocketGame*>(g);
             return (top ? rocket->topSide : rocket->bottomSide)->changesLeft;
         },
         kLeft, kA},  // change
        {IcecreamGame::kMacro, "icecream",
         [](BaseGame* g, bool top) {
             auto* icecream = static_cast<IcecreamGame*>(g);
             return (top ? icecream->topSide : icecream->bottomSide)->scoopsIn(1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseGame* game = startMatch(c.macro);
        ASSERT_NE(game, nullptr);
        // Set up as the match opens, while the layer still zooms in, as in a real match.
        ASSERT_NE(keyplay::attachTo(game), nullptr);
        ASSERT_TRUE(stepUntilBothReady());
        stepSeconds(0.5);
        for (auto [key, isTop] : {std::pair{c.bottomKey, false}, std::pair{c.topKey, true}}) {
            const int before = c.state(game, isTop);
            tapKey(key);
            step();
            EXPECT_NE(c.state(game, isTop), before) << (isTop ? "top" : "bottom");
        }
        global().endGame(false);
        step(2);
    }
}

// Butterfly by keys: right dials the number up, left down, Enter answers — when the panel is
// open, as with a finger.
TEST_F(KeyPlay, ButterflyKeysDialTheNumber) {
    startMatch(ButterflyGame::kMacro);
    auto* butterfly = gameAs<ButterflyGame>();
    ASSERT_NE(butterfly, nullptr);
    // The keys are set up as the match opens, before the panel has come in.
    ASSERT_NE(keyplay::attachTo(butterfly), nullptr);
    ASSERT_TRUE(stepUntilBothReady());
    ASSERT_TRUE(stepSecondsUntil([&] { return butterfly->bottomSide->isPanelOpen(); }, 15));
    const int before = butterfly->bottomSide->getDialled();
    tapKey(kRight);
    tapKey(kRight);
    EXPECT_EQ(butterfly->bottomSide->getDialled(), before + 2);
    tapKey(kLeft);
    EXPECT_EQ(butterfly->bottomSide->getDialled(), before + 1);
}

// On the start screen each player gets ready with their own keys, and the game opens.
TEST_F(KeyPlay, PlayersGetReadyOnTheStartScreenByKeys) {
    screens::setBuilder(screens::Screen::Start, {});  // the real start screen
    global().startGame(MoleGame::kMacro, -1, false);
    step();
    eng::Node* start = nullptr;
    for (eng::Node* child : eng::Director::getInstance()->getRunningScene()->getChildren())
        if (dynamic_cast<StartLayer*>(child)) start = child;
    ASSERT_NE(start, nullptr);
    ASSERT_NE(keyplay::attachToStartScreen(static_cast<StartLayer*>(start)), nullptr);
    // The first press skips the slides, the next one gets the player ready.
    ASSERT_TRUE(stepSecondsUntil(
        [this] {
            tapKey(kEnter);
            tapKey(kSpace);
            return gameAs<MoleGame>() != nullptr;
        },
        20));
}

// Curling by keys: holding Enter (Space) drags the stone out of the throwing zone and lets it
// go; the turn then passes to the other player.
TEST_F(KeyPlay, CurlingStonesAreThrownByHoldingAKey) {
    startMatch(CurlingGame::kMacro);
    auto* curling = gameAs<CurlingGame>();
    ASSERT_NE(curling, nullptr);
    ASSERT_NE(keyplay::attachTo(curling), nullptr);
    ASSERT_TRUE(stepUntilBothReady());
    stepSeconds(0.5);
    ASSERT_NE(curling->currentStone, nullptr);
    const bool top = curling->turnToggle;
    const int key = top ? kSpace : kEnter;
    press(key);
    ASSERT_TRUE(stepSecondsUntil(
        [curling] {
            return curling->currentStone &&
                   curling->currentStone->getTag() != CurlingGame::kUnreleasedTag;
        },
        3));
    release(key);
    ASSERT_TRUE(stepSecondsUntil([curling] { return curling->throwCount > 0; }, 30));
}

// Platform's three colour buttons lie left, middle and right on each half: the keys press
// them in the player's own left-to-right order.
TEST_F(KeyPlay, PlatformKeysPressTheButtonsInThePlayersOwnOrder) {
    startMatch(PlatformGame::kMacro);
    ASSERT_NE(game(), nullptr);
    const ControlTable table = PlatformGame::controls(*game());
    const float w = eng::Director::getInstance()->getWinSize().width;
    float left = 0, middle = 0, right = 0;
    for (const KeyBinding& b : table.bindings) {
        if (b.button == PlayerButton::Left) left = b.at.x;
        if (b.button == PlayerButton::Press) middle = b.at.x;
        if (b.button == PlayerButton::Right) right = b.at.x;
    }
    EXPECT_LT(left, w / 3);
    EXPECT_GT(middle, w / 3);
    EXPECT_LT(middle, 2 * w / 3);
    EXPECT_GT(right, 2 * w / 3);
}

}  // namespace
