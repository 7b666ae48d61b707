#include <gtest/gtest.h>

#include "Controls/LayerColorSwallowTouch.h"
#include "Controls/MenuItemCheckBox.h"
#include "Controls/Toast.h"
#include "ControlsFixture.h"
#include "engine/render/Label.h"
#include "engine/scene/Layer.h"

using controls_test::ControlsTest;
using eng::Color3B;
using eng::Vec2;

namespace {

// --- check box
// --------------------------------------------------------------------------------------

class CheckBox : public ControlsTest {};

TEST_F(CheckBox, EachTapTogglesTheMarkBeforeTheCallbackReadsIt) {
    eng::Node* box = picture(80, 60);
    eng::Node* mark = picture(40, 40);
    std::vector<bool> seen;
    auto* check = MenuItemCheckBox::create(box, mark, [&seen](eng::MenuItem* sender) {
        seen.push_back(static_cast<MenuItemCheckBox*>(sender)->isChecked());
    });
    check->setPosition(400, 400);
    menuWith({check});
    EXPECT_EQ(check->getContentSize(), (eng::Size{80, 60}));
    EXPECT_EQ(mark->getPosition(), (Vec2{40, 30})) << "the mark is centred on the box";
    EXPECT_FALSE(check->isChecked());
    EXPECT_FALSE(mark->isVisible());

    touchDown(1, {400, 400});
    EXPECT_EQ(box->getColor(), (Color3B{150, 150, 150}));
    EXPECT_EQ(mark->getColor(), (Color3B{150, 150, 150}));
    touchUp(1, {400, 400});
    EXPECT_EQ(box->getColor(), Color3B::white());
    EXPECT_TRUE(check->isChecked());
    EXPECT_TRUE(mark->isVisible());
    EXPECT_TRUE(box->isVisible()) << "the box stays";

    tap({400, 400});
    EXPECT_FALSE(check->isChecked());
    EXPECT_FALSE(mark->isVisible());
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));

    check->setIsChecked(true);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(seen.size(), 2u) << "setting the state does not call back";
}

TEST_F(CheckBox, ColourAndOpacityGoToBothPictures) {
    eng::Node* box = picture(80, 60);
    eng::Node* mark = picture(40, 40);
    auto* check = MenuItemCheckBox::create(box, mark);
    scene()->addChild(check);
    check->setColor({1, 2, 3});
    check->setOpacity(77);
    EXPECT_EQ(mark->getColor(), (Color3B{1, 2, 3}));
    EXPECT_EQ(mark->getOpacity(), 77);
    EXPECT_EQ(check->getColor(), (Color3B{1, 2, 3}));
    EXPECT_EQ(check->getOpacity(), 77);
}

// --- modal shade
// ------------------------------------------------------------------------------------

class SwallowShade : public ControlsTest {};

TEST_F(SwallowShade, TakesEveryTouchFromWhatLiesBelowUntilItGoes) {
    menuWith({button("below", {500, 500})});
    auto* shade = LayerColorSwallowTouch::create({0, 0, 0, 180}, 300, 300);
    ASSERT_NE(shade, nullptr);
    EXPECT_EQ(shade->getContentSize(), (eng::Size{300, 300}));
    EXPECT_EQ(shade->getOpacity(), 180);
    scene()->addChild(shade, 10);
    tap({500, 500});
    tap({1400, 1900});  // outside its rectangle, too
    EXPECT_TRUE(fired.empty());

    shade->retain();
    shade->removeFromParent();  // with clean-up: the listener goes
    tap({500, 500});
    EXPECT_EQ(fired.size(), 1u);
    scene()->addChild(shade, 10);  // and comes back with the shade
    shade->release();
    tap({500, 500});
    EXPECT_EQ(fired.size(), 1u);
}

// --- toast
// ------------------------------------------------------------------------------------------

class ToastTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        if (controls_test::builtResources().empty())
            GTEST_SKIP() << "the built data files (font) are not beside the test program";
        scene();
    }
    Toast* shown() { return scene()->getChildByTag<Toast>(Toast::kTag); }
    float k() { return winSize().height / 1136; }
};

TEST_F(ToastTest, StandsNearTheBottomOnAWindowWideBar) {
    Toast::showToast("Press back again to leave", 4, 100);
    Toast* toast = shown();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->getLocalZOrder(), Toast::kTag);
    const eng::Size win = winSize();
    EXPECT_FLOAT_EQ(toast->getPositionX(), win.width / 2);
    EXPECT_FLOAT_EQ(toast->getPositionY(), 40 * k() + 100);

    eng::LayerColor* bar = toast->getBackground();
    EXPECT_FLOAT_EQ(bar->getContentSize().width, win.width);
    EXPECT_FLOAT_EQ(bar->getContentSize().height, 80 * k());
    EXPECT_EQ(bar->getPosition(), (Vec2{-win.width / 2, -40 * k()})) << "centred on the toast";
    EXPECT_EQ(bar->getColor(), Color3B::black());

    eng::Label* label = toast->getLabel();
    EXPECT_FLOAT_EQ(label->getFontSize(), 30 * k());
    EXPECT_EQ(label->getPosition(), (Vec2{0, 0}));
    EXPECT_TRUE(label->getStyle().shadow);
    EXPECT_EQ(label->getStyle().shadowOffset, (Vec2{1, -1}));
    EXPECT_EQ(label->getStyle().shadowColor, (eng::Color4B{0, 0, 0, 255}));
    EXPECT_GT(label->getContentSize().width, 0) << "the font was found";
    EXPECT_FLOAT_EQ(label->getScale(), 1);
    EXPECT_GT(label->getLocalZOrder(), bar->getLocalZOrder());
}

TEST_F(ToastTest, FadesInStaysFadesOutAndLeavesAfterItsDuration) {
    Toast::showToast("Hello", 2, 0);
    Toast* toast = shown();
    ASSERT_NE(toast, nullptr);
    toast->retain();
    auto opacities = [&] {
        return std::pair<int, int>{toast->getLabel()->getOpacity(),
                                   toast->getBackground()->getOpacity()};
    };
    EXPECT_EQ(opacities(), (std::pair<int, int>{0, 0}));
    stepSeconds(0.1);
    EXPECT_GT(opacities().first, 60);
    EXPECT_LT(opacities().first, 200);
    stepSeconds(0.15);
    EXPECT_EQ(opacities(), (std::pair<int, int>{255, 220}));
    stepSeconds(1.2);  // 1.45 s: still full, the fade starts at 1.5 s
    EXPECT_EQ(opacities(), (std::pair<int, int>{255, 220}));
    stepSeconds(0.3);  // 1.75 s: half faded
    EXPECT_LT(opacities().first, 200);
    EXPECT_GT(opacities().first, 50);
    EXPECT_EQ(toast->getParent(), scene());
    stepSeconds(0.3);  // 2.05 s
    EXPECT_EQ(toast->getParent(), nullptr);
    EXPECT_EQ(shown(), nullptr);
    toast->release();
}

TEST_F(ToastTest, ASecondToastReplacesTheFirstAtOnce) {
    Toast::showToast("first", 4, 0);
    Toast* first = shown();
    first->retain();
    stepSeconds(0.5);
    Toast::showToast("second", 4, 0);
    EXPECT_EQ(first->getParent(), nullptr);
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->getLabel()->getString(), "second");
    size_t toasts = 0;
    for (eng::Node* child : scene()->getChildren())
        toasts += dynamic_cast<Toast*>(child) != nullptr;
    EXPECT_EQ(toasts, 1u);
    first->release();
}

TEST_F(ToastTest, LongTextShrinksToTheWindowLessItsSideRoom) {
    Toast::showToast(std::string(200, 'W'), 3, 0);
    eng::Label* label = shown()->getLabel();
    float shownWidth = label->getContentSize().width * label->getScaleX();
    EXPECT_NEAR(shownWidth, winSize().width - 16, 0.01);
    EXPECT_FLOAT_EQ(label->getScaleX(), label->getScaleY());
}

TEST(ToastWithoutScene, DoesNothing) {
    eng::Director::destroy();
    Toast::showToast("nobody sees this", 1, 0);
    EXPECT_EQ(eng::Director::getInstance()->getRunningScene(), nullptr);
    eng::AutoreleasePool::drain();
    eng::Director::destroy();
}

}  // namespace
