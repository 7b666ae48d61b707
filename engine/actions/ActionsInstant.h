#pragma once

// Actions that happen at once, on the step that reaches them: visibility, placing, removal.
#include "engine/actions/Action.h"
#include "engine/base/Math.h"

namespace eng {

class Show : public ActionInstant {
public:
    static Show* create();
    Show* clone() const override { return create(); }
    ActionInstant* reverse() const override;
    void update(float t) override;

private:
    Show() = default;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    Hide* clone() const override { return create(); }
    ActionInstant* reverse() const override;
    void update(float t) override;

private:
    Hide() = default;
};

class ToggleVisibility : public ActionInstant {
public:
    static ToggleVisibility* create();
    ToggleVisibility* clone() const override { return create(); }
    ToggleVisibility* reverse() const override { return create(); }
    void update(float t) override;

private:
    ToggleVisibility() = default;
};

// Sets the position (in the parent's space).
class Place : public ActionInstant {
public:
    static Place* create(const Vec2& position);
    Place* clone() const override { return create(position_); }
    void update(float t) override;

private:
    explicit Place(const Vec2& position) : position_(position) {}
    Vec2 position_;
};

// Takes the target out of its parent, by default with clean-up, which also stops every action
// of the target: nothing after it in a sequence runs. The target stays alive until the end of
// the frame, so the actions that are being stepped can unwind safely.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);
    RemoveSelf* clone() const override { return create(cleanup_); }
    void update(float t) override;

private:
    explicit RemoveSelf(bool cleanup) : cleanup_(cleanup) {}
    bool cleanup_;
};

}  // namespace eng
