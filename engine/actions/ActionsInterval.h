#pragma once

// Actions that change one property of a node over time: position (straight, hopping, curved),
// scale, rotation, opacity, colour, visibility (blink).
//
// "To" actions go to an absolute value, measured from wherever the node is when they start;
// they have no reverse (it would depend on that start). "By" actions change by an amount and
// reverse to the opposite amount.
#include <cstdint>

#include "engine/actions/Action.h"
#include "engine/base/Math.h"

namespace eng {

// --- position -----------------------------------------------------------------------------------

// Moves the target along a path given as an offset from where it stood at the start.
// Relative paths notice when something else (another relative move, game code) shifted the
// target meanwhile and keep that shift, so two of them at once add up and a relative move in
// a forever loop never drifts. Absolute paths simply go where they are told.
class PathAction : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    PathAction(float duration, bool relative) : ActionInterval(duration), relative_(relative) {}
    virtual Vec2 offsetAt(float t) const = 0;

    Vec2 start_;
    Vec2 previous_;
    bool relative_;
};

class MoveBy : public PathAction {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    MoveBy* clone() const override;
    MoveBy* reverse() const override;

private:
    MoveBy(float duration, const Vec2& delta) : PathAction(duration, true), delta_(delta) {}
    Vec2 offsetAt(float t) const override { return delta_ * t; }
    Vec2 delta_;
};

class MoveTo : public PathAction {
public:
    static MoveTo* create(float duration, const Vec2& position);
    MoveTo* clone() const override;
    void startWithTarget(Node* target) override;

private:
    MoveTo(float duration, const Vec2& end) : PathAction(duration, false), end_(end) {}
    Vec2 offsetAt(float t) const override { return delta_ * t; }
    Vec2 end_;
    Vec2 delta_;
};

// Hops `jumps` times, each a parabola `height` high above the straight line from start to end.
class JumpBy : public PathAction {
public:
    static JumpBy* create(float duration, const Vec2& delta, float height, unsigned jumps);
    JumpBy* clone() const override;
    JumpBy* reverse() const override;

protected:
    JumpBy(float duration, const Vec2& delta, float height, unsigned jumps, bool relative);
    Vec2 offsetAt(float t) const override;

    Vec2 delta_;
    float height_;
    unsigned jumps_;
};

class JumpTo : public JumpBy {
public:
    static JumpTo* create(float duration, const Vec2& position, float height, unsigned jumps);
    JumpTo* clone() const override;
    JumpTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

private:
    JumpTo(float duration, const Vec2& end, float height, unsigned jumps);
    Vec2 end_;
};

// A cubic Bezier curve from the start through two control points to an end point.
struct BezierPath {
    Vec2 control1;
    Vec2 control2;
    Vec2 end;
};

// The path's points are offsets from the start.
class BezierBy : public PathAction {
public:
    static BezierBy* create(float duration, const BezierPath& path);
    BezierBy* clone() const override;
    BezierBy* reverse() const override;

protected:
    BezierBy(float duration, const BezierPath& path, bool relative)
        : PathAction(duration, relative), path_(path) {}
    Vec2 offsetAt(float t) const override;

    BezierPath path_;
};

// The path's points are positions in the parent's space.
class BezierTo : public BezierBy {
public:
    static BezierTo* create(float duration, const BezierPath& path);
    BezierTo* clone() const override;
    BezierTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

private:
    BezierTo(float duration, const BezierPath& path)
        : BezierBy(duration, path, false), absolute_(path) {}
    BezierPath absolute_;
};

// --- scale, rotation
// ------------------------------------------------------------------------------

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale) { return create(duration, scale, scale); }
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    ScaleTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    ScaleTo(float duration, float x, float y) : ActionInterval(duration), endX_(x), endY_(y) {}
    float endX_, endY_;
    float startX_ = 1, startY_ = 1;
};

// Multiplies the scale; the reverse divides it back.
class ScaleBy : public ActionInterval {
public:
    static ScaleBy* create(float duration, float factor) {
        return create(duration, factor, factor);
    }
    static ScaleBy* create(float duration, float factorX, float factorY);
    ScaleBy* clone() const override;
    ScaleBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    ScaleBy(float duration, float x, float y)
        : ActionInterval(duration), factorX_(x), factorY_(y) {}
    float factorX_, factorY_;
    float startX_ = 1, startY_ = 1;
};

// Degrees, clockwise like Node::setRotation. Turns straight from the current angle to the
// given one, without looking for the shorter way: from 10 to 350 it turns 340 degrees
// clockwise, and from 0 to 720 twice round. Predictable, and what a designer writes is what
// the node does.
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float degrees);
    RotateTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    RotateTo(float duration, float degrees) : ActionInterval(duration), end_(degrees) {}
    float end_;
    float start_ = 0;
};

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float degrees);
    RotateBy* clone() const override;
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    RotateBy(float duration, float degrees) : ActionInterval(duration), delta_(degrees) {}
    float delta_;
    float start_ = 0;
};

// --- opacity, colour
// ------------------------------------------------------------------------------

// Opacity 0..255, rounded to the nearest step and kept inside that range when an ease
// overshoots.
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    FadeTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    FadeTo(float duration, uint8_t opacity) : ActionInterval(duration), end_(opacity) {}
    uint8_t end_;
    uint8_t start_ = 255;
};

// To full opacity; reverses to FadeOut.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    FadeIn* clone() const override;
    FadeTo* reverse() const override;

private:
    explicit FadeIn(float duration) : FadeTo(duration, 255) {}
};

// To transparent; reverses to FadeIn.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
    FadeOut* clone() const override;
    FadeTo* reverse() const override;

private:
    explicit FadeOut(float duration) : FadeTo(duration, 0) {}
};

// Colour channels are rounded and kept inside 0..255 like opacity.
class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, const Color3B& color);
    TintTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    TintTo(float duration, const Color3B& color) : ActionInterval(duration), end_(color) {}
    Color3B end_;
    Color3B start_;
};

// Adds signed amounts to the colour channels.
class TintBy : public ActionInterval {
public:
    static TintBy* create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue);
    TintBy* clone() const override;
    TintBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    TintBy(float duration, int16_t r, int16_t g, int16_t b)
        : ActionInterval(duration), deltaR_(r), deltaG_(g), deltaB_(b) {}
    int16_t deltaR_, deltaG_, deltaB_;
    Color3B start_;
};

// --- visibility
// -----------------------------------------------------------------------------------

// Hides and shows the target `times` times: each blink is hidden for its first half and shown
// for its second. When it finishes or is stopped the target gets back the visibility it had
// when the blink started.
class Blink : public ActionInterval {
public:
    static Blink* create(float duration, unsigned times);
    Blink* clone() const override;
    Blink* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    Blink(float duration, unsigned times) : ActionInterval(duration), times_(times) {}
    unsigned times_;
    bool originalVisible_ = true;
};

}  // namespace eng
