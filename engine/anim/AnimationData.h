#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Math.h"

namespace eng {

// One animation file as plain data: what the source compiler produces, what the runtime file
// stores and what the loader builds nodes and a timeline from. FORMAT.md describes both forms.

inline constexpr int kAnimFramesPerSecond = 60;
inline constexpr int32_t kAnimNoTag = -1;

enum class AnimNodeKind : uint8_t {
    Plain = 0,   // an empty node: a group, a placeholder found by tag, a size marker
    Sprite = 1,  // a picture by sprite-frame name
    Nested = 2,  // another animation file with its own timeline
};
inline constexpr int kAnimNodeKindCount = 3;

// What a key frame track drives.
enum class AnimProperty : uint8_t {
    Position = 0,
    Scale = 1,
    Rotation = 2,
    Opacity = 3,
    Color = 4,
    Visible = 5,  // jumps at the key
    Frame = 6,    // sprite frame; jumps at the key
};
inline constexpr int kAnimPropertyCount = 7;

// The curve of the stretch that ends at a key frame. `Hold` keeps the previous value until
// the key is reached.
enum class AnimEase : uint8_t {
    Linear,
    Hold,
    SineIn,
    SineOut,
    SineInOut,
    QuadIn,
    QuadOut,
    QuadInOut,
    CubicIn,
    CubicOut,
    CubicInOut,
    BackIn,
    BackOut,
    BackInOut,
    BounceIn,
    BounceOut,
    BounceInOut,
    ElasticIn,
    ElasticOut,
    ElasticInOut,
    ExpoIn,
    ExpoOut,
    ExpoInOut,
};
inline constexpr int kAnimEaseCount = 23;

// What a nested file's own timeline does as soon as it is loaded.
enum class AnimAutoplay : uint8_t {
    None = 0,   // stands at frame 0 until the game plays it
    All = 1,    // the whole timeline
    Named = 2,  // the animation `autoplayName`
};
inline constexpr int kAnimAutoplayCount = 3;

// Node flags (bits of AnimNode::flags).
inline constexpr uint8_t kAnimCascadeOpacity = 1 << 0;
inline constexpr uint8_t kAnimCascadeColor = 1 << 1;
inline constexpr uint8_t kAnimFlipX = 1 << 2;
inline constexpr uint8_t kAnimFlipY = 1 << 3;
inline constexpr uint8_t kAnimAdditive = 1 << 4;
inline constexpr uint8_t kAnimAutoplayLoop = 1 << 5;
inline constexpr uint8_t kAnimKnownFlags = (1 << 6) - 1;

struct AnimNode {
    AnimNodeKind kind = AnimNodeKind::Plain;
    int32_t parent = -1;  // index of an earlier node; -1 only for the root (node 0)
    int32_t tag = kAnimNoTag;
    std::string name;
    std::string resource;  // sprite: frame name; nested: file name
    Vec2 position;
    Vec2 scale{1, 1};
    float rotation = 0;  // degrees, clockwise
    Vec2 anchor;
    Size size;
    uint8_t opacity = 255;
    Color3B color;
    bool visible = true;
    int32_t zOrder = 0;
    uint8_t flags = 0;
    // Nested nodes only.
    int32_t actionTag = kAnimNoTag;  // overrides the nested file's own action tag
    AnimAutoplay autoplay = AnimAutoplay::None;
    std::string autoplayName;
};

struct AnimKey {
    uint32_t frame = 0;
    AnimEase ease = AnimEase::Linear;
    // Position, Scale: x, y. Rotation: degrees in x. Opacity: 0..255 in x. Color: r, g, b in
    // x, y, z (0..255). Visible: 0 or 1 in x. Frame: the name in `text`.
    float x = 0, y = 0, z = 0;
    std::string text;
};

struct AnimTrack {
    uint32_t node = 0;
    AnimProperty property = AnimProperty::Position;
    std::vector<AnimKey> keys;  // frames strictly increasing
};

struct AnimRange {
    std::string name;
    uint32_t start = 0, end = 0;  // frames, start <= end <= duration
};

struct AnimationData {
    int32_t actionTag = kAnimNoTag;  // the tag of this file's timeline when it is nested
    uint32_t duration = 0;           // the last frame of the timeline
    std::vector<AnimNode> nodes;     // nodes[0] is the root; parents come before children
    std::vector<AnimRange> animations;
    std::vector<AnimTrack> tracks;

    const AnimRange* findAnimation(std::string_view name) const;
};

// Source-form names ("sineOut", "position", ...) and back. Unknown names give false.
const char* animEaseName(AnimEase ease);
bool animEaseFromName(std::string_view name, AnimEase& out);
const char* animPropertyName(AnimProperty property);
bool animPropertyFromName(std::string_view name, AnimProperty& out);
// Visible and Frame jump from key to key; the others are interpolated.
bool isSteppedProperty(AnimProperty property);

// The curve: maps 0..1 to the eased progress (0 -> 0, 1 -> 1; some curves overshoot).
float applyAnimEase(AnimEase ease, float t);

}  // namespace eng
