/*
 * Property actions that animate a node's position, scale, rotation, opacity, colour and
 * visibility. startWithTarget captures what an action needs from the node, and update computes the
 * new value from that and the progress t rather than from the last frame's value, so byte rounding
 * does not pile up. Path actions share one update that asks offsetAt for the distance from the
 * start; those with an absolute end turn it into an offset once the base class has recorded
 * start_. Updates without a target do nothing, and clones copy the parameters but no progress.
 */
#include "engine/actions/ActionsInterval.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

namespace eng {

namespace {
float lerp(float from, float to, float t) {
    return from + (to - from) * t;
}

// Rounds to the nearest step of a byte-sized value and keeps it in range (eases overshoot).
uint8_t toByte(float value) {
    // 127.5 becomes 128 and 300 becomes 255. Clamping has to come before the cast, which would
    // wrap 300 to 44. The bounds are long to match the result of lround, as std::clamp takes a
    // single type.
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

uint8_t lerpByte(uint8_t from, uint8_t to, float t) {
    return toByte(lerp(static_cast<float>(from), static_cast<float>(to), t));
}
}  // namespace

// --- PathAction ---------------------------------------------------------------------------------

void PathAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
    previous_ = start_;
}

void PathAction::update(float t) {
    if (!target_) return;
    // Movement by others since the last update shifts the base, so a relative path adds to it
    // instead of overwriting it. If this action left the node at x = 10 and it now stands at 15,
    // start_ moves by 5. Two relative paths on one node therefore add up, while an absolute path
    // puts the node back on its own course.
    if (relative_) start_ += target_->getPosition() - previous_;
    Vec2 next = start_ + offsetAt(t);
    target_->setPosition(next);
    previous_ = next;
}

// --- MoveBy, MoveTo -----------------------------------------------------------------------------

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    return autoreleased(new MoveBy(duration, delta));
}
MoveBy* MoveBy::clone() const {
    return create(duration_, delta_);
}
MoveBy* MoveBy::reverse() const {
    return create(duration_, -delta_);
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    return autoreleased(new MoveTo(duration, position));
}
MoveTo* MoveTo::clone() const {
    return create(duration_, end_);
}

void MoveTo::startWithTarget(Node* target) {
    PathAction::startWithTarget(target);
    // The offset depends on where the node stands, so it is worked out on each start, after the
    // base class has set start_: from (10, 0) to (30, 5) gives (20, 5). Starting again elsewhere
    // still leads to the same end.
    delta_ = end_ - start_;
}

// --- JumpBy, JumpTo
// -------------------------------------------------------------------------------

JumpBy::JumpBy(float duration, const Vec2& delta, float height, unsigned jumps, bool relative)
    : PathAction(duration, relative), delta_(delta), height_(height), jumps_(std::max(1u, jumps)) {}

JumpBy* JumpBy::create(float duration, const Vec2& delta, float height, unsigned jumps) {
    return autoreleased(new JumpBy(duration, delta, height, jumps, true));
}
JumpBy* JumpBy::clone() const {
    return create(duration_, delta_, height_, jumps_);
}
JumpBy* JumpBy::reverse() const {
    // The height keeps its sign because each hop is symmetric and looks the same backwards.
    return create(duration_, -delta_, height_, jumps_);
}

Vec2 JumpBy::offsetAt(float t) const {
    // Each hop is the parabola 4h u (1 - u) over its own progress u; it is 0 at both ends.
    float hops = t * static_cast<float>(jumps_);
    // Two jumps of height 50 at t = 0.25 give hops = 0.5, so u is 0.5 and the lift is the full 50.
    // At t = 1, u wraps to 0 and the node lands on the plain offset.
    float u = hops - std::floor(hops);
    float lift = 4 * height_ * u * (1 - u);
    return {delta_.x * t, delta_.y * t + lift};
}

JumpTo::JumpTo(float duration, const Vec2& end, float height, unsigned jumps)
    : JumpBy(duration, {}, height, jumps, false), end_(end) {}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, unsigned jumps) {
    return autoreleased(new JumpTo(duration, position, height, jumps));
}
JumpTo* JumpTo::clone() const {
    return create(duration_, end_, height_, jumps_);
}

void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    // The constructor gives the base an empty offset, so the real one is filled in here before the
    // first update.
    delta_ = end_ - start_;
}

// --- BezierBy, BezierTo
// -----------------------------------------------------------------------------

BezierBy* BezierBy::create(float duration, const BezierPath& path) {
    return autoreleased(new BezierBy(duration, path, true));
}
BezierBy* BezierBy::clone() const {
    return create(duration_, path_);
}

BezierBy* BezierBy::reverse() const {
    // The same curve walked from its end: offsets measured from the end point.
    BezierPath back{path_.control2 - path_.end, path_.control1 - path_.end, -path_.end};
    // For controls (0, 100) and (100, 100) with end (100, 0), the way back has controls (0, 100)
    // and (-100, 100) and end (-100, 0).
    return create(duration_, back);
}

Vec2 BezierBy::offsetAt(float t) const {
    // Cubic Bernstein form with the start point at the origin.
    float u = 1 - t;
    // The start point's term is zero and drops out. At t = 1 only the end term is left, so the
    // curve finishes on path_.end.
    return path_.control1 * (3 * u * u * t) + path_.control2 * (3 * u * t * t) +
           path_.end * (t * t * t);
}

BezierTo* BezierTo::create(float duration, const BezierPath& path) {
    return autoreleased(new BezierTo(duration, path));
}
BezierTo* BezierTo::clone() const {
    return create(duration_, absolute_);
}

void BezierTo::startWithTarget(Node* target) {
    BezierBy::startWithTarget(target);
    // absolute_ keeps the caller's points and path_ is rebuilt from it on each start, so the
    // action can run again from another position.
    path_ = {absolute_.control1 - start_, absolute_.control2 - start_, absolute_.end - start_};
}

// --- ScaleTo, ScaleBy
// -------------------------------------------------------------------------------

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    return autoreleased(new ScaleTo(duration, scaleX, scaleY));
}
ScaleTo* ScaleTo::clone() const {
    return create(duration_, endX_, endY_);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (target_) target_->setScale(lerp(startX_, endX_, t), lerp(startY_, endY_, t));
}

ScaleBy* ScaleBy::create(float duration, float factorX, float factorY) {
    return autoreleased(new ScaleBy(duration, factorX, factorY));
}
ScaleBy* ScaleBy::clone() const {
    return create(duration_, factorX_, factorY_);
}

ScaleBy* ScaleBy::reverse() const {
    // A zero factor cannot be undone; leave that axis alone rather than divide by zero.
    float x = factorX_ != 0 ? 1 / factorX_ : 1;
    float y = factorY_ != 0 ? 1 / factorY_ : 1;
    return create(duration_, x, y);
}

void ScaleBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleBy::update(float t) {
    if (!target_) return;
    // The end scale is the start times the factor, approached linearly: start 2 with factor 3
    // passes 4 half-way and ends at 6.
    target_->setScale(lerp(startX_, startX_ * factorX_, t), lerp(startY_, startY_ * factorY_, t));
}

// --- RotateTo, RotateBy
// -----------------------------------------------------------------------------

RotateTo* RotateTo::create(float duration, float degrees) {
    return autoreleased(new RotateTo(duration, degrees));
}
RotateTo* RotateTo::clone() const {
    return create(duration_, end_);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
}

void RotateTo::update(float t) {
    // Interpolates the raw angles without looking for the shorter way round: from 350 to 10 it
    // turns back through 180.
    if (target_) target_->setRotation(lerp(start_, end_, t));
}

RotateBy* RotateBy::create(float duration, float degrees) {
    return autoreleased(new RotateBy(duration, degrees));
}
RotateBy* RotateBy::clone() const {
    return create(duration_, delta_);
}
RotateBy* RotateBy::reverse() const {
    return create(duration_, -delta_);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
}

void RotateBy::update(float t) {
    if (target_) target_->setRotation(start_ + delta_ * t);
}

// --- fades
// ---------------------------------------------------------------------------------------------

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    return autoreleased(new FadeTo(duration, opacity));
}
FadeTo* FadeTo::clone() const {
    return create(duration_, end_);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getOpacity();
}

void FadeTo::update(float t) {
    // Blends from the opacity saved at the start, not the current one. From 0 to 255, t = 0.5
    // gives 127.5, which rounds to 128.
    if (target_) target_->setOpacity(lerpByte(start_, end_, t));
}

FadeIn* FadeIn::create(float duration) {
    return autoreleased(new FadeIn(duration));
}
FadeIn* FadeIn::clone() const {
    return create(duration_);
}
FadeTo* FadeIn::reverse() const {
    return FadeOut::create(duration_);
}

FadeOut* FadeOut::create(float duration) {
    return autoreleased(new FadeOut(duration));
}
FadeOut* FadeOut::clone() const {
    return create(duration_);
}
FadeTo* FadeOut::reverse() const {
    return FadeIn::create(duration_);
}

// --- tints
// ---------------------------------------------------------------------------------------------

TintTo* TintTo::create(float duration, const Color3B& color) {
    return autoreleased(new TintTo(duration, color));
}
TintTo* TintTo::clone() const {
    return create(duration_, end_);
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getColor();
}

void TintTo::update(float t) {
    if (!target_) return;
    target_->setColor({lerpByte(start_.r, end_.r, t), lerpByte(start_.g, end_.g, t),
                       lerpByte(start_.b, end_.b, t)});
}

TintBy* TintBy::create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue) {
    return autoreleased(new TintBy(duration, deltaRed, deltaGreen, deltaBlue));
}
TintBy* TintBy::clone() const {
    return create(duration_, deltaR_, deltaG_, deltaB_);
}

TintBy* TintBy::reverse() const {
    return create(duration_, static_cast<int16_t>(-deltaR_), static_cast<int16_t>(-deltaG_),
                  static_cast<int16_t>(-deltaB_));
}

void TintBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getColor();
}

void TintBy::update(float t) {
    if (!target_) return;
    auto channel = [t](uint8_t from, int16_t delta) {
        // The sum is formed in float and limited afterwards, so a channel of 200 with delta 100
        // stops at 255 rather than wrapping.
        return toByte(static_cast<float>(from) + static_cast<float>(delta) * t);
    };
    target_->setColor(
        {channel(start_.r, deltaR_), channel(start_.g, deltaG_), channel(start_.b, deltaB_)});
}

// --- Blink
// -----------------------------------------------------------------------------------------------

Blink* Blink::create(float duration, unsigned times) {
    return autoreleased(new Blink(duration, std::max(1u, times)));
}
Blink* Blink::clone() const {
    return create(duration_, times_);
}
Blink* Blink::reverse() const {
    return create(duration_, times_);
}

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    originalVisible_ = target->isVisible();
}

void Blink::stop() {
    // The last update leaves the node hidden, so the saved visibility is put back here, on normal
    // completion and on early removal alike. This must happen before the base class clears
    // target_.
    if (target_) target_->setVisible(originalVisible_);
    ActionInterval::stop();
}

void Blink::update(float t) {
    if (!target_) return;
    float blinks = t * static_cast<float>(times_);
    // Each blink is hidden for its first half and shown for its second. With 2 blinks, t = 0.125
    // gives phase 0.25, hidden, and t = 0.375 gives 0.75, shown. At t = 1 the phase is 0 again, so
    // the node stays hidden until stop runs.
    float phase = blinks - std::floor(blinks);
    target_->setVisible(phase >= 0.5f);
}

}  // namespace eng
