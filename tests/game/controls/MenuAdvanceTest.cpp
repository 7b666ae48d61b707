#include <gtest/gtest.h>

#include "ControlsFixture.h"

using controls_test::ControlsTest;
using eng::Vec2;

namespace {

class MenuAdvanceTouch : public ControlsTest {};

// A 100 x 60 button centred at (500, 500): its own box runs from (450, 470) to (550, 530).
TEST_F(MenuAdvanceTouch, HitMarginsGrowEveryButtonsBox) {
    struct Case {
        const char* what;
        bool useMargin;
        eng::Rect margin;
        Vec2 at;
        bool hits;
    };
    const eng::Rect standard{-16, -16, 16, 16}, pause{-4, -4, 4, 4}, lopsided{-30, 0, 0, 10};
    for (Case c : {Case{"15 left", true, standard, {435, 500}, true},
                   Case{"17 left", true, standard, {433, 500}, false},
                   Case{"16 above", true, standard, {500, 546}, true},
                   Case{"17 below", true, standard, {500, 453}, false},
                   Case{"pause 4 right", true, pause, {554, 500}, true},
                   Case{"pause 6 right", true, pause, {556, 500}, false},
                   Case{"lopsided 30 left", true, lopsided, {420, 500}, true},
                   Case{"lopsided 2 right", true, lopsided, {552, 500}, false},
                   Case{"lopsided 10 above", true, lopsided, {500, 540}, true},
                   Case{"lopsided 2 below", true, lopsided, {500, 468}, false},
                   Case{"margin off", false, standard, {445, 500}, false}}) {
        scene()->removeAllChildren();
        fired.clear();
        MenuAdvance* menu = menuWith({button("b", {500, 500})});
        menu->setUseHitMargin(c.useMargin);
        menu->setHitMargin(c.margin);
        tap(c.at);
        EXPECT_EQ(timesFired("b"), c.hits ? 1 : 0) << c.what;
    }
}

TEST_F(MenuAdvanceTouch, FireOnPressFiresOnceAndADragReleasesTheLook) {
    MenuItemSpritePro* b = button("b", {500, 500});
    menuWith({b})->setTouchMode(MenuAdvance::kFireOnPress);
    touchDown(1, {500, 500});
    EXPECT_EQ(timesFired("b"), 1) << "fires at touch-down";
    EXPECT_TRUE(b->isSelected());
    touchMove(1, {506, 505});  // 7.8 points: still a press
    EXPECT_TRUE(b->isSelected());
    touchMove(1, {515, 505});  // 9 points in one move
    EXPECT_FALSE(b->isSelected());
    touchUp(1, {515, 505});
    EXPECT_EQ(timesFired("b"), 1) << "lifting does not fire again";

    touchDown(1, {500, 500});
    touchUp(1, {500, 500});
    EXPECT_FALSE(b->isSelected()) << "lifting releases the look";
    EXPECT_EQ(timesFired("b"), 2);
}

TEST_F(MenuAdvanceTouch, FireOnReleaseUnlessMovedCancelsOnADragOnly) {
    MenuItemSpritePro* a = button("a", {500, 500});
    MenuItemSpritePro* b = button("b", {620, 500});
    menuWith({a, b})->setTouchMode(MenuAdvance::kFireOnReleaseUnlessMoved);

    touchDown(1, {500, 500});
    EXPECT_TRUE(fired.empty()) << "nothing before the lift";
    touchMove(1, {509, 500});
    EXPECT_FALSE(a->isSelected());
    touchUp(1, {500, 500});
    EXPECT_TRUE(fired.empty()) << "a drag of 9 points cancels";

    // Many small steps may add up to any distance; onto another button, too.
    touchDown(1, {500, 500});
    for (int x = 506; x <= 620; x += 6)
        touchMove(1, {static_cast<float>(x), 500});
    EXPECT_TRUE(a->isSelected());
    EXPECT_FALSE(b->isSelected()) << "the selection does not follow the finger";
    touchUp(1, {620, 500});
    EXPECT_EQ(fired, std::vector<std::string>{"a"});
}

TEST_F(MenuAdvanceTouch, FireOnReleaseFollowsTheFingerFromButtonToButton) {
    MenuItemSpritePro* a = button("a", {500, 500});
    MenuItemSpritePro* b = button("b", {700, 500});
    menuWith({a, b});
    touchDown(1, {500, 500});
    touchMove(1, {700, 500});  // a long jump does not cancel in this mode
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    touchUp(1, {700, 500});
    EXPECT_EQ(fired, std::vector<std::string>{"b"});
}

// Two menus with a button at the same place: the upper one is drawn on top.
TEST_F(MenuAdvanceTouch, HiddenOrDisabledButtonsLetTheTouchThroughToWhatLiesBelow) {
    enum What { kNothing, kMenuHidden, kParentHidden, kGrandparentHidden, kButtonOff };
    for (What what : {kNothing, kMenuHidden, kParentHidden, kGrandparentHidden, kButtonOff}) {
        scene()->removeAllChildren();
        fired.clear();
        menuWith({button("lower", {500, 500})});
        auto* grandparent = eng::Node::create();
        auto* parent = eng::Node::create();
        grandparent->addChild(parent);
        scene()->addChild(grandparent);
        MenuAdvance* upper = menuWith({button("upper", {500, 500})}, parent);
        if (what == kMenuHidden) upper->setVisible(false);
        if (what == kParentHidden) parent->setVisible(false);
        if (what == kGrandparentHidden) grandparent->setVisible(false);
        if (what == kButtonOff) upper->setEnabled(false, false);
        tap({500, 500});
        EXPECT_EQ(fired, std::vector<std::string>{what == kNothing ? "upper" : "lower"}) << what;
    }
}

// A button greyed out (or its menu switched off) while a finger holds it must not stay sunk
// when the finger lifts (the next press would sink it from there, lower and lower), nor get
// its normal colour back over the grey. Buttons that fire at touch-down often grey their own
// menu from the callback.
TEST_F(MenuAdvanceTouch, AButtonSwitchedOffMidPressLetsGoWithoutFiring) {
    enum How { kGreyedWhileHeld, kMenuOffWhileHeld, kGreyedByItsCallback };
    struct Case {
        int mode;
        How how;
    };
    for (Case c : {Case{MenuAdvance::kFireOnRelease, kGreyedWhileHeld},
                   Case{MenuAdvance::kFireOnReleaseUnlessMoved, kGreyedWhileHeld},
                   Case{MenuAdvance::kFireOnReleaseUnlessMoved, kMenuOffWhileHeld},
                   Case{MenuAdvance::kFireOnPress, kGreyedWhileHeld},
                   Case{MenuAdvance::kFireOnPress, kGreyedByItsCallback}}) {
        scene()->removeAllChildren();
        fired.clear();
        MenuItemSpritePro* b = button("b", {500, 500});
        b->setEffectFlags(MenuItemSpritePro::kEffectDarken | MenuItemSpritePro::kEffectSink);
        MenuAdvance* menu = menuWith({b});
        menu->setTouchMode(c.mode);
        if (c.how == kGreyedByItsCallback)
            b->setCallback([&](eng::MenuItem*) {
                fired.push_back("b");
                menu->setEnabled(false, true);
            });
        touchDown(1, {500, 500});
        stepSeconds(0.1);
        if (c.how == kGreyedWhileHeld) menu->setEnabled(false, true);
        if (c.how == kMenuOffWhileHeld) menu->setEnabled(false);
        touchUp(1, {500, 500});
        stepSeconds(0.1);
        const std::string what = std::to_string(c.mode) + " " + std::to_string(c.how);
        EXPECT_FALSE(b->isSelected()) << what;
        EXPECT_EQ(b->getPosition(), (Vec2{500, 500})) << what;
        const eng::Color3B rest =
            c.how == kMenuOffWhileHeld ? eng::Color3B::white() : eng::Color3B{130, 130, 130};
        EXPECT_EQ(b->getColor(), rest) << what;
        EXPECT_EQ(timesFired("b"), c.mode == MenuAdvance::kFireOnPress ? 1 : 0) << what;
    }
}

TEST_F(MenuAdvanceTouch, SwitchingButtonsWithAndWithoutTint) {
    MenuItemSpritePro* a = button("a", {500, 500});
    MenuItemSpritePro* hidden = button("hidden", {700, 500});
    a->getPicture()->setColor({200, 180, 160});
    a->setBaseColor({200, 180, 160});
    hidden->setVisible(false);
    MenuAdvance* menu = menuWith({a, hidden});

    menu->setEnabled(false, true);
    EXPECT_FALSE(a->isEnabled());
    EXPECT_EQ(a->getColor(), (eng::Color3B{130, 130, 130}));
    EXPECT_TRUE(hidden->isEnabled()) << "invisible buttons are left alone";
    tap({500, 500});
    EXPECT_TRUE(fired.empty());

    menu->setEnabled(true, true);
    EXPECT_EQ(a->getColor(), (eng::Color3B{200, 180, 160}));
    menu->setEnabled(false, false);
    EXPECT_FALSE(a->isEnabled());
    EXPECT_EQ(a->getColor(), (eng::Color3B{200, 180, 160})) << "no tint: looks normal";
    menu->setEnabled(true, false);
    tap({500, 500});
    EXPECT_EQ(fired, std::vector<std::string>{"a"});
}

TEST_F(MenuAdvanceTouch, ClickSoundPlaysOnlyWhenAButtonFires) {
    // No data files here: the click sound's look-up shows up as a missing sound.
    test::TempDir empty;
    eng::FileUtils::instance().setResourceRoot(empty.path());
    const std::string click = "sound sfx_swooshing.mp3";
    auto clicked = [&] {
        for (const std::string& e : eng::MissingAssets::entries())
            if (e == click) return true;
        return false;
    };
    MenuAdvance* menu = menuWith({button("b", {500, 500})});
    tap({900, 900});
    touchDown(1, {500, 500});
    touchMove(1, {900, 900});
    touchUp(1, {900, 900});
    EXPECT_FALSE(clicked()) << "nothing fired";

    menu->setClickSound("");
    tap({500, 500});
    EXPECT_FALSE(clicked()) << "silenced";

    menu->setClickSound("sfx_swooshing");
    tap({500, 500});
    EXPECT_TRUE(clicked());
    EXPECT_EQ(fired.size(), 2u);
}

TEST_F(MenuAdvanceTouch, AButtonThatRemovesItsMenuDoesNotPullTheFloorAway) {
    for (int mode : {MenuAdvance::kFireOnRelease, MenuAdvance::kFireOnReleaseUnlessMoved,
                     MenuAdvance::kFireOnPress}) {
        auto* holder = eng::Node::create();
        scene()->addChild(holder);
        auto* closer = MenuItemSpritePro::create(
            picture(100, 60), [holder](eng::MenuItem*) { holder->removeFromParent(); });
        closer->setPosition(500, 500);
        closer->setEffectFlags(MenuItemSpritePro::kEffectDarken | MenuItemSpritePro::kEffectGrow |
                               MenuItemSpritePro::kEffectSink);
        MenuAdvance* menu = MenuAdvance::createWithItem(closer);
        menu->setTouchMode(mode);
        holder->addChild(menu);
        tap({500, 500});
        step(10);
        EXPECT_EQ(scene()->getChildrenCount(), 0u) << mode;
    }
}

TEST_F(MenuAdvanceTouch, AButtonTakenOffItsMenuDuringThePressDoesNotFire) {
    for (int mode : {MenuAdvance::kFireOnRelease, MenuAdvance::kFireOnReleaseUnlessMoved}) {
        fired.clear();
        eng::RefPtr<MenuItemSpritePro> b(button("b", {500, 500}));
        menuWith({b.get()})->setTouchMode(mode);
        touchDown(1, {500, 500});
        b->removeFromParent();
        touchUp(1, {500, 500});
        EXPECT_TRUE(fired.empty()) << mode;
        EXPECT_FALSE(b->isSelected()) << mode;
    }
}

class MenuAdvanceCreate : public ControlsTest {};

TEST_F(MenuAdvanceCreate, DefaultsItemOrderAndCascading) {
    auto* a = MenuItemSpritePro::create(eng::Node::create());
    auto* b = MenuItemSpritePro::create(eng::Node::create());
    MenuAdvance* menu = MenuAdvance::create({a, nullptr, b});
    EXPECT_EQ(menu->getChildrenCount(), 2u);
    EXPECT_EQ(a->getLocalZOrder(), 0);
    EXPECT_EQ(b->getLocalZOrder(), 1);
    EXPECT_EQ(menu->getPosition(), (Vec2{0, 0}));
    EXPECT_EQ(menu->getContentSize(), eng::Director::getInstance()->getWinSize());
    EXPECT_TRUE(menu->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(menu->getClickSound(), "sfx_swooshing");
    EXPECT_EQ(menu->getHitMargin(), (eng::Rect{-16, -16, 16, 16}));
    EXPECT_EQ(menu->getTouchMode(), MenuAdvance::kFireOnRelease);
    menu->setOpacity(100);
    menu->setColor({100, 200, 50});
    EXPECT_EQ(a->getPicture()->getDisplayedOpacity(), 100);
    EXPECT_EQ(b->getPicture()->getDisplayedColor(), (eng::Color3B{100, 200, 50}));
}

}  // namespace
