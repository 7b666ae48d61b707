/*
 * Checks the easing curves at three levels: as plain functions, as actions wrapped around a probe,
 * and as moves and scales played through real frames. A shared table pairs a label with a factory
 * for each ease, and both the endpoint test and the formula test draw on it. For a single reading,
 * the ease is started by hand and updated once, and the probe inside it keeps the progress it was
 * handed. The frame tests then confirm that a node follows the same curve and still finishes
 * exactly on its target.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "ActionsFixture.h"

namespace {

using eng::ActionInterval;
using MakeEase = ActionInterval* (*)(ActionInterval*);

// A plain function pointer is enough for the factory because the table's lambdas capture nothing;
// each one has its rate, if it takes one, written into its body.
struct NamedEase {
    const char* name;
    MakeEase make;
};

// Every ease the engine offers, so the endpoint rule is checked for all of them.
const std::vector<NamedEase>& allEases() {
    // Built on the first call and kept for the whole run, which is what lets easeNamed hand out
    // references into it. The lambdas spell out their return type because a conversion to MakeEase
    // needs an exact match, whatever pointer type create returns.
    static const std::vector<NamedEase> eases = {
        {"in(0.5)",
         [](ActionInterval* a) -> ActionInterval* { return eng::EaseIn::create(a, 0.5f); }},
        {"in(3)", [](ActionInterval* a) -> ActionInterval* { return eng::EaseIn::create(a, 3); }},
        {"out(0.5)",
         [](ActionInterval* a) -> ActionInterval* { return eng::EaseOut::create(a, 0.5f); }},
        {"out(3)", [](ActionInterval* a) -> ActionInterval* { return eng::EaseOut::create(a, 3); }},
        {"inOut(2)",
         [](ActionInterval* a) -> ActionInterval* { return eng::EaseInOut::create(a, 2); }},
        {"sineIn", [](ActionInterval* a) -> ActionInterval* { return eng::EaseSineIn::create(a); }},
        {"sineOut",
         [](ActionInterval* a) -> ActionInterval* { return eng::EaseSineOut::create(a); }},
        {"sineInOut",
         [](ActionInterval* a) -> ActionInterval* { return eng::EaseSineInOut::create(a); }},
        {"backIn", [](ActionInterval* a) -> ActionInterval* { return eng::EaseBackIn::create(a); }},
        {"backOut",
         [](ActionInterval* a) -> ActionInterval* { return eng::EaseBackOut::create(a); }},
        {"backInOut",
         [](ActionInterval* a) -> ActionInterval* { return eng::EaseBackInOut::create(a); }},
        {"bounceIn",
         [](ActionInterval* a) -> ActionInterval* { return eng::EaseBounceIn::create(a); }},
        {"bounceOut",
         [](ActionInterval* a) -> ActionInterval* { return eng::EaseBounceOut::create(a); }},
        {"bounceInOut",
         [](ActionInterval* a) -> ActionInterval* { return eng::EaseBounceInOut::create(a); }},
        {"cubicIn",
         [](ActionInterval* a) -> ActionInterval* { return eng::EaseCubicIn::create(a); }},
        {"cubicOut",
         [](ActionInterval* a) -> ActionInterval* { return eng::EaseCubicOut::create(a); }},
        {"cubicInOut",
         [](ActionInterval* a) -> ActionInterval* { return eng::EaseCubicInOut::create(a); }},
        {"expIn",
         [](ActionInterval* a) -> ActionInterval* { return eng::EaseExponentialIn::create(a); }},
        {"expOut",
         [](ActionInterval* a) -> ActionInterval* { return eng::EaseExponentialOut::create(a); }},
        {"expInOut",
         [](ActionInterval* a) -> ActionInterval* { return eng::EaseExponentialInOut::create(a); }},
    };
    return eases;
}

// Looks a label up by linear search. The label in a test case must match the table's spelling,
// rate included, such as "in(3)".
const NamedEase& easeNamed(const std::string& name) {
    for (const NamedEase& e : allEases())
        if (name == e.name) return e;
    ADD_FAILURE() << "no ease " << name;
    // ADD_FAILURE does not stop the test, so some valid entry has to be returned; the test is
    // already marked as failed by then.
    return allEases().front();
}

class Ease : public test::ActionsTest {
protected:
    // The progress an ease hands its inner action at t.
    float eased(const NamedEase& ease, float t) {
        auto* probe = test::ProgressProbe::create();
        ActionInterval* action = ease.make(probe);
        // The action is never handed to the node to run, so no frame timing is involved and t
        // reaches the curve as given. Starting comes first so that the action has a target before
        // its update.
        action->startWithTarget(addNode());
        action->update(t);
        return probe->last;
    }
};

TEST_F(Ease, EveryCurveStartsAtZeroAndEndsExactlyAtOne) {
    for (const NamedEase& ease : allEases()) {
        SCOPED_TRACE(ease.name);
        // Compared exactly, unlike the 1e-5 allowed for points along the curve: an end value
        // slightly off 1 would leave a move short of its target or past it.
        EXPECT_EQ(eased(ease, 0.0f), 0.0f);
        EXPECT_EQ(eased(ease, 1.0f), 1.0f);
    }
}

TEST_F(Ease, CurvesMatchTheirFormulas) {
    const double pi = std::numbers::pi;
    struct Case {
        const char* ease;
        float t;
        double expected;
    };
    // The in and in-out rows can be traced back to the out rows. bounceIn at 0.2 is 1 -
    // bounceOut(0.8) = 1 - 0.94 = 0.06, and bounceInOut at 0.25 is half of 1 - bounceOut(0.5), so
    // 0.5 * 0.234375 = 0.1171875.
    const Case cases[] = {
        {"in(0.5)", 0.25f, 0.5},  // t^rate
        {"in(3)", 0.5f, 0.125},
        {"out(0.5)", 0.5f, 0.25},  // t^(1/rate)
        {"out(3)", 0.125f, 0.5},
        {"inOut(2)", 0.25f, 0.125},  // 0.5 (2t)^rate, mirrored for the second half
        {"inOut(2)", 0.75f, 0.875},
        {"sineIn", 0.5f, 1 - std::cos(pi / 4)},
        {"sineOut", 0.5f, std::sin(pi / 4)},
        {"sineOut", 0.2f, std::sin(0.1 * pi)},
        {"sineInOut", 0.25f, 0.5 * (1 - std::cos(pi / 4))},
        {"sineInOut", 0.5f, 0.5},
        // Back dips below 0 (in) and overshoots above 1 (out) by about a tenth.
        {"backIn", 0.25f, -0.0641365625},
        {"backOut", 0.5f, 1.0876975},
        {"backInOut", 0.25f, -0.09968184375},
        {"backInOut", 0.75f, 1.09968184375},
        // Bounce out touches 1 at t = 1/2.75, falls back, and settles.
        {"bounceOut", 0.2f, 0.3025},
        {"bounceOut", 1 / 2.75f, 1.0},
        {"bounceOut", 0.5f, 0.765625},
        {"bounceOut", 0.8f, 0.94},
        {"bounceIn", 0.2f, 0.06},
        {"bounceInOut", 0.25f, 0.1171875},
        {"bounceInOut", 0.75f, 0.8828125},
        {"cubicIn", 0.5f, 0.125},
        {"cubicOut", 0.5f, 0.875},
        {"cubicInOut", 0.25f, 0.0625},
        {"cubicInOut", 0.75f, 0.9375},
        {"expIn", 0.5f, 31.0 / 1023},  // (2^(10t) - 1) / 1023
        {"expOut", 0.5f, 1 - 31.0 / 1023},
        {"expInOut", 0.25f, 0.5 * 31.0 / 1023},
        {"expInOut", 0.75f, 1 - 0.5 * 31.0 / 1023},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ease) + " at " + std::to_string(c.t));
        EXPECT_NEAR(eased(easeNamed(c.ease), c.t), c.expected, 1e-5);
    }
}

TEST_F(Ease, BackOvershootPeaksNearOneTenth) {
    float peak = 0;
    float dip = 0;
    for (int i = 0; i <= 1000; ++i) {
        // Dividing a whole counter avoids the error a repeated 0.001 would pile up, and makes the
        // last sample exactly 1.
        float t = static_cast<float>(i) / 1000;
        peak = std::max(peak, eng::ease::backOut(t));
        dip = std::min(dip, eng::ease::backIn(t));
    }
    EXPECT_NEAR(peak, 1.1, 1e-3);
    EXPECT_NEAR(dip, -0.1, 1e-3);
}

TEST_F(Ease, EasedMoveFollowsTheCurveThroughRealFrames) {
    eng::Node* node = addNode();
    node->runAction(eng::EaseSineOut::create(eng::MoveTo::create(1, {1000, 0})));
    step(15);
    // 15 of 60 frames is t = 0.25, so the node should be near 382.7 where an unmoved linear curve
    // would give 250.
    EXPECT_NEAR(node->getPositionX(), 1000 * std::sin(0.25 * std::numbers::pi / 2), 0.05);
    step(15);
    EXPECT_NEAR(node->getPositionX(), 1000 * std::sin(0.5 * std::numbers::pi / 2), 0.05);
    step(30);
    EXPECT_EQ(node->getPositionX(), 1000);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(Ease, BackOutOvershootsItsTargetOnTheWay) {
    eng::Node* node = addNode();
    node->runAction(eng::EaseBackOut::create(eng::ScaleTo::create(0.4f, 2)));
    float largest = 0;
    for (int i = 0; i < 24; ++i) {
        step();
        // Read after every frame because the peak comes before the end. A scale going from 1 to 2
        // with a tenth of overshoot tops out near 2.1, so the 2.05 bound leaves room for a peak
        // that falls between frames.
        largest = std::max(largest, node->getScale());
    }
    EXPECT_GT(largest, 2.05f);
    EXPECT_EQ(node->getScale(), 2);
}

}  // namespace
