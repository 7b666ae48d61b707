#include "games/mole/MoleGame.h"

#include "core/Global.h"
#include "engine/input/Touch.h"
#include "games/mole/MoleBot.h"
#include "games/mole/MoleContainer.h"
#include "persistence/Utility.h"

namespace {

constexpr eng::Color4B kSea{66, 200, 255, 255};
constexpr eng::Color4B kShallows{124, 225, 255, 255};
constexpr float kGradientHeight = 870;
// The island (mole_bg.csb, centred on the side) is solid from the player's edge up to where
// its shore's curve is lowest at its ends (y = 710), less a little for the smoothed edge: the
// sea under it never shows.
constexpr float kIslandSolidTop = 700;
constexpr float kIslandHalfWidth = 768;
constexpr BaseGame::ZoomIn kZoom{.from = 1.5f, .wait = 0.3f, .seconds = 3};

// Per frame a shut hole opens with 10 chances in 1001, for 0.42 to 2.40 s, and shows the
// opponent's cat with 70 chances in 101.
bool rollOpens() {
    return Utility::randomInt(0, 1000) <= 9;
}
float rollOpenSeconds() {
    return static_cast<float>(Utility::randomInt(42, 240)) / 100;
}
bool rollShowsOpponent() {
    return Utility::randomInt(0, 100) <= 69;
}

}  // namespace

const GameRecord& MoleGame::record() {
    static const GameRecord mole{.name = "mole",
                                 .macro = kMacro,
                                 .storeId = kStoreId,
                                 .scene = &scene,
                                 .attachBot = &attachBotAs<MoleGame, MoleBot>,
                                 .controls = &controls};
    return mole;
}

ControlTable MoleGame::controls(const BaseGame& game) {
    ControlTable table;
    // Both sides are laid out alike in their own frames: the bottom side's window points are
    // its frame's points. Without the game (the start screen explaining the keys) the table
    // has its buttons but no holes yet.
    const auto* mole = dynamic_cast<const MoleGame*>(&game);
    if (mole && mole->bottomSide)
        for (int hole = 0; hole < kHoleCount; ++hole)
            table.pickPoints.push_back(mole->bottomSide->getCatCentreWhenUp(hole));
    for (PlayerButton button : {PlayerButton::Left, PlayerButton::Right, PlayerButton::Up,
                                PlayerButton::Down, PlayerButton::Press, PlayerButton::Alt})
        table.bindings.push_back({.button = button, .kind = KeyBinding::Kind::Pick});
    return table;
}

eng::Scene* MoleGame::scene() {
    return sceneOf<MoleGame>();
}

MoleGame* MoleGame::create() {
    return eng::createInited(new MoleGame());
}

MoleGame::MoleGame() {
    listenForTouches({.began = [this](const std::vector<eng::Touch*>& touches) {
        std::vector<eng::Vec2> points;
        points.reserve(touches.size());
        for (const eng::Touch* touch : touches)
            points.push_back(touch->getLocation());
        handleTouches(points);
    }});
    addSides(bottomSide, topSide, this);
}

bool MoleGame::init() {
    if (!BaseGame::init()) return false;
    holes.fill({});
    addMenuPause(0);
    setBgColor(kSea, false);
    setGradientBgColor(kSea, kShallows, kGradientHeight);
    const float middle = bottomBg->viewSize.width / 2;
    setBgCover({.top = kIslandSolidTop,
                .left = middle - kIslandHalfWidth,
                .right = middle + kIslandHalfWidth});
    startOpenings();
    zoomIn(kZoom);
    return true;
}

void MoleGame::update(float dt) {
    BaseGame::update(dt);
    startPlayWhenReady();
    if (roundState != kPlaying) return;
    openOrTickHoles(dt);
    endIfWon();
}

void MoleGame::openOrTickHoles(float dt) {
    for (HoleState& hole : holes) {
        if (hole.isOpen()) {
            hole.timeLeft -= dt;
        } else if (rollOpens()) {
            hole.timeLeft = rollOpenSeconds();
            hole.showsOpponent = rollShowsOpponent();
        }
    }
}

// The first score to reach the goal ends it; equal scores only if both got there this frame.
void MoleGame::endIfWon() {
    const Global* global = Global::GetInstance();
    if (global->topScore < kWinScore && global->bottomScore < kWinScore) return;
    for (HoleState& hole : holes)
        hole.timeLeft = 0;
    gameSet(kGameSetDelay);
    roundState = kOver;
}

void MoleGame::handleTouches(const std::vector<eng::Vec2>& windowPoints) {
    if (roundState != kPlaying || !bottomSide->isReady) return;
    for (const eng::Vec2& at : windowPoints)
        sideAt<MoleContainer>(at)->handleTouch(at);
}
