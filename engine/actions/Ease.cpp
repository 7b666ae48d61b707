/*
 * Computes progress curves and wraps an interval action so that it runs along one. The curve
 * functions take a progress t and return the bent one through pinned, and the mirrored and in-out
 * forms are built from the same few helpers. ActionEase passes start and stop on to its inner
 * action and replaces t by ease(t) on the way to the inner update, so the inner action has to be
 * started before updates arrive. Clones and reverses wrap a cloned or reversed inner action in a
 * new ease, and a missing reverse travels through create as null.
 */
#include "engine/actions/Ease.h"

#include <cmath>
#include <numbers>

namespace eng {

namespace ease {

// Computed in double and pinned at the ends, so an eased motion lands exactly on its target
// even where float rounding of the formula would miss by an ulp.
namespace {
float pinned(float t, double value) {
    // Only the exact ends are replaced. Nothing is clamped, because back curves have to leave 0..1
    // in between.
    if (t == 0.0f) return 0.0f;
    if (t == 1.0f) return 1.0f;
    return static_cast<float>(value);
}

// The arcs share the steepness k and meet at height 1. Each subtraction centres t on the arc's
// lowest point, and the added constant is the height there. At t = 2/2.75 the second arc gives
// 7.5625 * (0.5/2.75)^2 + 0.75 = 0.25 + 0.75 = 1.
double bounceOutValue(double t) {
    constexpr double k = 7.5625;
    constexpr double w = 2.75;
    if (t < 1 / w) return k * t * t;
    if (t < 2 / w) {
        t -= 1.5 / w;
        return k * t * t + 0.75;
    }
    if (t < 2.5 / w) {
        t -= 2.25 / w;
        return k * t * t + 0.9375;
    }
    t -= 2.625 / w;
    return k * t * t + 0.984375;
}

double exponentialInValue(double t) {
    return (std::exp2(10 * t) - 1) / 1023;
}

// Negative while t is below s / (s + 1), about 0.63 for s = 1.70158; at t = 0.5 it gives about
// -0.088.
double backInValue(double t, double s) {
    return t * t * ((s + 1) * t - s);
}

// A rate that is not positive would make the power curves jump; treat it as linear.
double sanePower(float rate) {
    // A NaN rate also fails this test and becomes 1. The result is above zero, so out can divide
    // by it.
    return rate > 0 ? rate : 1.0;
}
}  // namespace

float in(float t, float rate) {
    return pinned(t, std::pow(static_cast<double>(t), sanePower(rate)));
}
float out(float t, float rate) {
    return pinned(t, std::pow(static_cast<double>(t), 1 / sanePower(rate)));
}

// The second half is the first turned about the point (0.5, 0.5). With rate 2, t = 0.25 gives
// 0.125 and t = 0.75 gives 0.875.
float inOut(float t, float rate) {
    const double power = sanePower(rate);
    double u = 2.0 * t;
    if (u < 1) return pinned(t, 0.5 * std::pow(u, power));
    return pinned(t, 1 - 0.5 * std::pow(2 - u, power));
}

float sineIn(float t) {
    return pinned(t, 1 - std::cos(t * std::numbers::pi / 2));
}
float sineOut(float t) {
    return pinned(t, std::sin(t * std::numbers::pi / 2));
}
float sineInOut(float t) {
    return pinned(t, 0.5 * (1 - std::cos(t * std::numbers::pi)));
}

float backIn(float t) {
    return pinned(t, backInValue(t, kBackOvershoot));
}
float backOut(float t) {
    return pinned(t, 1 - backInValue(1.0 - t, kBackOvershoot));
}

float backInOut(float t) {
    // Each half is scaled by 0.5, which would halve the dip too. The larger s dips to about -0.2,
    // so after halving it is about -0.1, as deep as backIn.
    const double s = kBackOvershoot * 1.525;
    double u = 2.0 * t;
    if (u < 1) return pinned(t, 0.5 * backInValue(u, s));
    return pinned(t, 1 - 0.5 * backInValue(2 - u, s));
}

float bounceOut(float t) {
    return pinned(t, bounceOutValue(t));
}
float bounceIn(float t) {
    return pinned(t, 1 - bounceOutValue(1.0 - t));
}

float bounceInOut(float t) {
    double u = 2.0 * t;
    if (u < 1) return pinned(t, 0.5 * (1 - bounceOutValue(1 - u)));
    return pinned(t, 0.5 + 0.5 * bounceOutValue(u - 1));
}

float cubicIn(float t) {
    return pinned(t, static_cast<double>(t) * t * t);
}

float cubicOut(float t) {
    double u = 1.0 - t;
    return pinned(t, 1 - u * u * u);
}

float cubicInOut(float t) {
    double u = 2.0 * t;
    if (u < 1) return pinned(t, 0.5 * u * u * u);
    u = 2 - u;
    return pinned(t, 1 - 0.5 * u * u * u);
}

float exponentialIn(float t) {
    return pinned(t, exponentialInValue(t));
}
float exponentialOut(float t) {
    return pinned(t, 1 - exponentialInValue(1.0 - t));
}

float exponentialInOut(float t) {
    double u = 2.0 * t;
    if (u < 1) return pinned(t, 0.5 * exponentialInValue(u));
    return pinned(t, 1 - 0.5 * exponentialInValue(2 - u));
}

}  // namespace ease

// --- ActionEase --------------------------------------------------------------------------------

ActionEase::ActionEase(ActionInterval* inner)
    : ActionInterval(inner->getDuration()), inner_(inner) {}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

// An ease without a target leaves its inner action alone. Otherwise the inner stop must run, since
// an action such as Blink puts the target's state back there.
void ActionEase::stop() {
    if (target_) inner_->stop();
    ActionInterval::stop();
}

// The inner action may receive values below 0 or above 1 here, and values that go backwards.
void ActionEase::update(float t) {
    inner_->update(ease(t));
}

// A null reverse stays null through the cast, and create then returns null, so an ease around a
// "To" move has no reverse either.
ActionInterval* ActionEase::reversedInner() const {
    return dynamic_cast<ActionInterval*>(inner_->reverse());
}

// --- power eases -------------------------------------------------------------------------------

EaseIn* EaseIn::create(ActionInterval* action, float rate) {
    // The null test has to come first, as the ActionEase constructor reads the inner action's
    // duration.
    return action ? autoreleased(new EaseIn(action, rate)) : nullptr;
}
// The inner action is cloned too, so the copies don't share the start values it records.
EaseIn* EaseIn::clone() const {
    return create(inner_->clone(), rate_);
}
ActionEase* EaseIn::reverse() const {
    return EaseOut::create(reversedInner(), rate_);
}

EaseOut* EaseOut::create(ActionInterval* action, float rate) {
    return action ? autoreleased(new EaseOut(action, rate)) : nullptr;
}
EaseOut* EaseOut::clone() const {
    return create(inner_->clone(), rate_);
}
ActionEase* EaseOut::reverse() const {
    return EaseIn::create(reversedInner(), rate_);
}

EaseInOut* EaseInOut::create(ActionInterval* action, float rate) {
    return action ? autoreleased(new EaseInOut(action, rate)) : nullptr;
}
EaseInOut* EaseInOut::clone() const {
    return create(inner_->clone(), rate_);
}
ActionEase* EaseInOut::reverse() const {
    return EaseInOut::create(reversedInner(), rate_);
}

}  // namespace eng
