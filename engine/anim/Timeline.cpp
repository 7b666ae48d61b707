/*
 * Plays keyframe tracks onto scene nodes. Each track is bound once to its node, together with the
 * value to show before the first key. The play calls set a frame range and a position within it,
 * then write the pose at once. After that, each step advances the position, settles it inside the
 * range and applies every track. Position, range and the playing flags are the shared state.
 * Settling has to come before applying, or a pose beyond the end could be shown.
 */
#include "engine/anim/Timeline.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationLoader.h"
#include "engine/base/Log.h"
#include "engine/render/Sprite.h"

namespace eng {

namespace {

// Engine steps are float seconds: 1/60 s times 60 is a hair off one frame either way. Within
// this much of a whole frame counts as that frame.
constexpr double kFrameEpsilon = 1e-3;

// Clamps before the cast, so a blend that runs past its keys stays at the limit: 260 gives 255
// instead of wrapping to 4. Halves round up, so 127.5 gives 128.
uint8_t toByte(float value) {
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 255.0f)));
}

float mix(float a, float b, float t) {
    return a + (b - a) * t;
}

}  // namespace

Timeline* Timeline::create(std::shared_ptr<const AnimationData> data,
                           std::vector<RefPtr<Node>> nodes, const std::string& fileName) {
    // A track names its node by index, and that index is used on both data->nodes and nodes, so
    // the two lists must have the same length.
    if (!data || nodes.size() != data->nodes.size()) return nullptr;
    return autoreleased(new Timeline(std::move(data), std::move(nodes), fileName));
}

Timeline::Timeline(std::shared_ptr<const AnimationData> data, std::vector<RefPtr<Node>> nodes,
                   std::string fileName, bool bind)
    : data_(std::move(data)), nodes_(std::move(nodes)), fileName_(std::move(fileName)) {
    // Until something is played, the range is the whole timeline, so a bare resume() runs it once
    // from frame 0.
    end_ = getDuration();
    if (bind) bindTracks();
}

void Timeline::bindTracks() {
    tracks_.reserve(data_->tracks.size());
    for (const AnimTrack& track : data_->tracks) {
        BoundTrack bound;
        // A plain pointer into data_, which is shared and const, so it stays valid as long as this
        // timeline holds data_. The node pointer below relies on nodes_ in the same way.
        bound.track = &track;
        bound.node = nodes_[track.node].get();
        // Read from the file data and not from the live node, so the value does not depend on what
        // has moved the node since it was built.
        bound.before = ownValue(data_->nodes[track.node], track.property);
        if (track.property == AnimProperty::Frame) {
            // Null when the node is not a sprite; applyTrack then leaves the track without effect.
            bound.sprite = dynamic_cast<Sprite*>(bound.node);
            if (bound.sprite) bound.frameBefore = bound.sprite->getSpriteFrame();
            // Looked up once here, so playing never searches the frame cache.
            for (const AnimKey& key : track.keys)
                bound.frames.emplace_back(AnimationLoader::findFrame(key.text));
        }
        tracks_.push_back(std::move(bound));
    }
}

// Packs a node's value into x, y and z in the layout applyTrack reads back, such as red, green,
// blue for a colour. A new property needs a case in both places.
AnimKey Timeline::ownValue(const AnimNode& node, AnimProperty property) {
    AnimKey key;
    switch (property) {
        case AnimProperty::Position:
            key.x = node.position.x;
            key.y = node.position.y;
            break;
        case AnimProperty::Scale:
            key.x = node.scale.x;
            key.y = node.scale.y;
            break;
        case AnimProperty::Rotation:
            key.x = node.rotation;
            break;
        case AnimProperty::Opacity:
            key.x = node.opacity;
            break;
        case AnimProperty::Color:
            key.x = node.color.r;
            key.y = node.color.g;
            key.z = node.color.b;
            break;
        case AnimProperty::Visible:
            key.x = node.visible ? 1 : 0;
            break;
        case AnimProperty::Frame:
            break;  // the sprite's own frame, kept as frameBefore
    }
    return key;
}

// --- playing ------------------------------------------------------------------------------------

void Timeline::play(const std::string& animation, bool loop) {
    const AnimRange* range = data_->findAnimation(animation);
    if (!range) {
        log("timeline %s has no animation '%s'", fileName_.c_str(), animation.c_str());
        return;
    }
    playRange(static_cast<int>(range->start), static_cast<int>(range->end), loop);
}

void Timeline::playAll(bool loop) {
    playRange(0, getDuration(), loop);
}

void Timeline::playRange(int startFrame, int endFrame, bool loop) {
    setRange(startFrame, endFrame);
    // Starts from start_ and not startFrame, because setRange may have clamped it: -5 to 400 on a
    // 300-frame timeline plays 0 to 300.
    startAt(start_, loop);
}

void Timeline::gotoFrameAndPlay(int frame, bool loop) {
    // A frame outside the range widens the range for good. With 10 to 20 playing on a 100-frame
    // timeline, going to 50 plays on to 100, and a loop then wraps to 0.
    if (frame < start_ || frame > end_) setRange(0, getDuration());
    startAt(std::clamp(frame, start_, end_), loop);
}

void Timeline::gotoFrameAndPause(int frame) {
    if (frame < start_ || frame > end_) setRange(0, getDuration());
    // Skips settle() on purpose of the pose: the end frame of a loop can be shown here, where
    // settling would wrap it to the start. With reachedEnd_ cleared, resume() can carry on from
    // this frame.
    position_ = std::clamp(frame, start_, end_);
    playing_ = false;
    reachedEnd_ = false;
    apply();
}

void Timeline::pause() {
    playing_ = false;
}

void Timeline::resume() {
    if (!reachedEnd_) playing_ = true;
}

void Timeline::setRange(int startFrame, int endFrame) {
    start_ = std::clamp(startFrame, 0, getDuration());
    // Clamping the end against start_ keeps start_ <= end_, which the clamps in the goto methods
    // need. A reversed range collapses to one frame: 30 to 10 becomes 30 to 30.
    end_ = std::clamp(endFrame, start_, getDuration());
}

void Timeline::startAt(double frame, bool loop) {
    position_ = frame;
    loop_ = loop;
    playing_ = true;
    // Cleared before settle(), which may set it again straight away: a single play started on its
    // end frame is finished at once, while a loop started there wraps to its start.
    reachedEnd_ = false;
    settle();
    apply();
}

void Timeline::step(float dt) {
    if (!playing_) return;
    position_ += static_cast<double>(dt) * kAnimFramesPerSecond * speed_;
    settle();
    apply();
}

// Keeps the position inside the range: wraps a loop, parks a single play on its end frame.
void Timeline::settle() {
    // Arrival is judged with the tolerance, so with an end of 30 a position of 29.9995 has arrived
    // and does not need another step.
    if (position_ + kFrameEpsilon < end_) return;
    // A range of one frame has length zero, and fmod by zero gives NaN, so it is parked below
    // instead.
    if (loop_ && end_ > start_) {
        // Keeps the overshoot so that a loop loses no time: in 10 to 20, position 23.5 becomes 10
        // + fmod(13.5, 10) = 13.5.
        position_ = start_ + std::fmod(position_ - start_, static_cast<double>(end_ - start_));
        // Coming in a hair short of the end, 19.9995 passes through fmod unchanged, so it is moved
        // to the start here.
        if (position_ + kFrameEpsilon >= end_) position_ = start_;
        return;
    }
    position_ = end_;
    playing_ = false;
    // A one-frame loop stops here as well, but is not reported as having reached its end.
    reachedEnd_ = !loop_;
}

int Timeline::getCurrentFrame() const {
    // The tolerance makes 11.9995 count as frame 12, while 11.5 is still 11.
    return std::min(static_cast<int>(std::floor(position_ + kFrameEpsilon)), end_);
}

int Timeline::getAnimationStartFrame(const std::string& name) const {
    const AnimRange* range = data_->findAnimation(name);
    return range ? static_cast<int>(range->start) : -1;
}

int Timeline::getAnimationEndFrame(const std::string& name) const {
    const AnimRange* range = data_->findAnimation(name);
    return range ? static_cast<int>(range->end) : -1;
}

std::vector<std::string> Timeline::getAnimationNames() const {
    std::vector<std::string> names;
    for (const AnimRange& range : data_->animations)
        names.push_back(range.name);
    return names;
}

void Timeline::setTimeSpeed(float speed) {
    // NaN fails the comparison and becomes 0 too. At 0 the timeline still counts as playing and
    // keeps writing the same pose.
    speed_ = speed > 0 ? speed : 0;
}

// --- nested files
// ---------------------------------------------------------------------------------

Timeline* Timeline::getNestedTimeline(int actionTag) const {
    // Direct children are all checked before any of them is searched, so a tag at this level wins
    // over the same tag further down.
    for (const RefPtr<Timeline>& nested : nested_)
        if (nested->getTag() == actionTag) return nested.get();
    for (const RefPtr<Timeline>& nested : nested_)
        if (Timeline* deeper = nested->getNestedTimeline(actionTag)) return deeper;
    return nullptr;
}

Timeline* Timeline::findOn(const Node* node, int actionTag) {
    return node ? dynamic_cast<Timeline*>(node->getActionByTag(actionTag)) : nullptr;
}

void Timeline::addNested(Timeline* nested) {
    // Null is dropped here because the search calls through each entry without checking.
    if (nested) nested_.emplace_back(nested);
}

Timeline* Timeline::clone() const {
    // The frames as first looked up: looking them up again could miss them, once the folder
    // override that named a cat's skin has been lifted.
    auto* copy = new Timeline(data_, nodes_, fileName_, false);
    // The pointers inside the tracks stay valid because the copy shares data_ and holds the same
    // nodes. Playing state is copied field by field below, so a new field has to be added there.
    copy->tracks_ = tracks_;
    copy->setTag(getTag());
    copy->position_ = position_;
    copy->start_ = start_;
    copy->end_ = end_;
    copy->loop_ = loop_;
    copy->playing_ = playing_;
    copy->reachedEnd_ = reachedEnd_;
    copy->speed_ = speed_;
    return autoreleased(copy);
}

// --- applying key frames
// ------------------------------------------------------------------------------

void Timeline::apply() const {
    double at = position_;
    // Snaps 11.9995 to 12, so a key on frame 12 takes effect on that step and not one later, in
    // agreement with getCurrentFrame().
    double whole = std::round(at);
    if (std::abs(at - whole) < kFrameEpsilon) at = whole;
    for (const BoundTrack& bound : tracks_)
        applyTrack(bound, at);
}

void Timeline::applyTrack(const BoundTrack& bound, double at) const {
    const std::vector<AnimKey>& keys = bound.track->keys;
    // Finds the first key after the position, which needs keys sorted by frame. A key exactly on
    // the position is therefore the one before `next`, and of several keys on one frame the last
    // wins.
    auto next = std::upper_bound(keys.begin(), keys.end(), at,
                                 [](double f, const AnimKey& key) { return f < key.frame; });
    // Before the first key both ends are the node's own value, so it is held and not blended
    // towards that key. After the last key both ends are that key.
    const AnimKey* a = &bound.before;
    const AnimKey* b = a;
    SpriteFrame* frame = bound.frameBefore.get();
    float t = 0;
    if (next != keys.begin()) {
        auto from = static_cast<size_t>(next - keys.begin()) - 1;
        a = b = &keys[from];
        if (!bound.frames.empty()) frame = bound.frames[from].get();
        if (next != keys.end()) {
            b = &*next;
            // The next key lies strictly after the position, so the divisor is above zero. Between
            // keys at 10 and 20, position 12.5 gives 0.25. The ease comes from the key being
            // approached.
            t = static_cast<float>((at - a->frame) / (static_cast<double>(b->frame) - a->frame));
            t = applyAnimEase(b->ease, t);
        }
    }
    Node* node = bound.node;
    switch (bound.track->property) {
        case AnimProperty::Position:
            node->setPosition(mix(a->x, b->x, t), mix(a->y, b->y, t));
            break;
        case AnimProperty::Scale:
            node->setScale(mix(a->x, b->x, t), mix(a->y, b->y, t));
            break;
        case AnimProperty::Rotation:
            // Blends the plain numbers, not the shorter way round: halfway from 350 to 10 is 180.
            node->setRotation(mix(a->x, b->x, t));
            break;
        case AnimProperty::Opacity:
            node->setOpacity(toByte(mix(a->x, b->x, t)));
            break;
        case AnimProperty::Color:
            node->setColor({toByte(mix(a->x, b->x, t)), toByte(mix(a->y, b->y, t)),
                            toByte(mix(a->z, b->z, t))});
            break;
        case AnimProperty::Visible:
            // Visibility is not blended; it holds the earlier key's value until the next key is
            // reached.
            node->setVisible(a->x != 0);
            break;
        case AnimProperty::Frame:
            // Sets the frame only when it changes, since this runs on every step.
            if (bound.sprite && bound.sprite->getSpriteFrame() != frame)
                bound.sprite->setSpriteFrame(frame);
            break;
    }
}

}  // namespace eng
