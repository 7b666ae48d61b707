#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/anim/AnimationData.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Node.h"

namespace eng {

class Sprite;

// The key frames of one loaded animation file, driving the nodes that were built from it.
// It is an action: run it on a node (usually the one holding the loaded tree) and it plays for
// that node's life, pauses with it, and stops when the node is cleaned up. It never finishes
// by itself; a play that does not loop stands on its last frame.
//
// Frames count at 60 per second of engine time, times the speed factor: after play() the
// current frame is the start frame, and each engine step of 1/60 s moves one frame on, so a
// 30-frame animation stands on its end frame after the 30th step. A loop runs start..end-1
// and wraps to start where it would reach end (end and start are meant to show the same pose).
//
// Nested animation files keep their own timelines, each running on its nested node under an
// action tag; getNestedTimeline and findOn find them.
class Timeline : public Action {
public:
    // The loader makes timelines; `nodes` are the nodes built from data.nodes, index for index.
    static Timeline* create(std::shared_ptr<const AnimationData> data,
                            std::vector<RefPtr<Node>> nodes, const std::string& fileName);

    // --- playing ------------------------------------------------------------------------
    // A named animation from its start frame. An unknown name is logged and changes nothing
    // (ask hasAnimation first to fall back to playAll).
    void play(const std::string& animation, bool loop);
    // The whole timeline, from frame 0 to getDuration().
    void playAll(bool loop);
    // Any range of frames (clamped to the timeline).
    void playRange(int startFrame, int endFrame, bool loop);
    // Jumps to a frame of the range being played (outside it: of the whole timeline) and plays
    // on from there, or stands there.
    void gotoFrameAndPlay(int frame, bool loop);
    void gotoFrameAndPause(int frame);
    void pause();
    void resume();  // a finished play stays finished; play again to restart it

    bool isPlaying() const { return playing_; }
    bool isLooping() const { return loop_; }
    // A play that does not loop has arrived at its end frame (and stays there).
    bool hasReachedEnd() const { return reachedEnd_; }

    int getCurrentFrame() const;
    int getStartFrame() const { return start_; }  // of the range being played
    int getEndFrame() const { return end_; }
    int getDuration() const { return static_cast<int>(data_->duration); }  // the last frame

    bool hasAnimation(const std::string& name) const { return data_->findAnimation(name); }
    // -1 when the timeline has no animation of that name.
    int getAnimationStartFrame(const std::string& name) const;
    int getAnimationEndFrame(const std::string& name) const;
    std::vector<std::string> getAnimationNames() const;

    // 1 is normal speed, 0.5 half, 2 double; below 0 counts as 0.
    void setTimeSpeed(float speed);
    float getTimeSpeed() const { return speed_; }

    const std::string& getFileName() const { return fileName_; }

    // --- nested files ----------------------------------------------------------------------
    // The timeline of a nested file with that action tag, searched depth-first through every
    // nested level; null when there is none.
    Timeline* getNestedTimeline(int actionTag) const;
    // The timeline running on `node` under `actionTag` (a nested file's node), or null.
    static Timeline* findOn(const Node* node, int actionTag);
    void addNested(Timeline* nested);

    // --- action ------------------------------------------------------------------------------
    // Another timeline over the same nodes, at the same place.
    Timeline* clone() const override;
    bool isDone() const override { return false; }
    void step(float dt) override;

private:
    struct BoundTrack {
        const AnimTrack* track = nullptr;
        Node* node = nullptr;
        Sprite* sprite = nullptr;                 // for frame tracks
        std::vector<RefPtr<SpriteFrame>> frames;  // one per key of a frame track
        AnimKey before;  // the node's own value, shown before the first key
        RefPtr<SpriteFrame> frameBefore;
    };

    // bind = false leaves the tracks unbound, for a copy that takes them over as they are.
    Timeline(std::shared_ptr<const AnimationData> data, std::vector<RefPtr<Node>> nodes,
             std::string fileName, bool bind = true);
    void bindTracks();
    void setRange(int startFrame, int endFrame);
    void startAt(double frame, bool loop);
    void settle();
    void apply() const;
    void applyTrack(const BoundTrack& bound, double at) const;
    static AnimKey ownValue(const AnimNode& node, AnimProperty property);

    std::shared_ptr<const AnimationData> data_;
    std::vector<RefPtr<Node>> nodes_;
    std::vector<BoundTrack> tracks_;
    std::vector<RefPtr<Timeline>> nested_;
    std::string fileName_;

    double position_ = 0;  // in frames
    int start_ = 0, end_ = 0;
    bool loop_ = false;
    bool playing_ = false;
    bool reachedEnd_ = false;
    float speed_ = 1;
};

}  // namespace eng
