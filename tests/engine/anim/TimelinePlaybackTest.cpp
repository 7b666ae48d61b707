/*
 * Plays short animations step by step and checks the frame and the node values after exact numbers
 * of steps. The fixture's load shows a source, keeps the result in anim_ and returns its timeline;
 * a test then calls play, playAll or a goto method and advances with step, one frame each at
 * normal speed. Most tests use kMover, whose x changes by 10 a frame, so positions reveal the time
 * reached. The last test checks the static properties of a loaded tree without playing it.
 */
#include <cmath>

#include "AnimFixture.h"
#include "engine/render/Sprite.h"

namespace {

// One mover whose x runs 0 -> 300 over frames 0..30, then back to 0 by frame 60; three
// named stretches of it.
const char* kMover = R"(
duration 90
animation enter 0 30
animation leave 30 60
animation blink 60 60
node root
  node mover
    tag 1
    at 0 position 0,0
    at 30 position 300,0
    at 60 position 0,0
)";

}  // namespace

class TimelinePlayback : public AnimTest {
protected:
    // Replaces anim_, so a test that loads again must use the new timeline. The check is non-fatal
    // because a fatal one cannot stand in a function that returns a value.
    eng::Timeline* load(const char* source = kMover) {
        anim_ = showSource(source);
        EXPECT_TRUE(anim_.loaded);
        return anim_.timeline;
    }
    // Works only for sources whose root has a child with tag 1.
    float moverX() const { return anim_.root->getChildByTag(1)->getPositionX(); }

    eng::LoadedAnimation anim_;
};

TEST_F(TimelinePlayback, NamedAnimationsAreFrameRanges) {
    eng::Timeline* timeline = load();
    EXPECT_EQ(timeline->getDuration(), 90);
    EXPECT_TRUE(timeline->hasAnimation("leave"));
    EXPECT_FALSE(timeline->hasAnimation("Leave"));
    EXPECT_EQ(timeline->getAnimationStartFrame("leave"), 30);
    EXPECT_EQ(timeline->getAnimationEndFrame("leave"), 60);
    // -1 marks an unknown name, since 0 is a valid start frame.
    EXPECT_EQ(timeline->getAnimationStartFrame("nothing"), -1);
    // Names come in the order of the source, not sorted.
    EXPECT_EQ(timeline->getAnimationNames(), (std::vector<std::string>{"enter", "leave", "blink"}));

    timeline->play("leave", false);
    // play jumps to the start of the range at once, before any step.
    EXPECT_EQ(timeline->getCurrentFrame(), 30);
    EXPECT_EQ(timeline->getStartFrame(), 30);
    EXPECT_EQ(timeline->getEndFrame(), 60);
    EXPECT_FLOAT_EQ(moverX(), 300) << "the start frame's pose shows at once";

    test::LogCapture log;
    timeline->play("nothing", true);
    EXPECT_TRUE(log.contains("no animation 'nothing'"));
    EXPECT_EQ(timeline->getStartFrame(), 30) << "an unknown name changes nothing";
}

TEST_F(TimelinePlayback, DurationDefaultsToTheLastKeyOrAnimationEnd) {
    // The last key is at 40 and the animation ends at 75; the larger one becomes the duration.
    eng::Timeline* timeline = load(R"(
animation tail 10 75
node root
  at 40 opacity 0
)");
    EXPECT_EQ(timeline->getDuration(), 75);
}

TEST_F(TimelinePlayback, ANonLoopingPlayStandsOnItsEndFrameFromTheExactStep) {
    eng::Timeline* timeline = load();
    for (const char* name : {"enter", "leave"}) {
        timeline->play(name, false);
        int start = timeline->getStartFrame();
        // One step short of the end, so a play that finishes a frame early is caught here and one
        // that finishes late is caught after the next step.
        step(29);
        EXPECT_EQ(timeline->getCurrentFrame(), start + 29) << name;
        EXPECT_FALSE(timeline->hasReachedEnd());
        step();
        EXPECT_EQ(timeline->getCurrentFrame(), start + 30) << name << ": on the 30th step";
        EXPECT_TRUE(timeline->hasReachedEnd());
        EXPECT_FALSE(timeline->isPlaying());
        step(20);
        EXPECT_EQ(timeline->getCurrentFrame(), start + 30) << "stays on its last frame";
    }
    // "leave" ended on frame 60, where x is keyed to 0.
    EXPECT_FLOAT_EQ(moverX(), 0);

    timeline->play("blink", false);  // no length at all
    // A range from 60 to 60 is over as soon as it is played, with no step needed.
    EXPECT_TRUE(timeline->hasReachedEnd());
    EXPECT_EQ(timeline->getCurrentFrame(), 60);
}

TEST_F(TimelinePlayback, ALoopWrapsToItsStartWhereItWouldReachItsEnd) {
    eng::Timeline* timeline = load();
    timeline->play("leave", true);
    step(29);
    EXPECT_EQ(timeline->getCurrentFrame(), 59);
    step();
    // From 59 the next frame would be 60, the end, so the loop shows 30 instead. The start and end
    // of a loop thus never take a frame each, and one round is exactly 30 steps.
    EXPECT_EQ(timeline->getCurrentFrame(), 30);
    EXPECT_FLOAT_EQ(moverX(), 300);
    // 157 steps are five full rounds and 7 more, which lands on 30 + 7.
    step(30 * 5 + 7);
    EXPECT_EQ(timeline->getCurrentFrame(), 37) << "no drift over several loops";
    EXPECT_TRUE(timeline->isPlaying());
    EXPECT_FALSE(timeline->hasReachedEnd());
}

TEST_F(TimelinePlayback, TheWholeTimelinePlaysFromFrameZero) {
    eng::Timeline* timeline = load();
    timeline->play("leave", false);
    step(5);
    // Drops the range of "leave", which was still running, and goes back to 0 to 90.
    timeline->playAll(false);
    EXPECT_EQ(timeline->getCurrentFrame(), 0);
    EXPECT_EQ(timeline->getEndFrame(), 90);
    step(89);
    EXPECT_FALSE(timeline->hasReachedEnd());
    step();
    EXPECT_TRUE(timeline->hasReachedEnd());
    EXPECT_EQ(timeline->getCurrentFrame(), 90);

    timeline->playAll(true);
    step(90);
    EXPECT_EQ(timeline->getCurrentFrame(), 0);
}

TEST_F(TimelinePlayback, TheSpeedFactorScalesFrameCounting) {
    eng::Timeline* timeline = load();
    timeline->setTimeSpeed(2);
    timeline->play("enter", false);
    // 15 steps at double speed cover the 30 frames.
    step(15);
    EXPECT_TRUE(timeline->hasReachedEnd());

    timeline->setTimeSpeed(0.5f);
    timeline->play("enter", false);
    step(11);
    // 11 steps at half speed make 5.5 frames. The frame number is the whole part, 5, but the
    // position uses the fraction: 5.5 times 10 is 55.
    EXPECT_EQ(timeline->getCurrentFrame(), 5);
    EXPECT_FLOAT_EQ(moverX(), 55) << "in-between positions follow the slower time";

    timeline->setTimeSpeed(-3);
    // Negative speeds become 0, so time stands still and never runs backwards.
    EXPECT_EQ(timeline->getTimeSpeed(), 0);
    step(10);
    EXPECT_EQ(timeline->getCurrentFrame(), 5);
}

TEST_F(TimelinePlayback, GoingToAFrame) {
    eng::Timeline* timeline = load();
    timeline->play("enter", true);
    // Only the position and the playing state change here; the range 0 to 30 of "enter" is kept
    // and is what the next call plays on.
    timeline->gotoFrameAndPause(20);
    EXPECT_FLOAT_EQ(moverX(), 200);
    step(10);
    EXPECT_EQ(timeline->getCurrentFrame(), 20);
    EXPECT_FALSE(timeline->isPlaying());

    timeline->gotoFrameAndPlay(25, false);  // inside the range being played
    step(5);
    EXPECT_TRUE(timeline->hasReachedEnd());
    EXPECT_EQ(timeline->getCurrentFrame(), 30);

    timeline->gotoFrameAndPlay(70, false);  // outside it: the whole timeline
    EXPECT_EQ(timeline->getEndFrame(), 90);
    // From 70 it takes 20 steps to reach 90.
    step(20);
    EXPECT_TRUE(timeline->hasReachedEnd());
}

TEST_F(TimelinePlayback, PausingTheTimelineOrItsNodeHoldsTheFrame) {
    eng::Timeline* timeline = load();
    timeline->play("enter", false);
    step(10);
    timeline->pause();
    step(10);
    EXPECT_EQ(timeline->getCurrentFrame(), 10);
    timeline->resume();
    step(5);
    EXPECT_EQ(timeline->getCurrentFrame(), 15);

    // Here the timeline itself is not paused; it gets no steps while its node is held.
    anim_.root->getParent()->pause();  // the node it runs on
    step(5);
    EXPECT_EQ(timeline->getCurrentFrame(), 15);
    anim_.root->getParent()->resume();
    // 15 frames were done before the pause, so 15 more finish the 30.
    step(15);
    EXPECT_TRUE(timeline->hasReachedEnd());
    // Resuming at the end must not start the range again.
    timeline->resume();
    EXPECT_FALSE(timeline->isPlaying()) << "a finished play is played again, not resumed";
}

// x keyed 0 at frame 0 and 100 at frame 10 with the ease on the second key, sampled at 5.
TEST_F(TimelinePlayback, EasesShapeTheStretchEndingAtTheirKey) {
    struct Case {
        const char* ease;
        float atHalf;
    };
    // Values are for the halfway point of 0 to 100: quadIn gives 0.5 squared, 25, and expoIn gives
    // (32-1)/(1024-1), about 3.03. backIn, backOut and elasticOut leave the range from 0 to 100,
    // so the blend must not be clamped.
    const Case cases[] = {
        {"linear", 50},       {"hold", 0},
        {"sineIn", 29.2893f}, {"sineOut", 70.7107f},
        {"sineInOut", 50},    {"quadIn", 25},
        {"quadOut", 75},      {"cubicIn", 12.5f},
        {"cubicOut", 87.5f},  {"backOut", 108.7698f},
        {"backIn", -8.7698f}, {"bounceOut", 76.5625f},
        {"expoIn", 3.0303f},  {"elasticOut", 101.5625f},
    };
    for (const Case& c : cases) {
        // The pointer from c_str belongs to a temporary string that lives until the end of this
        // statement, long enough for load to read it.
        eng::Timeline* timeline = load((std::string(R"(
node root
  node mover
    tag 1
    at 0 position 0,0
    at 10 position 100,0 ease )") + c.ease +
                                        "\n")
                                           .c_str());
        timeline->playAll(false);
        step(5);
        // The table holds rounded values, hence the tolerance; the end value below is compared as
        // an exact key.
        EXPECT_NEAR(moverX(), c.atHalf, 0.01) << c.ease;
        step(5);
        EXPECT_FLOAT_EQ(moverX(), 100) << c.ease << " ends exactly on its key";
    }
}

TEST_F(TimelinePlayback, EveryPropertyFollowsItsKeys) {
    addFrame("pic.png");
    eng::Timeline* timeline = load(R"(
node root
  sprite s
    tag 1
    frame pic.png
    position 5,5
    at 0 scale 1 rotation 0 opacity 255 color 255,255,255 visible true
    at 10 scale 2,3 rotation 90 opacity 55 color 0,100,200 visible false
    at 10 position 20,20
    at 20 visible true
)");
    auto* sprite = anim_.root->getChildByTag<eng::Sprite>(1);
    ASSERT_NE(sprite, nullptr);
    timeline->playAll(false);
    step(5);
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 2);
    EXPECT_FLOAT_EQ(sprite->getRotation(), 45);
    EXPECT_EQ(sprite->getOpacity(), 155);
    // Halfway values of 127.5, 177.5 and 227.5 are rounded up.
    EXPECT_EQ(sprite->getColor(), (eng::Color3B{128, 178, 228}));
    EXPECT_TRUE(sprite->isVisible()) << "visibility jumps at its key, it does not blend";
    EXPECT_EQ(sprite->getPosition(), eng::Vec2(5, 5)) << "its own value until the first key";
    step(5);
    EXPECT_FALSE(sprite->isVisible());
    EXPECT_EQ(sprite->getPosition(), eng::Vec2(20, 20));
    // Frame 19, one before the visible key at 20. The other properties have had no key since 10
    // and must keep that value.
    step(9);
    EXPECT_FALSE(sprite->isVisible());
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 3) << "held after the last key";
    step();
    EXPECT_TRUE(sprite->isVisible());
}

TEST_F(TimelinePlayback, FrameKeysSwitchTheSpritesPicture) {
    // Different sizes, so the content size shows whether the sprite took on the new frame's
    // dimensions as well as its picture.
    eng::SpriteFrame* open = addFrame("eyes_open.png", 8);
    eng::SpriteFrame* shut = addFrame("eyes_shut.png", 6);
    eng::Timeline* timeline = load(R"(
animation blink 0 20
node root
  sprite eyes
    tag 1
    frame eyes_open.png
    at 10 frame eyes_shut.png
    at 14 frame eyes_open.png
)");
    auto* eyes = anim_.root->getChildByTag<eng::Sprite>(1);
    EXPECT_EQ(eyes->getSpriteFrame(), open);
    timeline->play("blink", true);
    step(9);
    EXPECT_EQ(eyes->getSpriteFrame(), open);
    step();
    EXPECT_EQ(eyes->getSpriteFrame(), shut);
    EXPECT_EQ(eyes->getContentSize(), eng::Size(6, 6));
    step(4);
    EXPECT_EQ(eyes->getSpriteFrame(), open);
    // Six steps take frame 14 to 20, where the loop returns to 0, and ten more reach the key at 10
    // again. The sprite must go back to its open frame on the way.
    step(6 + 10);
    EXPECT_EQ(eyes->getSpriteFrame(), shut) << "again in the next loop";
    EXPECT_EQ(eng::MissingAssets::count(), 0u);
}

TEST_F(TimelinePlayback, TheTreeCarriesEveryStaticProperty) {
    addFrame("pic.png", 10);
    // The values differ from one another, so one that is dropped or ends up in the wrong property
    // is noticed.
    load(R"(
node root
  tag 7
  node group
    tag 200
    position 10,20
    scale 2,0.5
    rotation 30
    anchor 0.5,1
    size 200,100
    opacity 128
    color 10,20,30
    visible false
    z 4
    cascade both
    sprite pic
      tag 3
      frame pic.png
      flip x
      blend additive
  node early
    z -2
)");
    eng::Node* root = anim_.root;
    EXPECT_EQ(root->getTag(), 7);
    eng::Node* group = root->getChildByTag(200);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getName(), "group");
    EXPECT_EQ(group->getPosition(), eng::Vec2(10, 20));
    EXPECT_FLOAT_EQ(group->getScaleX(), 2);
    EXPECT_FLOAT_EQ(group->getScaleY(), 0.5f);
    EXPECT_FLOAT_EQ(group->getRotation(), 30);
    EXPECT_EQ(group->getAnchorPoint(), eng::Vec2(0.5f, 1));
    EXPECT_EQ(group->getContentSize(), eng::Size(200, 100));
    EXPECT_EQ(group->getOpacity(), 128);
    EXPECT_EQ(group->getColor(), (eng::Color3B{10, 20, 30}));
    EXPECT_FALSE(group->isVisible());
    EXPECT_EQ(group->getLocalZOrder(), 4);
    EXPECT_TRUE(group->isCascadeOpacityEnabled());
    EXPECT_TRUE(group->isCascadeColorEnabled());
    // Searched for under group, not root, which also checks that the deeper indent made it a
    // grandchild.
    auto* pic = group->getChildByTag<eng::Sprite>(3);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->getAnchorPoint(), eng::Vec2(0.5f, 0.5f)) << "sprites default to the centre";
    // The source gives pic no size, so it comes from the 10 by 10 frame.
    EXPECT_EQ(pic->getContentSize(), eng::Size(10, 10));
    EXPECT_TRUE(pic->isFlippedX());
    EXPECT_EQ(pic->getBlendFunc(), eng::BlendFunc::additive());
    // Has no tag in the source, so it is found by name; the value also checks that a negative
    // order survives the round trip.
    EXPECT_EQ(root->getChildByName("early")->getLocalZOrder(), -2);
}
