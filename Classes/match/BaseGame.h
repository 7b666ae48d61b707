#pragma once

#include <string>

#include "engine/input/EventDispatcher.h"
#include "engine/scene/Layer.h"

class SideContainer;

// The layer every mini-game's layer derives from (and the main menu and the dialog layer too).
// It holds four per-side containers: backgrounds under the game's own two containers and
// overlays above them. It adds the pause buttons, opens the pause dialog on the back key or
// when the app goes to the background, paints both sides' backgrounds at once, flashes and
// shakes after an explosion, and ends the match with the game-set banner and the draw rule.
//
// A game adds its two content containers between the backgrounds (z -1) and the overlays
// (z 1001), usually at z 100, and counts its points into Global's scores.
class BaseGame : public eng::Layer {
public:
    static constexpr int kBgZOrder = -1;
    static constexpr int kFgZOrder = 1001;
    static constexpr int kPauseDialogTag = 1001;  // on the running scene, also its z-order
    static constexpr int kPauseMenuTag = 1002;    // also its z-order
    static constexpr int kShadeTag = 3001;        // the game-set shades, also their z-order
    static constexpr int kFlashZOrder = 2001;
    static constexpr float kGameSetSeconds = 2;  // banner shown -> replay or end screen
    // Only the in-game sheet has it; screens without that sheet never pause.
    static constexpr const char* kPauseCheckFrame = "ingame_btn_play.png";
    static constexpr const char* kPauseButtonFrame = "ingame_btn_pause.png";

    static BaseGame* create();

    // Does nothing; games override it and call it first.
    void update(float dt) override;
    // The back key pauses. The main menu overrides it.
    virtual void onKeyReleased(int keyCode);
    void didEnterBackground(eng::Ref* object);

    // Opens the pause dialog on the running scene, unless one is open or no game is loaded.
    static void pauseCB();
    // The two pause buttons, one by each player's left hand: kind 0 in the corners, 1 at the
    // middle of the sides, 2 beside the middle. Added once.
    void addMenuPause(int kind);

    // Both sides at once (see SideContainer).
    void setBgColor(const eng::Color4B& color, bool animate);
    void setGradientBgColor(const eng::Color4B& color1, const eng::Color4B& color2, float height);
    void addParallelBg(const std::string& picture, int speed, const eng::Size& size, int count,
                       const eng::Size& jitter, bool front);

    // Ends the match, once: the ads banner now, the shades and the game-set banner after
    // `delay` seconds, then 2 s later the replay (a draw) or the end screen.
    void gameSet(float delay);
    void gameSetBody(float dt);
    void onGameSetOver();
    // A white flash over everything and a short shake of the layer.
    void afterBomb();

    int roundState = 0;  // the game's own phases
    SideContainer* bottomBg = nullptr;
    SideContainer* topBg = nullptr;
    SideContainer* bottomFg = nullptr;
    SideContainer* topFg = nullptr;
    bool isDraw = false;  // the match ended with equal scores

protected:
    BaseGame();
    ~BaseGame() override;

private:
    eng::RefPtr<eng::KeyboardListener> keyboard_;
};
