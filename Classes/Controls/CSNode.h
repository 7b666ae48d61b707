#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/Timeline.h"
#include "engine/scene/Node.h"

// One animation file as a single node: place it, play its animations, pause, flip, tint and
// fade it. On top of the plain timeline it adds the "random" mode that keeps switching between
// numbered variants of an animation ("idle-random" plays idle_1, idle_2, ... one after
// another), a callback at the end of an animation, removal at the end, a hit box taken from
// the size marker in the file, and a holder for decorations.
//
// Cat figures also carry four fields that Global fills in.
class CSNode : public eng::Node {
public:
    // A child of the file's root with this tag gives the node its content size.
    static constexpr int kSizeMarkerTag = 520;
    // Variants looked for in random mode: name_1 up to name_10, stopping at the first gap.
    static constexpr int kMaxRandomVariants = 10;

    static CSNode* create(const std::string& fileName, const std::string& animation, bool loop);

    // "name-random" switches to random mode over name_1, name_2, ...; an unknown name plays
    // the whole timeline. Clears the end callback: set it after calling play.
    void play(const std::string& name, bool loop);
    // Called on the frame before the last and on every frame after it while the animation
    // stands at its end; once per loop when looping. An empty callback clears it.
    void setLastFrameCallFunc(std::function<void()> callback);

    void pauseAnim();
    void resumeAnim();
    bool getIsPause() const { return isPaused_; }
    void setSpeedFactor(float factor);
    float getSpeedFactor() const;
    int getCurFrameIndex() const;
    // Shows the final pose of the current animation and stays there.
    void gotoLast();

    // Mirrors through the node's 3D rotation (y: left-right, x: top-bottom).
    void setFlippedX(bool flipped);
    void setFlippedY(bool flipped);
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }

    // Opacity and colour reach the sprites directly under the file's root, no deeper.
    void setOpacity(uint8_t opacity) override;
    void setColor(const eng::Color3B& color) override;
    // A box of this size centred on the node's position; the animation's origin (and the
    // decoration holder with it) stays put.
    void setContentSize(const eng::Size& size) override;
    // Skipped while the figure belongs to a role depot, so it can leave a parent and come
    // back with its timeline and per-frame step intact.
    void cleanup() override;

    eng::Timeline* getTimeline() const { return timeline_.get(); }
    eng::Node* getRootNode() const { return rootNode_; }
    eng::Node* getDecorHolder() const { return decorHolder_; }
    const std::string& getFileName() const { return fileName_; }
    const std::string& getCurAnimName() const { return curAnimName_; }
    const std::string& getNextAnimName() const { return nextAnimName_; }
    // An animation to chain, looping, when the current one ends (random mode picks its own).
    void setNextAnimName(const std::string& name) { nextAnimName_ = name; }
    int getLastFrame() const { return lastFrame_; }
    const std::vector<std::string>& getRandomNames() const { return randomNames_; }

    // Set by callers: the node takes itself off its parent when its animation ends.
    bool removeAtEnd = false;

    // Cat figures (filled by Global): 1 top side, 0 bottom side; the skin's player index; the
    // chosen-role value the figure was made for; whether a role depot holds it.
    int roleSide = 0;
    int playerIndex = 0;
    int roleChoice = 0;
    bool inDepot = false;

protected:
    CSNode();
    bool initWithFile(const std::string& fileName, const std::string& animation, bool loop);

private:
    void onEveryFrame();
    void collectRandomNames(const std::string& baseName);
    const std::string& pickRandomName() const;
    void applySizeMarker();

    eng::RefPtr<eng::Timeline> timeline_;
    eng::Node* rootNode_ = nullptr;     // child
    eng::Node* decorHolder_ = nullptr;  // child
    bool flippedX_ = false;
    bool flippedY_ = false;
    std::string fileName_;
    std::string curAnimName_;
    std::string nextAnimName_;
    int lastFrame_ = -1;
    std::function<void()> lastFrameCallback_;
    bool isPaused_ = false;
    std::vector<std::string> randomNames_;
    // What the per-frame step saw last, to notice a loop that wrapped past its end within
    // one step (a long frame, or a speed factor above 1) and so never stood on its last frame.
    int seenFrame_ = 0;
    bool endSeen_ = false;
};
