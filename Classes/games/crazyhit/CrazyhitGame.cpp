/*
 * Holds the two sides together and runs the match around their rounds. The constructor wires
 * touches and creates the sides, and init dresses the scene and starts the openings. Each touch
 * that begins becomes a window point and then a dart on the side it falls in. After an explosion
 * the losing side calls startNextRound, which waits and then either ends the match or starts both
 * sides again.
 */
#include "games/crazyhit/CrazyhitGame.h"

#include "core/Global.h"
#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "engine/input/Touch.h"
#include "engine/scene/Layer.h"
#include "games/crazyhit/CrazyhitBot.h"
#include "games/crazyhit/CrazyhitContainer.h"

namespace {

// Under the board, where a wide screen shows past its edges.
constexpr eng::Color4B kWall{255, 214, 120, 255};
// The board (crazyhit_bg.csb, centred on the side) is solid from the player's edge to the
// middle of the screen: the counter, then the wallpaper, nine pieces of 200 side by side.
constexpr float kBoardHalfWidth = 900;
constexpr BaseGame::ZoomIn kZoom{.from = 1.5f, .wait = 0.2f, .seconds = 2.4f};
constexpr const char* kNextRoundKey = "CrazyhitGame.startNextRound";

}  // namespace

const GameRecord& CrazyhitGame::record() {
    static const GameRecord crazyhit{.name = "crazyhit",
                                     .macro = kMacro,
                                     .storeId = kStoreId,
                                     .scene = &scene,
                                     .attachBot = &attachBotAs<CrazyhitGame, CrazyhitBot>,
                                     .controls = &controls};
    return crazyhit;
}

// Enter (Space), Shift and up each tap one's half: the race is in how fast they are pressed.
ControlTable CrazyhitGame::controls(const BaseGame&) {
    const float w = eng::Director::getInstance()->getWinSize().width;
    return tapOnOwnHalf({PlayerButton::Press, PlayerButton::Alt, PlayerButton::Up}, {w / 2, 400});
}

eng::Scene* CrazyhitGame::scene() {
    return sceneOf<CrazyhitGame>();
}

CrazyhitGame* CrazyhitGame::create() {
    return eng::createInited(new CrazyhitGame());
}

CrazyhitGame::CrazyhitGame() {
    listenForTouches({.began = [this](const std::vector<eng::Touch*>& t) { onTouchesBegan(t); }});
    addSides(bottomSide, topSide, this);
}

bool CrazyhitGame::init() {
    if (!BaseGame::init()) return false;
    addMenuPause(kPauseKind);
    setBgColor(kWall, false);
    const eng::Size win = bottomBg->viewSize;
    // The board covers 900 to each side of the middle. In a window 2048 wide that is from 124 to
    // 1924, with the wall colour showing beyond; below a width of 1800 the left edge goes negative
    // and the board fills the width.
    setBgCover({.top = win.height / 2,
                .left = win.width / 2 - kBoardHalfWidth,
                .right = win.width / 2 + kBoardHalfWidth});
    startOpenings();
    zoomIn(kZoom);
    return true;
}

void CrazyhitGame::update(float dt) {
    BaseGame::update(dt);
    startPlayWhenReady();
}

void CrazyhitGame::onTouchesBegan(const std::vector<eng::Touch*>& touches) {
    std::vector<eng::Vec2> points;
    points.reserve(touches.size());
    for (const eng::Touch* touch : touches)
        points.push_back(touch->getLocation());
    handleTaps(points);
}

void CrazyhitGame::handleTaps(const std::vector<eng::Vec2>& windowPoints) {
    // Points are counted one by one, so two fingers landing together on one half push its fish up
    // twice.
    for (const eng::Vec2& at : windowPoints) {
        CrazyhitContainer* side = sideAt<CrazyhitContainer>(at);
        // A side marked isAI ignores every tap on its half, including those a CrazyhitBot sends
        // through the dispatcher.
        if (side->isAI) continue;
        side->dart(at);
    }
}

// Only one bomb goes off in a round, so at 2 to 2 the next round decides the match.
bool CrazyhitGame::isMatchWon() const {
    const Global* global = Global::GetInstance();
    return global->topScore >= kRoundsToWin || global->bottomScore >= kRoundsToWin;
}

void CrazyhitGame::startNextRound() {
    scheduleOnce([this](float dt) { startNextRoundSch(dt); }, kNextRoundDelay, kNextRoundKey);
}

void CrazyhitGame::startNextRoundSch(float) {
    if (isMatchWon()) {
        gameSet(0);
        return;
    }
    flashEffect();
    // Both openings start in the same step because the top side's go moment opens play for the
    // bottom side too.
    bottomSide->startAnim();
    topSide->startAnim();
}

// The flash starts fully white, fades over the first 0.8 s of the new opening and then removes
// itself, so nothing has to keep a pointer to it.
void CrazyhitGame::flashEffect() {
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    eng::LayerColor* flash = eng::LayerColor::create({255, 255, 255, 255}, win.width, win.height);
    addChild(flash, kRoundFlashZOrder);
    flash->runAction(eng::Sequence::create(
        {eng::FadeOut::create(kRoundFlashSeconds), eng::RemoveSelf::create()}));
}
