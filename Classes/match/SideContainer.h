#pragma once

#include <string>
#include <vector>

#include "Controls/ScrollRectNode.h"

class CSNode;

// One player's view of the shared screen. Every container works in the same frame: x from 0
// to W, y from 0 to H, with its own player's edge at y = 0. The top side's container is turned
// by 180 degrees about the window centre, so its player, at the far end of the device, sees it
// the right way up: its point (x, y) is drawn at (W - x, H - y).
//
// It also runs the opening every match shares (startAnim -> startDelay -> onAnimOver ->
// startReady -> countdown -> 1 s -> onReadyOver, which sets isReady and starts the music), shows
// the cool / wrong / game-set pop-ups, and owns the side's background colour, gradient and
// scrolling strips. Games derive their per-side class from it.
class SideContainer : public ScrollRectNode {
public:
    // Designs for a 1536-wide screen are scaled by getHoriScaleFactor.
    static constexpr float kDesignWidth = 1536;
    static constexpr int kCountdownTag = 2001;  // also its z-order
    static constexpr int kPopUpZOrder = 1001;
    static constexpr int kGameSetTag = 9999;  // also its z-order
    static constexpr int kBgColorTag = -1001;
    static constexpr int kGradientTag = -1000;
    static constexpr int kStripBackZOrder = 10;
    static constexpr int kStripFrontZOrder = 100;
    static constexpr float kDefaultStartDelay = 2;
    // How far the screen shake after an explosion moves every side (BaseGame::afterBomb),
    // each way.
    static constexpr eng::Vec2 kShakeReach{20, 30};

    static SideContainer* create(bool isTop);
    // The constructor has done all the setting up (and keeps a narrowed clipRect); derived
    // containers build their content in their own constructor or in an init of their own.
    bool init() override { return true; }

    // The opening, in the order the framework calls them. An override calls the base version
    // to keep the chain going, or carries the chain on itself.
    // Waits startDelay (set it before calling the base), then onAnimOver.
    virtual void startAnim();
    // Calls startReady.
    virtual void onAnimOver();
    // The ready-go countdown; onReadyOver comes 1 s after it starts.
    virtual void startReady();
    // The go moment: isReady, and the match music the first time.
    virtual void onReadyOver();

    // Moves the scrolling strips. Overrides call it first.
    void update(float dt) override;

    // Pop-ups at a point of this container; each removes itself (cool after 1.8 s, wrong after
    // 1 s). The game-set banner drops in from below the player's edge and stays.
    CSNode* showCoolAt(const eng::Vec2& point);
    CSNode* showWrongAt(const eng::Vec2& point);
    CSNode* showGameSet(bool isDraw);

    // W / 1536.
    float getHoriScaleFactor() const;

    // This side's points: Global's topScore or bottomScore.
    int getScore() const;
    // Adds to this side's points (or takes away, for a negative delta); they stay between 0
    // and the largest score Global keeps. Returns the new score.
    int changeScore(int delta);

    // One colour layer (made by the first call, with that call's alpha) under this side's half
    // and far beyond it; later calls change only its colour, at once or as a 2 s tint.
    void setBgColor(const eng::Color4B& color, bool animate);
    // Replaces the gradient: color1 at its top edge, color2 at the bottom, window-wide, from
    // y = 0 up to height.
    void setGradientBgColor(const eng::Color4B& color1, const eng::Color4B& color2, float height);
    // Where the side's own opaque pictures lie over the background colour and gradient: from
    // y = `bottom` (the player's edge unless said) up to `top`, from x = `left` to x = `right`,
    // in this side's frame. Those two are then drawn only where they still show: the colour
    // above, beside and below the cover (what lies off the window costs nothing until a screen
    // shake brings it into view), the gradient from `top` up with the same colour at every
    // height, when the cover spans the window from its edge. Holds for colours and gradients
    // set later too.
    struct BgCover {
        float top = 0;
        float left = 0;
        float right = 0;
        float bottom = 0;
    };
    void setBgCover(const BgCover& cover);

    // A scrolling strip of `count` pieces of `picture` (its ".csb" animation when there is one,
    // else the frame picture + ".png"). size: width = spacing between pieces, height = the
    // strip's y. speed in points per second, positive moving left; jitter: the most each piece
    // may be moved off its place in x and y. The holder keeps these in its tag (speed), name
    // and user value (a speed percentage, 100 at first; games lower it to slow or stop a
    // strip). Returns the holder.
    eng::Node* addParallelBg(const std::string& picture, int speed, const eng::Size& size,
                             int count, const eng::Size& jitter, bool front);
    // The same strip with its settings named:
    //     addParallelBg({.picture = "hockey_bg_obs", .speed = -90, .spacing = 1536, .count = 3});
    struct ParallaxStrip {
        std::string picture;
        int speed = 0;  // points per second, positive moving left
        float spacing = 0;
        float y = 0;
        int count = 1;
        eng::Size jitter{};
        bool front = false;
    };
    eng::Node* addParallelBg(const ParallaxStrip& strip);
    // Where the strip's next piece goes: one spacing past its last piece, jittered.
    eng::Vec2 getNextPosInParallel(eng::Node* holder) const;

    // "bgm/game.mp3" for two players, "bgm/ai<level + 1>.mp3" against the computer.
    static std::string getMatchMusicName(int aiLevel);

    // --- state games read and set ----------------------------------------------------------
    const bool isTop;                       // false: the bottom side (player 1); true: the top side
    const eng::Size viewSize;               // the window, W x H
    const bool isAI;                        // the top side of a match against the computer
    bool spareFlag = false;                 // free for the game's own use
    float startDelay = kDefaultStartDelay;  // seconds from startAnim to onAnimOver
    bool isReady = false;                   // the countdown has reached its go moment
    std::vector<eng::RefPtr<eng::Node>> parallaxLayers;  // the strip holders, oldest first

protected:
    explicit SideContainer(bool isTop);

private:
    struct StripLayout {
        float spacing = 0, y = 0, jitterX = 0, jitterY = 0;
    };
    static StripLayout readStripLayout(const eng::Node* holder);
    void moveStrip(eng::Node* holder, float dt) const;
    CSNode* addPopUp(const std::string& file, bool loop, const eng::Vec2& at, int zOrder, int tag);
    // The height up to which the cover hides the background, and whether it does so across
    // the whole window.
    float bgHiddenTop() const;
    bool bgCoverSpansWindow() const;
    void cutBgColor();
    void cutGradient();

    bool musicStarted_ = false;
    BgCover bgCover_;
    // The gradient as set, before any cut: its colours at the top and bottom edge and height.
    eng::Color4B gradientTop_, gradientBottom_;
    float gradientHeight_ = 0;
};
