/*
 * Plays actions on nodes in a running scene and compares what the node looks like at chosen frames
 * with values worked out by hand. Most of the checking is driven by a table: a case prepares a
 * node, makes an action and lists samples, and one loop steps from sample to sample. The remaining
 * tests cover what the table cannot, namely instant actions inside a sequence, several actions on
 * one node, and game code moving the node while an action runs.
 */
#include <functional>
#include <string>
#include <vector>

#include "ActionsFixture.h"

namespace {

using eng::Color3B;
using eng::Node;
using eng::Vec2;

class IntervalActions : public test::ActionsTest {};

// What a node looks like at one moment.
struct Look {
    // The defaults are those of a fresh node, so a sample names just the fields its action
    // changes, and the comparison also proves that the others were left alone.
    Vec2 position{};
    float scaleX = 1, scaleY = 1;
    float rotation = 0;
    int opacity = 255;
    Color3B color = Color3B::white();
    bool visible = true;
};

// Positions, scales and rotation get a small tolerance for float error. Opacity and colour are
// whole steps and must match exactly, so rounding the wrong way shows up as a failure.
void expectLook(const Node* node, const Look& look) {
    EXPECT_NEAR(node->getPositionX(), look.position.x, 0.01);
    EXPECT_NEAR(node->getPositionY(), look.position.y, 0.01);
    EXPECT_NEAR(node->getScaleX(), look.scaleX, 1e-4);
    EXPECT_NEAR(node->getScaleY(), look.scaleY, 1e-4);
    EXPECT_NEAR(node->getRotation(), look.rotation, 0.01);
    EXPECT_EQ(node->getOpacity(), look.opacity);
    EXPECT_EQ(node->getColor(), look.color);
    EXPECT_EQ(node->isVisible(), look.visible);
}

struct Sample {
    int frame;  // at 1/60 s per frame, counted from the start of the action
    Look look;
};

// Samples must be in rising frame order, since the loop steps by the difference between
// neighbours, and the last one must lie on the frame where the action ends, since the loop then
// expects nothing to be running.
struct Case {
    const char* name;
    // std::function rather than a function pointer, because the TintBy case captures its starting
    // colour.
    std::function<void(Node*)> prepare;
    std::function<eng::Action*()> make;
    std::vector<Sample> samples;
};

TEST_F(IntervalActions, ValuesAtSampleTimesMatchTheirFormulas) {
    const Color3B grey{200, 100, 50};
    const std::vector<Case> cases = {
        {"MoveTo halfway and at the end",
         [](Node* n) { n->setPosition(10, 20); },
         [] {
             // Halfway is the mean of start and target: (10 + 110) / 2 = 60 and (20 + 220) / 2 =
             // 120.
             return eng::MoveTo::create(1, {110, 220});
         },
         {{30, {.position = {60, 120}}}, {60, {.position = {110, 220}}}}},
        {"MoveBy",
         [](Node* n) { n->setPosition(10, 20); },
         [] {
             // The action lasts 30 frames, so frame 15 is halfway: 10 - 20 = -10 and 20 + 30 = 50.
             return eng::MoveBy::create(0.5f, {-40, 60});
         },
         {{15, {.position = {-10, 50}}}, {30, {.position = {-30, 80}}}}},
        // Two hops of height 50: tops at a quarter and three quarters, ground in between.
        {"JumpBy",
         [](Node*) {},
         [] {
             // The hop is added to a straight climb of 20. At a quarter that is 5 + 50 = 55, and
             // at three quarters 15 + 50 = 65.
             return eng::JumpBy::create(1, {100, 20}, 50, 2);
         },
         {{15, {.position = {25, 55}}},
          {30, {.position = {50, 10}}},
          {45, {.position = {75, 65}}},
          {60, {.position = {100, 20}}}}},
        {"JumpTo",
         [](Node* n) { n->setPosition(100, 0); },
         [] {
             return eng::JumpTo::create(1, {0, 0}, 80, 1);
         },
         {{30, {.position = {50, 80}}}, {60, {.position = {0, 0}}}}},
        // Cubic at t = 0.5: (P0 + 3 P1 + 3 P2 + P3) / 8.
        {"BezierBy",
         [](Node* n) { n->setPosition(10, 10); },
         [] {
             // The points are offsets from the start, which is itself P0 = (0, 0). Halfway, x is
             // (300 + 100) / 8 = 50 and y is (300 + 300) / 8 = 75; adding the start (10, 10) gives
             // (60, 85).
             return eng::BezierBy::create(1, {{0, 100}, {100, 100}, {100, 0}});
         },
         {{30, {.position = {60, 85}}}, {60, {.position = {110, 10}}}}},
        {"BezierTo",
         [](Node* n) { n->setPosition(10, 10); },
         [] {
             // The same curve as BezierBy with the start already added to each point, so the
             // samples are equal.
             return eng::BezierTo::create(1, {{10, 110}, {110, 110}, {110, 10}});
         },
         {{30, {.position = {60, 85}}}, {60, {.position = {110, 10}}}}},
        {"ScaleTo x/y",
         [](Node*) {},
         [] { return eng::ScaleTo::create(1, 2, 3); },
         {{30, {.scaleX = 1.5f, .scaleY = 2}}, {60, {.scaleX = 2, .scaleY = 3}}}},
        {"ScaleBy",
         [](Node* n) { n->setScale(1.5f); },
         [] { return eng::ScaleBy::create(1, 2); },
         {{30, {.scaleX = 2.25f, .scaleY = 2.25f}}, {60, {.scaleX = 3, .scaleY = 3}}}},
        // Plain "to": from 10 to 350 turns the long way, through 180.
        {"RotateTo",
         [](Node* n) { n->setRotation(10); },
         [] { return eng::RotateTo::create(1, 350); },
         {{30, {.rotation = 180}}, {60, {.rotation = 350}}}},
        {"RotateBy",
         [](Node* n) { n->setRotation(30); },
         [] { return eng::RotateBy::create(1, -90); },
         {{30, {.rotation = -15}}, {60, {.rotation = -60}}}},
        // A third of the way 255 - 85 = 170 comes out a hair below; rounding keeps it 170.
        {"FadeTo rounds to the nearest step",
         [](Node*) {},
         [] { return eng::FadeTo::create(1, 0); },
         {{20, {.opacity = 170}}, {60, {.opacity = 0}}}},
        {"FadeIn",
         [](Node* n) { n->setOpacity(55); },
         [] { return eng::FadeIn::create(1); },
         {{30, {.opacity = 155}}, {60, {.opacity = 255}}}},
        {"FadeOut",
         [](Node*) {},
         [] { return eng::FadeOut::create(0.5f); },
         {{10, {.opacity = 170}}, {30, {.opacity = 0}}}},
        {"TintTo",
         [](Node*) {},
         [] {
             // The node starts white, so halfway is (255 + 55) / 2 = 155 for red and (255 + 155) /
             // 2 = 205 for green.
             return eng::TintTo::create(1, {55, 155, 255});
         },
         {{30, {.color = {155, 205, 255}}}, {60, {.color = {55, 155, 255}}}}},
        // Signed deltas; a channel pushed past 255 stays at 255.
        {"TintBy",
         [grey](Node* n) { n->setColor(grey); },
         [] { return eng::TintBy::create(1, -100, 50, 400); },
         {{30, {.color = {150, 125, 250}}}, {60, {.color = {100, 150, 255}}}}},
        // Two blinks in a second: hidden in the first half of each, shown in the second.
        {"Blink",
         [](Node*) {},
         [] { return eng::Blink::create(1, 2); },
         {{6, {.visible = false}},
          {21, {.visible = true}},
          {36, {.visible = false}},
          {51, {.visible = true}},
          {60, {.visible = true}}}},
        {"Blink of a hidden node ends hidden",
         [](Node* n) { n->setVisible(false); },
         [] { return eng::Blink::create(1, 2); },
         {{21, {.visible = true}}, {60, {.visible = false}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = addNode();
        // The node is set up before the action is run, because the expected values count from the
        // prepared state.
        c.prepare(node);
        node->runAction(c.make());
        int done = 0;
        for (const Sample& sample : c.samples) {
            // Sample frames count from the start of the action, so just the part not yet played is
            // stepped: samples at 15 and 30 give two steps of 15.
            step(sample.frame - done);
            done = sample.frame;
            SCOPED_TRACE("frame " + std::to_string(sample.frame));
            expectLook(node, sample.look);
        }
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
        node->removeFromParent();
    }
}

TEST_F(IntervalActions, InstantActionsApplyOnTheirStep) {
    Node* node = addNode();
    node->runAction(eng::Sequence::create({eng::Hide::create(), eng::DelayTime::create(0.1f),
                                           eng::ToggleVisibility::create(),
                                           eng::DelayTime::create(0.1f), eng::Place::create({7, 8}),
                                           eng::Hide::create(), eng::Show::create()}));
    // Running a sequence does not apply its first action at once; Hide waits for the next step.
    EXPECT_TRUE(node->isVisible());  // nothing happens before the first frame
    step();
    EXPECT_FALSE(node->isVisible());
    // The delay of 0.1 s is six frames. The extra frame already played puts this check one past
    // the boundary, at frame 7, so it does not hang on how the float times add up.
    step(6);
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(node->getPosition(), Vec2(0, 0));
    step(6);
    EXPECT_EQ(node->getPosition(), Vec2(7, 8));
    // Place, Hide and Show have no length, so they run in order within one frame and the last of
    // them decides.
    EXPECT_TRUE(node->isVisible());
}

TEST_F(IntervalActions, ConcurrentRelativeMovesAddUp) {
    Node* node = addNode({10, 10});
    node->runAction(eng::MoveBy::create(1, {100, 0}));
    node->runAction(eng::MoveBy::create(0.5f, {0, 100}));
    node->runAction(eng::JumpBy::create(1, {0, 0}, 40, 1));
    step(30);
    EXPECT_NEAR(node->getPositionX(), 60, 0.01);
    EXPECT_NEAR(node->getPositionY(), 150, 0.01);  // 10 + 100 + the top of the hop
    step(30);
    // The hop has come back down to 0 and the shorter move ended at frame 30, leaving the start
    // plus both moves.
    EXPECT_NEAR(node->getPositionX(), 110, 0.01);
    EXPECT_NEAR(node->getPositionY(), 110, 0.01);
}

TEST_F(IntervalActions, RelativeMoveKeepsAShiftMadeByGameCode) {
    Node* node = addNode();
    node->runAction(eng::MoveBy::create(1, {100, 0}));
    step(30);
    node->setPositionY(500);  // game code moves the node meanwhile
    // Shifts x from 50 to 57 with half of the move to go. The action must add its remaining 50 to
    // that, giving 107; computing from its own start would pull the node back to 100.
    node->setPositionX(node->getPositionX() + 7);
    step(30);
    EXPECT_NEAR(node->getPositionX(), 107, 0.01);
    EXPECT_NEAR(node->getPositionY(), 500, 0.01);
}

TEST_F(IntervalActions, AbsoluteMoveIgnoresOthersAndArrives) {
    Node* node = addNode();
    node->runAction(eng::MoveTo::create(1, {100, 100}));
    node->runAction(eng::MoveBy::create(0.5f, {0, -300}));
    step(60);
    // The absolute move sets the position from its own start and target, so the push of -300
    // leaves no trace. If it added its changes instead, y would end at -200.
    EXPECT_EQ(node->getPosition(), Vec2(100, 100));
}

}  // namespace
