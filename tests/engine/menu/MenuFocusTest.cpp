/*
 * Checks steering a menu with keys: which item holds the focus after a key, when a press fires,
 * and which screen gets the key. Items report to the fixture's fired list, so a test sees both
 * where the focus is and what was pressed. Keys go straight into the dispatcher, mostly with a
 * frame stepped after them so that changes can take effect. Two of the tests put a second layer on
 * top, to see which keys it keeps and which still reach the one below.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/EventDispatcher.h"
#include "engine/menu/Menu.h"
#include "engine/menu/MenuFocus.h"
#include "engine/scene/Layer.h"
#include "support/Harness.h"

using eng::Menu;
using eng::MenuFocus;
using eng::MenuItem;
using eng::Vec2;
namespace key = eng::KeyCode;

namespace {

// A screen of 100 x 60 items in menus on a layer with its own focus, pressed by keys.
class MenuFocusTest : public test::EngineTest {
protected:
    MenuItem* item(const std::string& name, Vec2 at) {
        auto* made = MenuItem::create([this, name](MenuItem*) { fired.push_back(name); });
        made->setContentSize({100, 60});
        made->setPosition(at);
        made->setName(name);
        return made;
    }
    // A 3 x 3 grid, "a" at the top left, "i" at the bottom right, 300 units apart.
    eng::Layer* gridScreen(int z = 0) {
        eng::Layer* screen = eng::Layer::create();
        std::vector<MenuItem*> items;
        const char* names[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
        // i % 3 is the column and i / 3 the row, and y shrinks downwards: "e" (4) lands at {768,
        // 1024}, one step right of and one below "a".
        for (int i = 0; i < 9; ++i)
            items.push_back(item(names[i], {468.0f + 300 * (i % 3), 1324.0f - 300 * (i / 3)}));
        screen->addChild(Menu::createWithItems(items));
        scene()->addChild(screen, z);
        MenuFocus::attachTo(screen);
        return screen;
    }
    bool hit(int code) {
        eng::EventDispatcher& input = director().getEventDispatcher();
        // Down and up fall in the same frame, so nothing is held when the step runs; tests that
        // need a held key drive the dispatcher themselves.
        input.keyPressed(code);
        input.keyReleased(code);
        step();
        return true;
    }
    static eng::Node* find(eng::Node* from, const std::string& name) {
        for (eng::Node* child : from->getChildren()) {
            if (child->getName() == name) return child;
            if (eng::Node* found = find(child, name)) return found;
        }
        return nullptr;
    }
    static std::string nameOf(const eng::Node* node) { return node ? node->getName() : "none"; }

    std::vector<std::string> fired;
};

TEST_F(MenuFocusTest, FirstKeyShowsTheFocusThenKeysMoveToTheNearestItemThatWay) {
    eng::Layer* screen = gridScreen();
    MenuFocus* focus = MenuFocus::of(screen);
    step();
    EXPECT_FALSE(focus->isShown());
    hit(key::kDown);
    ASSERT_TRUE(focus->isShown());
    EXPECT_EQ(nameOf(focus->getFocused()), "a") << "the first key only shows it";
    struct Move {
        int code;
        const char* lands;
    };
    // The top player's keys are read in their own frame, turned by 180 degrees: their right
    // is the screen's left, their up the screen's down.
    const Move moves[] = {{key::kRight, "b"}, {key::kDown, "e"}, {key::kRight, "f"},
                          {key::kRight, "f"}, {key::kDown, "i"}, {key::kD, "h"},
                          {key::kW, "h"},     {key::kS, "e"},    {key::kS, "b"},
                          {key::kLeft, "a"},  {key::kUp, "a"}};
    // From "a" the path is b, e, f, then f again because nothing lies further right. D leads left
    // from "i" to "h", W means down and finds nothing below, and S twice goes up through "e" to
    // "b". Left returns to "a", where up finds nothing.
    for (const Move& m : moves) {
        SCOPED_TRACE(m.lands);
        hit(m.code);
        EXPECT_EQ(nameOf(focus->getFocused()), m.lands);
    }
    EXPECT_TRUE(fired.empty());
    hit(key::kEnter);
    EXPECT_EQ(fired, std::vector<std::string>{"a"});
    hit(key::kSpace);
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "a"})) << "either player presses";
}

TEST_F(MenuFocusTest, ThePressFiresWhenTheKeyComesUpAndOnlyOnWhatItWentDownOn) {
    eng::Layer* screen = gridScreen();
    MenuFocus* focus = MenuFocus::of(screen);
    hit(key::kEnter);  // shows it
    eng::EventDispatcher& input = director().getEventDispatcher();
    input.keyPressed(key::kEnter);
    auto* a = static_cast<MenuItem*>(focus->getFocused());
    EXPECT_TRUE(a->isSelected()) << "held down, it looks pressed";
    EXPECT_TRUE(fired.empty());
    // One press is in progress at a time: Space during Enter neither fires nor ends it, and the
    // item waits for the up of Enter.
    input.keyPressed(key::kSpace);  // the other player cannot press another at once
    input.keyReleased(key::kSpace);
    EXPECT_TRUE(fired.empty());
    input.keyReleased(key::kEnter);
    EXPECT_EQ(fired, std::vector<std::string>{"a"});
    EXPECT_FALSE(a->isSelected());

    // Steering away lets go: nothing fires.
    fired.clear();
    // The press began on "a", and moving to "b" drops it. The later up of Enter therefore fires
    // neither the item left nor the one arrived at.
    input.keyPressed(key::kEnter);
    input.keyPressed(key::kRight);
    input.keyReleased(key::kRight);
    input.keyReleased(key::kEnter);
    EXPECT_TRUE(fired.empty());
    EXPECT_FALSE(a->isSelected());
    EXPECT_EQ(nameOf(focus->getFocused()), "b");
}

TEST_F(MenuFocusTest, ItemsThatCannotBePressedAreSkippedAndAGoneItemGivesWayToTheNearest) {
    eng::Layer* screen = gridScreen();
    MenuFocus* focus = MenuFocus::of(screen);
    auto* b = static_cast<MenuItem*>(find(screen, "b"));
    static_cast<MenuItem*>(find(screen, "c"))->setVisible(false);
    b->setEnabled(false);
    hit(key::kRight);
    // The first key shows "a". From there "b" is disabled and "c" hidden; "e" lies 300 right and
    // 300 down, an exact diagonal, and does not count, while "f" at 600 right and 300 down is more
    // sideways than downwards and does.
    hit(key::kRight);
    EXPECT_EQ(nameOf(focus->getFocused()), "f")
        << "past the two it cannot press, the nearest that way";
    hit(key::kUp);
    EXPECT_EQ(nameOf(focus->getFocused()), "f")
        << "straight up is hidden, and a diagonal is no way";

    b->setEnabled(true);
    focus->focus(b);
    ASSERT_EQ(nameOf(focus->getFocused()), "b");
    // From where "b" was, "a" and "e" are both 300 units away and the hidden "c" is out, so the
    // tie goes to "a", which comes first in the menu.
    b->removeFromParent();
    step();
    EXPECT_EQ(nameOf(focus->getFocused()), "a")
        << "the nearest of what is left (the first of a tie)";
}

TEST_F(MenuFocusTest, ADialogOnTopTakesTheFocusAndGivesItBackWhenItCloses) {
    eng::Layer* screen = gridScreen();
    MenuFocus* under = MenuFocus::of(screen);
    hit(key::kRight);
    hit(key::kRight);
    ASSERT_EQ(nameOf(under->getFocused()), "b");

    eng::Layer* dialog = eng::Layer::create();
    dialog->addChild(Menu::createWithItems({item("ok", {768, 1024})}));
    scene()->addChild(dialog, 10);
    MenuFocus* over = MenuFocus::attachTo(dialog);
    step();
    EXPECT_TRUE(over->isShown()) << "keys were in use: the dialog shows its focus at once";
    EXPECT_FALSE(under->isShown());
    // With one item in the dialog there is nowhere to go, so "ok" keeps the focus. Had the key
    // reached the grid, its focus would have moved from "b" to "c".
    hit(key::kRight);
    hit(key::kEnter);
    EXPECT_EQ(fired, std::vector<std::string>{"ok"});
    EXPECT_EQ(nameOf(under->getFocused()), "b") << "the screen below heard nothing";

    dialog->removeFromParent();
    step();
    EXPECT_TRUE(under->isShown());
    EXPECT_EQ(nameOf(under->getFocused()), "b");
}

TEST_F(MenuFocusTest, ATouchHidesTheFocusAndUnusedKeysGoOnToTheScreen) {
    eng::Layer* screen = gridScreen();
    MenuFocus* focus = MenuFocus::of(screen);
    std::vector<int> heard;
    auto* listener = eng::KeyboardListener::create();
    // Hears the ups that the focus did not use; Right is missing from the list because it moved
    // the focus to "b".
    listener->onKeyReleased = [&heard](int code) { heard.push_back(code); };
    director().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, screen);

    hit(key::kLeft);   // shows it: the screen hears the key as well
    hit(key::kLeft);   // nothing to the left of "a": the screen's own left
    hit(key::kRight);  // used by the focus
    hit(key::kBack);
    EXPECT_EQ(heard, (std::vector<int>{key::kLeft, key::kLeft, key::kBack}));
    EXPECT_TRUE(focus->isShown());
    tap({10, 10});
    step();
    EXPECT_FALSE(focus->isShown());
    EXPECT_FALSE(MenuFocus::keysInUse());
}

TEST_F(MenuFocusTest, AModalWindowKeepsKeysButLetsGoOfOnesPressedBeforeItOpened) {
    std::vector<std::string> below;
    eng::Layer* game = eng::Layer::create();
    scene()->addChild(game);
    auto* listener = eng::KeyboardListener::create();
    listener->onKeyPressed = [&below](int code) {
        below.push_back("down " + std::to_string(code));
    };
    listener->onKeyReleased = [&below](int code) { below.push_back("up " + std::to_string(code)); };
    director().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, game);

    eng::EventDispatcher& input = director().getEventDispatcher();
    input.keyPressed(key::kEnter);  // held as the window opens
    eng::Layer* window = eng::Layer::create();
    scene()->addChild(window, 5);
    std::vector<int> closing;
    eng::ModalKeys modal;
    modal.listen(window, nullptr, [&closing](int code) { closing.push_back(code); });
    step();
    // Enter went down before the window was there, so its up still goes to the layer below, which
    // would otherwise take the key for held. It is not passed to the window's callback, which
    // hears just the back key.
    input.keyReleased(key::kEnter);
    input.keyPressed(key::kBack);
    input.keyReleased(key::kBack);
    EXPECT_EQ(below, (std::vector<std::string>{"down 104", "up 104"}))
        << "the held key is let go below; the back key stays with the window";
    EXPECT_EQ(closing, std::vector<int>{key::kBack});
}

}  // namespace
