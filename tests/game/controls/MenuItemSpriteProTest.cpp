#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "engine/render/ParticleSystem.h"

using controls_test::ControlsTest;
using eng::Color3B;
using eng::Vec2;

namespace {

constexpr Color3B kPressed{150, 150, 150}, kBase{220, 120, 60};

class ButtonPress : public ControlsTest {
protected:
    // A button with effect bits, in a menu, resting at (500, 500).
    MenuItemSpritePro* pressable(int effects) {
        MenuItemSpritePro* b = button("b", {500, 500}, {200, 100});
        b->setEffectFlags(effects);
        menuWith({b});
        return b;
    }
    static constexpr Vec2 kRest{500, 500};
};

TEST_F(ButtonPress, DarkenTintsPictureTintNodesAndParticleAndRestoresTheBaseColour) {
    auto* picture = ControlsTest::picture(200, 100);
    picture->setColor(kBase);
    auto* b = MenuItemSpritePro::create(picture);
    auto* icon = eng::Node::create();
    picture->addChild(icon);
    b->addTintNode(icon);
    auto* sparks = eng::ParticleSystem::createExplosion();
    b->setParticle(sparks);
    b->setPosition(kRest);
    menuWith({b});
    EXPECT_EQ(b->getBaseColor(), kBase) << "taken from the picture";

    touchDown(1, kRest);
    EXPECT_EQ(picture->getColor(), kPressed);
    EXPECT_EQ(icon->getColor(), kPressed);
    EXPECT_EQ(sparks->getColor(), kPressed);
    touchUp(1, kRest);
    EXPECT_EQ(picture->getColor(), kBase);
    EXPECT_EQ(icon->getColor(), kBase);
    EXPECT_EQ(sparks->getColor(), Color3B::white());
}

TEST_F(ButtonPress, GrowScalesUpWhilePressedAndBackToTheBase) {
    MenuItemSpritePro* b = pressable(MenuItemSpritePro::kEffectGrow);
    b->setScale(2);
    touchDown(1, kRest);
    stepSeconds(0.2);
    EXPECT_FLOAT_EQ(b->getScale(), 2.2f);
    EXPECT_FLOAT_EQ(b->getBaseScale(), 2);
    touchUp(1, kRest);
    step(2);  // shrinking back, not there yet
    EXPECT_GT(b->getScale(), 2.0f);
    touchDown(1, kRest);  // a quick second press keeps the base
    stepSeconds(0.2);
    EXPECT_FLOAT_EQ(b->getScale(), 2.2f);
    touchUp(1, kRest);
    stepSeconds(0.2);
    EXPECT_FLOAT_EQ(b->getScale(), 2);
}

TEST_F(ButtonPress, SinkMovesDownByThePressDepthAndBack) {
    for (int depth : {55, 8}) {
        scene()->removeAllChildren();
        MenuItemSpritePro* b = pressable(MenuItemSpritePro::kEffectSink);
        if (depth == 55) {
            EXPECT_EQ(b->getPressDepth(), 55) << "the default";
        }
        b->setPressDepth(depth);
        touchDown(1, kRest);
        stepSeconds(0.1);
        EXPECT_EQ(b->getPosition(), (Vec2{500, 500.0f - depth}));
        touchUp(1, kRest);
        stepSeconds(0.1);
        EXPECT_EQ(b->getPosition(), kRest);
    }
}

// The first sink is still running when the second press comes: the second must start from
// where the button rests, or the button creeps lower with every quick double tap.
TEST_F(ButtonPress, SinkPressedTwiceQuicklyStartsFromTheRestingPlace) {
    MenuItemSpritePro* b = pressable(MenuItemSpritePro::kEffectSink);
    touchDown(1, kRest);
    step(2);
    ASSERT_LT(b->getPositionY(), 500);
    ASSERT_GT(b->getPositionY(), 445) << "the first sink is half done";
    touchUp(1, kRest);
    step(1);
    touchDown(1, kRest);
    EXPECT_EQ(b->getPosition(), kRest) << "put back before sinking again";
    stepSeconds(0.1);
    EXPECT_EQ(b->getPosition(), (Vec2{500, 445}));
    EXPECT_EQ(b->getBasePos(), kRest);
    touchUp(1, kRest);
    stepSeconds(0.1);
    EXPECT_EQ(b->getPosition(), kRest);
}

TEST_F(ButtonPress, AllThreeEffectsTogetherComeBackWhole) {
    MenuItemSpritePro* b =
        pressable(MenuItemSpritePro::kEffectDarken | MenuItemSpritePro::kEffectGrow |
                  MenuItemSpritePro::kEffectSink);
    for (int i = 0; i < 3; ++i) {
        touchDown(1, kRest);
        step(1 + i);
        touchUp(1, kRest);
        step(1);
    }
    stepSeconds(0.2);
    EXPECT_EQ(b->getPosition(), kRest);
    EXPECT_FLOAT_EQ(b->getScale(), 1);
    EXPECT_EQ(b->getColor(), Color3B::white());
    EXPECT_EQ(timesFired("b"), 3);
}

// --- construction, caption, particle ----------------------------------------------------------

class ButtonParts : public ControlsTest {};

TEST_F(ButtonParts, ThePictureStandsCentredAndGivesTheSize) {
    auto* picture = ControlsTest::picture(300, 120);
    auto* b = MenuItemSpritePro::create(picture);
    EXPECT_EQ(b->getContentSize(), (eng::Size{300, 120}));
    EXPECT_EQ(picture->getAnchorPoint(), (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(picture->getPosition(), (Vec2{150, 60}));
    EXPECT_EQ(b->getEffectFlags(), MenuItemSpritePro::kEffectDarken);
    EXPECT_FLOAT_EQ(b->getBaseScale(), 1);
    b->setOpacity(90);
    EXPECT_EQ(picture->getOpacity(), 90);
    EXPECT_EQ(b->getOpacity(), 90);
}

TEST_F(ButtonParts, CaptionsShrinkToThePictureLessItsSideRoom) {
    struct Case {
        float captionWidth, buttonScale, expectedWidth;
    };
    // Room: (300 - 32) times the button's x scale, cut to whole points.
    for (Case c : {Case{500, 1, 268}, Case{268, 1, 268}, Case{200, 1, 200}, Case{500, 2, 500},
                   Case{600, 2, 536}, Case{500, 1.5f, 402}, Case{500, 0.333f, 89}}) {
        auto* b = MenuItemSpritePro::create(picture(300, 120));
        b->setScale(c.buttonScale);
        eng::Node* caption = picture(c.captionWidth, 40);
        b->setLabel(caption);
        EXPECT_FLOAT_EQ(caption->getContentSize().width * caption->getScaleX(), c.expectedWidth)
            << c.captionWidth << " at " << c.buttonScale;
        EXPECT_EQ(caption->getPosition(), (Vec2{150, 60}));
        EXPECT_EQ(caption->getParent(), b);
    }
}

TEST_F(ButtonParts, ANewCaptionOrParticleReplacesTheOldOne) {
    auto* b = MenuItemSpritePro::create(picture(300, 120));
    b->retain();
    eng::Node* first = picture(50, 20);
    eng::Node* second = picture(60, 20);
    b->setLabel(first);
    b->setLabel(second);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(b->getLabel(), second);
    b->setLabel(nullptr);
    EXPECT_EQ(second->getParent(), nullptr);
    EXPECT_EQ(b->getLabel(), nullptr);

    auto* oldSparks = eng::ParticleSystem::createExplosion();
    auto* newSparks = eng::ParticleSystem::createExplosion();
    b->setParticle(oldSparks);
    b->setParticle(newSparks);
    EXPECT_EQ(oldSparks->getParent(), nullptr);
    EXPECT_EQ(newSparks->getParent(), b);
    EXPECT_EQ(newSparks->getPosition(), (Vec2{150, 60}));
    b->release();
}

}  // namespace
