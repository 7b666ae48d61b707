#pragma once

// Eases: wrappers that bend the progress of an interval action.
//
// Every curve maps 0 to 0 and 1 to 1 exactly, so an eased action ends precisely where the
// plain one would. Back curves overshoot (below 0 or above 1) in between, bounce curves touch
// 1 (or 0) several times on the way.
//
// Composites move forward only: an ease that overshoots or swings back (back, bounce) is meant
// for a single motion (move, scale, fade...); on a sequence the backward swings are ignored.
#include "engine/actions/Action.h"

namespace eng {

// The curves themselves, for anyone who needs the numbers (timeline playback, tests).
namespace ease {
// Power curves: in = t^rate, out = t^(1/rate); in-out joins the two halves.
float in(float t, float rate);
float out(float t, float rate);
float inOut(float t, float rate);
// in = 1 - cos(t pi/2), out = sin(t pi/2).
float sineIn(float t);
float sineOut(float t);
float sineInOut(float t);
// Back: in = t^2 ((s+1) t - s) with s = kBackOvershoot; in-out uses s x 1.525.
constexpr float kBackOvershoot = 1.70158f;
float backIn(float t);
float backOut(float t);
float backInOut(float t);
// Bounce out: four parabolic arcs settling on 1; bounce in is its mirror.
float bounceIn(float t);
float bounceOut(float t);
float bounceInOut(float t);
// in = t^3, out = 1 - (1-t)^3.
float cubicIn(float t);
float cubicOut(float t);
float cubicInOut(float t);
// Exponential, normalised so both ends are exact: in = (2^(10t) - 1) / 1023.
float exponentialIn(float t);
float exponentialOut(float t);
float exponentialInOut(float t);
}  // namespace ease

// The common part of every ease: holds the inner action, lasts as long as it does, and hands
// it the bent progress. The named eases below differ only in their curve and reverse.
class ActionEase : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionEase* clone() const override = 0;
    ActionInterval* getInnerAction() const { return inner_.get(); }

protected:
    explicit ActionEase(ActionInterval* inner);
    virtual float ease(float t) const = 0;
    // The inner action's reverse as an interval, or null when it has none.
    ActionInterval* reversedInner() const;

    RefPtr<ActionInterval> inner_;
};

// Power eases with a rate (rate 2: quadratic). The reverse of an in is the out of the
// reversed action, and the other way round; in-out reverses to in-out.
class EaseIn : public ActionEase {
public:
    static EaseIn* create(ActionInterval* action, float rate);
    EaseIn* clone() const override;
    ActionEase* reverse() const override;
    float getRate() const { return rate_; }

private:
    EaseIn(ActionInterval* inner, float rate) : ActionEase(inner), rate_(rate) {}
    float ease(float t) const override { return ease::in(t, rate_); }
    float rate_;
};

class EaseOut : public ActionEase {
public:
    static EaseOut* create(ActionInterval* action, float rate);
    EaseOut* clone() const override;
    ActionEase* reverse() const override;
    float getRate() const { return rate_; }

private:
    EaseOut(ActionInterval* inner, float rate) : ActionEase(inner), rate_(rate) {}
    float ease(float t) const override { return ease::out(t, rate_); }
    float rate_;
};

class EaseInOut : public ActionEase {
public:
    static EaseInOut* create(ActionInterval* action, float rate);
    EaseInOut* clone() const override;
    ActionEase* reverse() const override;
    float getRate() const { return rate_; }

private:
    EaseInOut(ActionInterval* inner, float rate) : ActionEase(inner), rate_(rate) {}
    float ease(float t) const override { return ease::inOut(t, rate_); }
    float rate_;
};

// A fixed curve: `Curve` bends the progress, `Mirror` is the curve of the reverse (the same
// motion played backwards: sine in <-> sine out, in-out <-> itself).
template <float (*Curve)(float), float (*Mirror)(float)>
class CurveEase final : public ActionEase {
public:
    static CurveEase* create(ActionInterval* action) {
        return action ? autoreleased(new CurveEase(action)) : nullptr;
    }
    CurveEase* clone() const override { return create(inner_->clone()); }
    ActionEase* reverse() const override {
        return CurveEase<Mirror, Curve>::create(reversedInner());
    }

private:
    explicit CurveEase(ActionInterval* inner) : ActionEase(inner) {}
    float ease(float t) const override { return Curve(t); }
};

using EaseSineIn = CurveEase<ease::sineIn, ease::sineOut>;
using EaseSineOut = CurveEase<ease::sineOut, ease::sineIn>;
using EaseSineInOut = CurveEase<ease::sineInOut, ease::sineInOut>;
using EaseBackIn = CurveEase<ease::backIn, ease::backOut>;
using EaseBackOut = CurveEase<ease::backOut, ease::backIn>;
using EaseBackInOut = CurveEase<ease::backInOut, ease::backInOut>;
using EaseBounceIn = CurveEase<ease::bounceIn, ease::bounceOut>;
using EaseBounceOut = CurveEase<ease::bounceOut, ease::bounceIn>;
using EaseBounceInOut = CurveEase<ease::bounceInOut, ease::bounceInOut>;
using EaseCubicIn = CurveEase<ease::cubicIn, ease::cubicOut>;
using EaseCubicOut = CurveEase<ease::cubicOut, ease::cubicIn>;
using EaseCubicInOut = CurveEase<ease::cubicInOut, ease::cubicInOut>;
using EaseExponentialIn = CurveEase<ease::exponentialIn, ease::exponentialOut>;
using EaseExponentialOut = CurveEase<ease::exponentialOut, ease::exponentialIn>;
using EaseExponentialInOut = CurveEase<ease::exponentialInOut, ease::exponentialInOut>;

}  // namespace eng
