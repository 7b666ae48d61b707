#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Global.h"
#include "core/ScreenFactory.h"
#include "engine/base/Log.h"
#include "engine/render/Image.h"
#include "engine/render/OffscreenCanvas.h"
#include "match/BaseGame.h"
#include "match/SideContainer.h"
#include "support/Harness.h"

// A whole match, headless, over the data files the build made: the game's scene is opened the
// way the menus open it (Global::startGame, then again when the start screen is done), touches
// go to a point of either side's own frame, and the scores are read from Global.
//
//     TEST_F(MyGameMatch, FirstToThreeWins) {
//         startMatch(kMyGameMacro);
//         ASSERT_TRUE(stepUntilReady(false));
//         for (int i = 0; i < 3; ++i) tapSide(false, {768, 600});
//         EXPECT_EQ(bottomScore(), 3);
//     }
//
// Sound goes to SDL's dummy device, so music and effects start without being heard.
// The start, end and main-menu screens are stood in for by plain named scenes (the start
// screen's one loads the game's data as the real one does), so a game's test sees only its
// game; openings of each are counted.
class MatchTest : public test::EngineTest {
protected:
    explicit MatchTest(eng::Size screen = {1536, 2048}) : EngineTest(screen) {}

    void SetUp() override;
    void TearDown() override;

    // --- starting --------------------------------------------------------------------------
    // Puts a scene builder in front of the registry's entry for a macro (games that are not
    // in the registry yet, and test games).
    static void registerGame(int macro, std::function<eng::Scene*()> builder);
    // From the menu to the running game, as a player gets there; the game's layer or null.
    BaseGame* startMatch(int macro, int aiLevel = -1);
    // From the menu to the first frame of play: both sides past their countdown, one frame on
    // and the game's roundState at Game::kPlaying; the game, or null when it does not get there.
    template <class Game>
    Game* startPlaying(int macro, int aiLevel = -1) {
        startMatch(macro, aiLevel);
        Game* game = gameAs<Game>();
        if (!game || !stepUntilBothReady()) return nullptr;
        step();
        return game->roundState == Game::kPlaying ? game : nullptr;
    }
    // The game layer of the running scene (null during a fade or on another screen).
    BaseGame* game() const;
    template <class T>
    T* gameAs() const {
        return dynamic_cast<T*>(game());
    }
    // The game's own content container of a side (not one of BaseGame's four).
    SideContainer* side(bool isTop) const;
    template <class T>
    T* sideAs(bool isTop) const {
        return dynamic_cast<T*>(side(isTop));
    }
    Global& global() const { return *Global::GetInstance(); }

    // --- time ------------------------------------------------------------------------------
    // Steps until that side's countdown has reached its go moment; false after maxSeconds.
    bool stepUntilReady(bool isTop, double maxSeconds = 10);
    bool stepUntilBothReady(double maxSeconds = 10);
    bool stepSecondsUntil(const std::function<bool()>& condition, double maxSeconds);
    // Steps until the end screen has been opened more times than `timesBefore` (its
    // timesOpened count taken before the match); false after maxSeconds.
    bool stepUntilEndScreenAfter(int timesBefore, double maxSeconds);

    // --- touches in a side's own frame (y = 0 at that player's edge) -------------------------
    eng::Vec2 toWindow(bool isTop, eng::Vec2 sidePoint) const;
    void tapSide(bool isTop, eng::Vec2 at, int finger = 1);
    void touchDownSide(bool isTop, eng::Vec2 at, int finger = 1);
    void touchMoveSide(bool isTop, eng::Vec2 to, int finger = 1);
    void touchUpSide(bool isTop, eng::Vec2 at, int finger = 1);
    // Down at `from`, `moves` moves a frame apart along the line, up at `to`.
    void dragSide(bool isTop, eng::Vec2 from, eng::Vec2 to, int moves = 10, int finger = 1);

    // --- what the match shows ----------------------------------------------------------------
    int topScore() const { return global().topScore; }
    int bottomScore() const { return global().bottomScore; }
    void setScores(int top, int bottom);
    eng::Node* pauseDialog() const;
    // Times each stand-in screen was opened: "start screen", "end screen", "main menu".
    int timesOpened(const std::string& screen) const;
    std::string runningSceneName() const;
    // "show" and "hide" of the ads banner, in order.
    const std::vector<std::string>& bannerCalls() const { return *bannerCalls_; }

    // --- pictures --------------------------------------------------------------------------
    // Draws the running scene headless and keeps it as screenshots/<name>.png beside the test
    // program. An empty picture when there is no off-screen GL context (see canDraw).
    eng::Image screenshot(const std::string& name);
    bool canDraw();
    static std::string screenshotDir();
    // How far a picture is from being its own half turn: the share of its pixels (0 to 1) that
    // differ clearly (by more than 32 in a colour channel) from the pixel at the opposite point
    // through the centre. A match whose two sides show the same thing is close to 0.
    static double halfTurnMismatch(const eng::Image& picture);

    // build/<preset>/Resources beside the test program.
    static std::string builtResourceRoot();

private:
    void standIn(screens::Screen screen, const std::string& name, bool loadsGame);

    std::map<std::string, int> opened_;
    std::shared_ptr<std::vector<std::string>> bannerCalls_ =
        std::make_shared<std::vector<std::string>>();
    std::unique_ptr<eng::OffscreenCanvas> canvas_;
    bool triedCanvas_ = false;
    std::optional<std::string> savedAudioDriver_;
};
