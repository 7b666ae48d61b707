#include <gtest/gtest.h>

#include "core/KeyPlay.h"
#include "engine/director/Director.h"
#include "game/support/MatchFixture.h"
#include "games/hockey/HockeyContainer.h"
#include "games/hockey/HockeyGame.h"
#include "games/mole/MoleContainer.h"
#include "games/mole/MoleGame.h"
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
