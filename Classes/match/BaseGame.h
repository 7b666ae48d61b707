#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/BaseScene.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Layer.h"

#include "match/SideContainer.h"

namespace eng {
class Touch;
}  // namespace eng

// The layer every mini-game's layer derives from (and the main menu and the dialog layer too).
// It holds four per-side containers: backgrounds under the game's own two containers and
// overlays above them. It adds the pause buttons, opens the pause dialog on the back key or
// when the app goes to the background, paints both sides' backgrounds at once, flashes and
// shakes after an explosion, and ends the match with the game-set banner and the draw rule.
//
// A game adds its two content containers between the backgrounds (z -1) and the overlays
// (z 1001), at z 100 (addSides), and counts its points into Global's scores through them
// (SideContainer::changeScore). The steps every match shares are here under their own names:
// sceneOf, addSides, listenForTouches and sideAt, startOpenings, zoomIn and
// startPlayWhenReady. The smallest game that uses them all is the test game of the match
// tests (tests/game/match/TestGame.h); start a new game from it.
class BaseGame : public eng::Layer {
public:
    static constexpr int kBgZOrder = -1;
    static constexpr int kFgZOrder = 1001;
    static constexpr int kPauseDialogTag = 1001;  // on the running scene, also its z-order
    static constexpr int kPauseMenuTag = 1002;    // also its z-order
    static constexpr int kShadeTag = 3001;        // the game-set shades, also their z-order
    static constexpr int kFlashZOrder = 2001;
    static constexpr float kGameSetSeconds = 2;   // banner shown -> replay or end screen
    static constexpr int kContainerZOrder = 100;  // the game's two content containers
    // roundState as every match opens: waiting for a countdown, then playing. Games number
    // their further phases from 2.
    static constexpr int kWaiting = 0, kPlaying = 1;
    // Only the in-game sheet has it; screens without that sheet never pause.
    static constexpr const char* kPauseCheckFrame = "ingame_btn_play.png";
    static constexpr const char* kPauseButtonFrame = "ingame_btn_pause.png";

    static BaseGame* create();

    // A scene that holds a new layer of the game:
    //     eng::Scene* MoleGame::scene() { return sceneOf<MoleGame>(); }
    template <class Game>
    static eng::Scene* sceneOf(bool withPhysics = false) {
        BaseScene* scene = withPhysics ? BaseScene::createWithPhysics() : BaseScene::create();
        if (Game* layer = Game::create()) scene->addChild(layer);
        return scene;
    }

    // How the layer zooms in as the match opens: from `from`, after `wait` seconds, back to 1
    // over `seconds` with a sine ease-out.
    struct ZoomIn {
        float from = 1;
        float wait = 0;
        float seconds = 0;
    };
    // What a game listens for; a cancelled touch goes to `cancelled`, or to `ended` when the
    // game has no handler of its own for it. Empty handlers are skipped.
    using TouchesHandler = std::function<void(const std::vector<eng::Touch*>&)>;
    struct TouchHandlers {
        TouchesHandler began{}, moved{}, ended{}, cancelled{};
    };

    // Above H / 2, a window point belongs to the top side.
    static bool isTopHalf(const eng::Vec2& windowPoint);
    // The pause dialog or another dialog is over the match.
    static bool isUnderDialog();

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
    void addParallelBg(const SideContainer::ParallaxStrip& strip);
    void setBgCover(const SideContainer::BgCover& cover);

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

    // Makes the game's two content containers with Container::create(isTop, args...), the top
    // side first, adds them at kContainerZOrder and keeps them for the shared steps.
    template <class Container, class... Args>
    void addSides(Container*& bottom, Container*& top, Args... args) {
        top = Container::create(true, args...);
        bottom = Container::create(false, args...);
        addChild(top, kContainerZOrder);
        addChild(bottom, kContainerZOrder);
        topSide_ = top;
        bottomSide_ = bottom;
    }
    // The game's own container of the half a window point falls in.
    template <class Container>
    Container* sideAt(const eng::Vec2& windowPoint) const {
        return static_cast<Container*>(isTopHalf(windowPoint) ? topSide_ : bottomSide_);
    }
    // One listener for all touches at once, in the scene graph's order of this layer. While a
    // dialog is over the match no finger reaches the game: touches that begin under it are
    // never handed on, and a finger the game already follows brings no moves until play goes
    // on (it may still be lifted, so that nothing stays held).
    void listenForTouches(TouchHandlers handlers);
    // startAnim on the bottom side, then the top side.
    void startOpenings();
    void zoomIn(const ZoomIn& zoom);
    // While roundState is kWaiting: kPlaying once either side's countdown has run. True on the
    // frame it changes.
    bool startPlayWhenReady();

private:
    eng::RefPtr<eng::KeyboardListener> keyboard_;
    eng::RefPtr<eng::TouchAllAtOnceListener> touches_;
    std::vector<int> touchesBegunUnderDialog_;
    SideContainer* bottomSide_ = nullptr;  // the game's content containers, once added
    SideContainer* topSide_ = nullptr;
};
