/*
 * Translates animation eases and properties to and from their names, looks up a named range, and
 * evaluates an ease at a given progress. The name tables are indexed by enum value, so both
 * directions of the lookup depend on the tables keeping the enum's order. applyAnimEase picks the
 * curve, either from the ease namespace or from the quad and elastic functions defined here.
 */
#include "engine/anim/AnimationData.h"

#include <array>
#include <cmath>

#include "engine/actions/Ease.h"

namespace eng {

namespace {

// A new ease needs its name at the index of its enum value. Too many names fail to compile, but
// too few leave null pointers at the end, which the comparison in animEaseFromName can't take.
constexpr std::array<const char*, kAnimEaseCount> kEaseNames{
    "linear",     "hold",         "sineIn",   "sineOut",   "sineInOut",   "quadIn",
    "quadOut",    "quadInOut",    "cubicIn",  "cubicOut",  "cubicInOut",  "backIn",
    "backOut",    "backInOut",    "bounceIn", "bounceOut", "bounceInOut", "elasticIn",
    "elasticOut", "elasticInOut", "expoIn",   "expoOut",   "expoInOut",
};

constexpr std::array<const char*, kAnimPropertyCount> kPropertyNames{
    "position", "scale", "rotation", "opacity", "color", "visible", "frame",
};

// The quad curves need no pinning: at t = 0 and t = 1 their float arithmetic is exact.
float quadIn(float t) {
    return t * t;
}
float quadOut(float t) {
    return 1 - (1 - t) * (1 - t);
}
float quadInOut(float t) {
    return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
}

// A spring that rings out over the last stretch (period 0.3 of the stretch).
float elasticOut(float t) {
    // Without this the formula would end at about 1.0005, because at t = 1 the sine is 0.5 and the
    // decay factor is still 1/1024.
    if (t <= 0 || t >= 1) return t <= 0 ? 0 : 1;
    constexpr float kPeriod = 0.3f;
    // The quarter-period shift starts the sine at -1, so the curve leaves from 0. It first reaches
    // 1 at t = 0.075, then swings around it, the swing halving with every 0.1 of t.
    return std::pow(2.0f, -10 * t) * std::sin((t - kPeriod / 4) * 2 * kPi / kPeriod) + 1;
}
float elasticIn(float t) {
    return 1 - elasticOut(1 - t);
}
// At t = 0.5 the second branch applies and gives 0.5 + 0 / 2, which is where the first half ends.
float elasticInOut(float t) {
    return t < 0.5f ? elasticIn(2 * t) / 2 : 0.5f + elasticOut(2 * t - 1) / 2;
}

}  // namespace

// The first match wins if names repeat. The pointer refers to an element of animations, so don't
// keep it across changes to that container.
const AnimRange* AnimationData::findAnimation(std::string_view name) const {
    for (const AnimRange& range : animations)
        if (range.name == name) return &range;
    return nullptr;
}

// A value outside the table gives "?", which is not a table entry, so animEaseFromName won't turn
// it back into an ease.
const char* animEaseName(AnimEase ease) {
    auto index = static_cast<size_t>(ease);
    return index < kEaseNames.size() ? kEaseNames[index] : "?";
}

// Matches the whole name, case included. On failure out keeps its old value, so callers must check
// the result.
bool animEaseFromName(std::string_view name, AnimEase& out) {
    for (size_t i = 0; i < kEaseNames.size(); ++i) {
        if (name == kEaseNames[i]) {
            out = static_cast<AnimEase>(i);
            return true;
        }
    }
    return false;
}

const char* animPropertyName(AnimProperty property) {
    auto index = static_cast<size_t>(property);
    return index < kPropertyNames.size() ? kPropertyNames[index] : "?";
}

// Same contract as animEaseFromName: out is written only when the name is found.
bool animPropertyFromName(std::string_view name, AnimProperty& out) {
    for (size_t i = 0; i < kPropertyNames.size(); ++i) {
        if (name == kPropertyNames[i]) {
            out = static_cast<AnimProperty>(i);
            return true;
        }
    }
    return false;
}

bool isSteppedProperty(AnimProperty property) {
    return property == AnimProperty::Visible || property == AnimProperty::Frame;
}

// Results are not clamped: back and elastic eases go outside 0..1, so code that blends with them
// must cope with that.
float applyAnimEase(AnimEase ease, float t) {
    switch (ease) {
        case AnimEase::Linear:
            return t;
        case AnimEase::Hold:
            // Stays at the start value until the very end: 0.99 still gives 0, and 1 gives 1.
            return t < 1 ? 0.0f : 1.0f;
        case AnimEase::SineIn:
            return ease::sineIn(t);
        case AnimEase::SineOut:
            return ease::sineOut(t);
        case AnimEase::SineInOut:
            return ease::sineInOut(t);
        case AnimEase::QuadIn:
            return quadIn(t);
        case AnimEase::QuadOut:
            return quadOut(t);
        case AnimEase::QuadInOut:
            return quadInOut(t);
        case AnimEase::CubicIn:
            return ease::cubicIn(t);
        case AnimEase::CubicOut:
            return ease::cubicOut(t);
        case AnimEase::CubicInOut:
            return ease::cubicInOut(t);
        case AnimEase::BackIn:
            return ease::backIn(t);
        case AnimEase::BackOut:
            return ease::backOut(t);
        case AnimEase::BackInOut:
            return ease::backInOut(t);
        case AnimEase::BounceIn:
            return ease::bounceIn(t);
        case AnimEase::BounceOut:
            return ease::bounceOut(t);
        case AnimEase::BounceInOut:
            return ease::bounceInOut(t);
        case AnimEase::ElasticIn:
            return elasticIn(t);
        case AnimEase::ElasticOut:
            return elasticOut(t);
        case AnimEase::ElasticInOut:
            return elasticInOut(t);
        case AnimEase::ExpoIn:
            return ease::exponentialIn(t);
        case AnimEase::ExpoOut:
            return ease::exponentialOut(t);
        case AnimEase::ExpoInOut:
            return ease::exponentialInOut(t);
    }
    // Reached only by a value that matches no case, which then plays as linear. Leaving out a
    // default lets compilers warn when a new ease isn't handled above.
    return t;
}

}  // namespace eng
