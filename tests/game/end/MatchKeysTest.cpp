// The pause dialog and the end screen by keys: each player's first key lands on their own
// button (the top player's on the turned half), both halves can be reached, and a key held
// when the dialog opens is still let go in the game below.
#include "core/KeyPlay.h"
#include "engine/menu/MenuFocus.h"
#include "game/end/EndFixture.h"
#include "games/hockey/HockeyGame.h"
#include "match/PauseLayer.h"

namespace {

namespace key = eng::KeyCode;

// Down and up go out back to back with no frame between, so nothing stays held for the next key. A
// test that needs a key kept down calls keyPressed itself, as the held key test does.
void hit(int code) {
    eng::EventDispatcher& input = eng::Director::getInstance()->getEventDispatcher();
    input.keyPressed(code);
    input.keyReleased(code);
}

eng::MenuFocus* focusOf(eng::Node* root) {
    return eng::MenuFocus::of(root);
}

// The button of a pause row: 0 play, 1 main menu.
eng::Node* pauseButton(eng::Node* dialog, bool isTop, int index) {
    // The halves are SideContainers among the dialog's direct children; other children and the
    // wrong half are skipped. The button is picked by its place in the row, so index must lie
    // within that row. A dialog without the half or its row gives nullptr.
    for (eng::Node* side : dialog->getChildren()) {
        auto* container = dynamic_cast<SideContainer*>(side);
        if (!container || container->isTop != isTop) continue;
        eng::Node* row = container->getChildByTag(PauseLayer::kMenuTag);
        return row ? row->getChildren()[static_cast<size_t>(index)] : nullptr;
    }
    return nullptr;
}

class PauseKeysTest : public EndScreenTest {};

TEST_F(PauseKeysTest, EachPlayersKeysReachTheirRowAndResumeOrLeave) {
    startMatch(TestGame::kMacro);
    ASSERT_TRUE(stepUntilBothReady());
    struct Case {
        const char* name;
        // Sent in turn: show brings the focus up, across moves it to the main menu button and is
        // sent only when lands is 1, press sets off the focused button.
        int show, across, press;
        bool isTop;
        int lands;  // the button pressed: 0 play, 1 main menu
    };
    const Case cases[] = {
        {"bottom player resumes", key::kEnter, key::kLeft, key::kEnter, false, 0},
        {"top player resumes", key::kSpace, key::kA, key::kSpace, true, 0},
        {"top player leaves", key::kW, key::kD, key::kE, true, 1},
    };
    // The cases share one match, so the one that leaves must stay last: the first two resume and
    // hand on a running game, while leaving ends on the main menu, where the check for a game
    // would stop a further case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(game(), nullptr);
        eng::MenuFocus::setKeysInUse(false);  // the player last touched the screen
        hit(key::kBack);
        step();
        eng::Node* dialog = pauseDialog();
        ASSERT_NE(dialog, nullptr);
        eng::MenuFocus* focus = focusOf(dialog);
        ASSERT_NE(focus, nullptr);
        // The first key shows the focus and presses nothing. In the first case Enter is both show
        // and press: this one lights the bottom play button, and the later one resumes.
        hit(c.show);
        ASSERT_TRUE(focus->isShown());
        EXPECT_EQ(focus->getFocused(), pauseButton(dialog, c.isTop, 0)) << "their own play";
        if (c.lands == 1) hit(c.across);
        EXPECT_EQ(focus->getFocused(), pauseButton(dialog, c.isTop, c.lands));
        if (c.lands == 1 && std::string(c.name) == "top player leaves" && canDraw())
            screenshot("keys_pause_top_main_menu");
        if (!c.isTop) {
            // The other player's first key takes the focus to their own row, then back.
            hit(key::kW);
            EXPECT_EQ(focus->getFocused(), pauseButton(dialog, true, 0));
            hit(key::kUp);
            EXPECT_EQ(focus->getFocused(), pauseButton(dialog, false, 0));
        }
        hit(c.press);
        step(2);
        EXPECT_EQ(pauseDialog(), nullptr);
        EXPECT_FALSE(director().isPaused());
        if (c.lands == 1) {
            EXPECT_TRUE(stepSecondsUntil([this] { return runningSceneName() == "main menu"; }, 1));
        } else {
            EXPECT_NE(game(), nullptr) << "the match goes on";
        }
    }
}

class HeldKeyUnderPause : public MatchTest {};

TEST_F(HeldKeyUnderPause, AKeyLetGoUnderThePauseDialogLiftsItsFinger) {
    global().singleMode = false;
    HockeyGame* hockey = startPlaying<HockeyGame>(HockeyGame::kMacro);
    ASSERT_NE(hockey, nullptr);
    ASSERT_NE(keyplay::attachTo(hockey), nullptr);
    eng::EventDispatcher& input = director().getEventDispatcher();
    // Taken before the key goes down, so the checks below compare with the touches already there
    // and not with zero.
    const size_t before = input.getActiveTouchCount();
    input.keyPressed(key::kLeft);  // the saucer's drag finger goes down
    step(3);
    ASSERT_EQ(input.getActiveTouchCount(), before + 1);
    BaseGame::pauseCB();
    step();
    ASSERT_NE(pauseDialog(), nullptr);
    // The release comes while the dialog is open and must still lift the finger, or the touch
    // would stay in the active count.
    input.keyReleased(key::kLeft);
    EXPECT_EQ(input.getActiveTouchCount(), before) << "nothing stays held under the dialog";
    input.keyPressed(key::kRight);  // keys in the dialog are the dialog's
    step();
    EXPECT_EQ(input.getActiveTouchCount(), before);
    input.keyReleased(key::kRight);
}

TEST_F(EndScreenTest, KeysReachBothStagesButtonsAndPressReplayOrTheMainMenu) {
    struct Case {
        const char* name;
        std::vector<int> keys;  // after the first, which shows the focus
        bool isTop;
        // Checked only when opens is empty; otherwise the last key presses the button, and the
        // screen it opens is the proof.
        const char* lands;
        const char* opens;
    };
    const Case cases[] = {
        {"bottom replays", {key::kEnter, key::kEnter}, false, "replay", "game"},
        {"top goes to the menu",
         {key::kSpace, key::kD, key::kSpace},
         true,
         "mainmenu",
         "main menu"},
        {"bottom reaches the top's buttons", {key::kUp, key::kUp}, true, "mainmenu", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::MenuFocus::setKeysInUse(false);
        EndLayer* end = openEndScreen(2, 5);
        ASSERT_NE(end, nullptr);
        eng::MenuFocus* focus = focusOf(end);
        ASSERT_NE(focus, nullptr);
        hit(c.keys.front());  // before the buttons rise: nothing to show yet
        step();
        EXPECT_FALSE(focus->isShown());
        ASSERT_TRUE(stepUntilResult());
        stepSeconds(0.8);
        ASSERT_TRUE(focus->isShown()) << "keys are in use: the focus comes with the buttons";
        // Space is enough to tell the top player here, as the other cases begin with the bottom
        // player's Enter and Up. A case beginning with another top key, such as W, needs this test
        // widened.
        const bool presserIsTop = c.keys.front() == key::kSpace;
        EXPECT_EQ(focus->getFocused(),
                  endSide(presserIsTop)->getButtons()->getChildByName("replay"))
            << "on the presser's own replay";
        const int before = timesOpened("main menu");
        // Starts at 1 because the first key was spent before the buttons rose. In the second case
        // D moves from replay to mainmenu and Space presses it; in the last, a single Up crosses
        // from the bottom replay to the top's mainmenu and presses nothing.
        for (size_t i = 1; i < c.keys.size(); ++i) {
            hit(c.keys[i]);
            step();
        }
        const std::string opens = c.opens;
        if (opens.empty()) {
            EXPECT_EQ(focus->getFocused(), endSide(c.isTop)->getButtons()->getChildByName(c.lands));
            if (canDraw()) screenshot("keys_end_top_main_menu");
        } else if (opens == "game") {
            EXPECT_TRUE(stepSecondsUntil([this] { return gameAs<TestGame>() != nullptr; }, 2));
        } else {
            EXPECT_TRUE(
                stepSecondsUntil([&] { return timesOpened("main menu") == before + 1; }, 2));
        }
    }
}

}  // namespace
