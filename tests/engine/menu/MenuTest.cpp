/*
 * Drives menus with simulated touches and checks which item callbacks run and what state is left
 * behind. Items made by the fixture append their names to a shared list, and an optional layer
 * behind the menus counts the touches that fall through, so a test reads the outcome of a gesture
 * from these two records. A press selects, a move shifts the selection and a lift fires. The last
 * tests use no touch: they check the layout of rows and columns and which picture an item shows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/menu/Menu.h"
#include "engine/scene/Layer.h"
#include "support/Harness.h"

using eng::Menu;
using eng::MenuItem;
using eng::MenuItemSprite;
using eng::Vec2;

namespace {

class MenuTouch : public test::EngineTest {
protected:
    // A 100 x 60 item centred at `at`, counting its activations under `name`.
    MenuItem* item(const std::string& name, Vec2 at) {
        // The name is captured by value because the callback runs long after the argument is gone.
        auto* made = MenuItem::create([this, name](MenuItem*) { fired.push_back(name); });
        made->setContentSize({100, 60});
        made->setPosition(at);
        made->setName(name);
        return made;
    }
    Menu* menuWith(std::vector<MenuItem*> items, eng::Node* parent = nullptr) {
        Menu* menu = Menu::createWithItems(items);
        (parent ? parent : scene())->addChild(menu);
        return menu;
    }
    // A listener under everything that records the touches nobody above took.
    void catchFallThrough() {
        auto* below = eng::Layer::create();
        auto* listener = eng::TouchOneByOneListener::create();
        listener->onTouchBegan = [this](eng::Touch*) {
            ++fellThrough;
            return true;
        };
        director().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, below);
        // Menus here are added without an explicit order, so -100 puts this layer behind them and
        // it is offered a touch only after they decline it.
        scene()->addChild(below, -100);
    }

    std::vector<std::string> fired;
    int fellThrough = 0;
};

TEST_F(MenuTouch, TapFiresTheItemUnderTheFingerAndMissesPassThrough) {
    catchFallThrough();
    menuWith({item("a", {300, 300})});
    struct Case {
        Vec2 at;
        bool hits;
    };
    // The box runs from (250, 270) to (350, 330); its edges count.
    for (Case c : {Case{{300, 300}, true}, Case{{250, 270}, true}, Case{{350, 330}, true},
                   Case{{249, 300}, false}, Case{{300, 331}, false}}) {
        // Both records restart for each case, so a hit must leave 1 activation and 0
        // fall-throughs, and a miss the reverse.
        fired.clear();
        fellThrough = 0;
        tap(c.at);
        EXPECT_EQ(fired.size(), c.hits ? 1u : 0u) << c.at.x << "," << c.at.y;
        EXPECT_EQ(fellThrough, c.hits ? 0 : 1) << c.at.x << "," << c.at.y;
    }
}

TEST_F(MenuTouch, MovingCarriesTheSelectionAndLiftingFiresWhereTheFingerIs) {
    MenuItem* a = item("a", {300, 300});
    MenuItem* b = item("b", {600, 300});
    menuWith({a, b});
    touchDown(1, {300, 300});
    EXPECT_TRUE(a->isSelected());
    // The press began on a, yet b takes over the selection: the lift counts where it ends, not
    // where it started.
    touchMove(1, {600, 300});
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    touchUp(1, {600, 300});
    EXPECT_FALSE(b->isSelected());
    EXPECT_EQ(fired, std::vector<std::string>{"b"});

    fired.clear();
    touchDown(1, {300, 300});
    touchMove(1, {900, 900});
    EXPECT_FALSE(a->isSelected());
    touchUp(1, {900, 900});
    EXPECT_TRUE(fired.empty()) << "lifted over nothing";
}

TEST_F(MenuTouch, CancelledTouchReleasesWithoutFiring) {
    MenuItem* a = item("a", {300, 300});
    Menu* menu = menuWith({a});
    touchDown(1, {300, 300});
    touchCancel(1);
    EXPECT_FALSE(a->isSelected());
    EXPECT_FALSE(menu->isTracking());
    EXPECT_TRUE(fired.empty());
    tap({300, 300});
    EXPECT_EQ(fired.size(), 1u) << "waiting again after the cancel";
}

TEST_F(MenuTouch, DisabledOrHiddenThingsTakeNoTouch) {
    catchFallThrough();
    enum What { kItemDisabled, kItemHidden, kMenuDisabled, kMenuHidden, kParentHidden };
    for (What what : {kItemDisabled, kItemHidden, kMenuDisabled, kMenuHidden, kParentHidden}) {
        auto* parent = eng::Node::create();
        scene()->addChild(parent);
        MenuItem* a = item("a", {300, 300});
        Menu* menu = menuWith({a}, parent);
        if (what == kItemDisabled) a->setEnabled(false);
        if (what == kItemHidden) a->setVisible(false);
        if (what == kMenuDisabled) menu->setEnabled(false);
        if (what == kMenuHidden) menu->setVisible(false);
        if (what == kParentHidden) parent->setVisible(false);
        // Only this counter restarts; fired is left alone, so a stray activation in one round
        // fails the later rounds too.
        fellThrough = 0;
        tap({300, 300});
        EXPECT_TRUE(fired.empty()) << what;
        EXPECT_EQ(fellThrough, 1) << what;
        // Taking the parent off removes this round's menu with it, so the next tap meets a single
        // menu.
        parent->removeFromParent();
    }
}

TEST_F(MenuTouch, TheItemDrawnOnTopWins) {
    MenuItem* low = item("low", {300, 300});
    MenuItem* high = item("high", {320, 300});
    Menu* menu = menuWith({high, low});
    // The boxes span x 250 to 350 for low and 270 to 370 for high, so the tap at 310 lies in both.
    // As high was listed first, it is the order of 5 that must decide, not the place in the list.
    menu->reorderChild(high, 5);
    tap({310, 300});
    EXPECT_EQ(fired, std::vector<std::string>{"high"});
}

TEST_F(MenuTouch, ASecondFingerIsIgnoredWhileOneIsTracked) {
    MenuItem* a = item("a", {300, 300});
    MenuItem* b = item("b", {600, 300});
    menuWith({a, b});
    touchDown(1, {300, 300});
    touchDown(2, {600, 300});
    EXPECT_FALSE(b->isSelected());
    touchUp(2, {600, 300});
    EXPECT_TRUE(a->isSelected()) << "the other finger's lift is not ours";
    touchUp(1, {300, 300});
    EXPECT_EQ(fired, std::vector<std::string>{"a"});
}

TEST_F(MenuTouch, AnActivationMayRemoveTheMenu) {
    auto* holder = eng::Node::create();
    scene()->addChild(holder);
    // The holder leaves the scene while the menu below it is still handling the lift, so the menu
    // must survive its own callback.
    auto* closer = MenuItem::create([holder](MenuItem*) { holder->removeFromParent(); });
    closer->setContentSize({100, 100});
    closer->setPosition(300, 300);
    holder->addChild(Menu::createWithItems({closer}));
    tap({300, 300});
    step();
    EXPECT_EQ(scene()->getChildrenCount(), 0u);
}

TEST_F(MenuTouch, AMenuTakenOffMidPressComesBackReady) {
    MenuItem* a = item("a", {300, 300});
    Menu* menu = menuWith({a});
    // This reference keeps the menu alive while it has no parent; it is given back once the scene
    // holds the menu again.
    menu->retain();
    touchDown(1, {300, 300});
    menu->removeFromParentAndCleanup(false);
    EXPECT_FALSE(a->isSelected());
    // The lift arrives when the menu is off the scene and must not fire, so the single entry
    // expected below comes from the later tap.
    touchUp(1, {300, 300});
    scene()->addChild(menu);
    menu->release();
    tap({300, 300});
    EXPECT_EQ(fired, std::vector<std::string>{"a"});
}

TEST_F(MenuTouch, RowsAndColumnsAreCentredOnTheOrigin) {
    MenuItem* a = item("a", {0, 0});
    MenuItem* b = item("b", {0, 0});
    b->setScale(2);  // 200 x 120 on screen
    Menu* menu = menuWith({a, b});
    menu->alignItemsHorizontallyWithPadding(20);
    // Row width 100 + 20 + 200 = 320, from -160 to 160.
    EXPECT_FLOAT_EQ(a->getPositionX(), -110);
    // Item a fills -160 to -60, centre -110; after the gap b fills -40 to 160, centre 60.
    EXPECT_FLOAT_EQ(b->getPositionX(), 60);
    menu->alignItemsVerticallyWithPadding(10);
    // Column height 60 + 10 + 120 = 190, from 95 down to -95.
    EXPECT_FLOAT_EQ(a->getPositionY(), 65);
    // Item a fills 95 down to 35, centre 65; after the gap b fills 25 down to -95, centre -35.
    EXPECT_FLOAT_EQ(b->getPositionY(), -35);
}

// --- pictures ------------------------------------------------------------------------------------

eng::Node* picture(float w, float h) {
    auto* node = eng::Node::create();
    node->setContentSize({w, h});
    return node;
}

TEST(MenuItemSprite, ShowsOnePictureForItsState) {
    eng::Node* normal = picture(80, 40);
    eng::Node* pressed = picture(80, 40);
    eng::Node* disabled = picture(80, 40);
    MenuItemSprite* item = MenuItemSprite::create(normal, pressed, disabled);
    EXPECT_EQ(item->getContentSize(), (eng::Size{80, 40}));
    // Joins a letter for every visible picture, so two showing at once would read as "np" and fail
    // the comparison.
    auto shown = [&] {
        std::string s;
        s += normal->isVisible() ? "n" : "";
        s += pressed->isVisible() ? "p" : "";
        s += disabled->isVisible() ? "d" : "";
        return s;
    };
    EXPECT_EQ(shown(), "n");
    item->selected();
    EXPECT_EQ(shown(), "p");
    item->unselected();
    item->setEnabled(false);
    EXPECT_EQ(shown(), "d");
    item->setEnabled(true);
    EXPECT_EQ(shown(), "n");

    MenuItemSprite* plain = MenuItemSprite::create(picture(10, 10));
    plain->selected();
    EXPECT_TRUE(plain->getNormalImage()->isVisible()) << "no pressed picture: the normal stays";
    // There is no fixture here to step frames, so the test empties the pool itself.
    eng::AutoreleasePool::drain();
}

TEST(MenuItemSprite, ColourAndOpacityAreThePictures) {
    eng::Node* normal = picture(80, 40);
    eng::Node* pressed = picture(80, 40);
    MenuItemSprite* item = MenuItemSprite::create(normal, pressed);
    item->setColor({10, 20, 30});
    item->setOpacity(99);
    EXPECT_EQ(normal->getColor(), (eng::Color3B{10, 20, 30}));
    EXPECT_EQ(pressed->getColor(), (eng::Color3B{10, 20, 30}));
    EXPECT_EQ(item->getColor(), (eng::Color3B{10, 20, 30}));
    EXPECT_EQ(item->getOpacity(), 99);
    // If the item's own opacity were applied on top of the picture's, this would come out near 99
    // * 99 / 255, about 38.
    EXPECT_EQ(normal->getDisplayedOpacity(), 99) << "not multiplied twice through the item";
    eng::AutoreleasePool::drain();
}

}  // namespace
