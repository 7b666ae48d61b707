#include "games/butterfly/ButterflyGame.h"

#include "core/Global.h"
#include "games/butterfly/ButterflyBot.h"
#include "games/butterfly/ButterflyContainer.h"
#include "persistence/Utility.h"

namespace {

constexpr BaseGame::ZoomIn kZoom{.from = 1.5f, .wait = 0.2f, .seconds = 1.8f};

}  // namespace

const GameRecord& ButterflyGame::record() {
    static const GameRecord butterfly{.name = "butterfly",
                                      .macro = kMacro,
                                      .storeId = kStoreId,
                                      .scene = &scene,
                                      .attachBot = &attachBotAs<ButterflyGame, ButterflyBot>};
    return butterfly;
}

eng::Scene* ButterflyGame::scene() {
    return sceneOf<ButterflyGame>();
}

ButterflyGame* ButterflyGame::create() {
    return eng::createInited(new ButterflyGame());
}

// The panels are menus of their own: the layer listens for no touches.
ButterflyGame::ButterflyGame() {
    addSides(bottomSide, topSide, this);
}

bool ButterflyGame::init() {
    if (!BaseGame::init()) return false;
    addMenuPause(0);
    setBgColor(kSky, false);
    startOpenings();
    zoomIn(kZoom);
    return true;
}

void ButterflyGame::update(float dt) {
    BaseGame::update(dt);
    if (startPlayWhenReady()) startRound();
}

ButterflyGame::Share ButterflyGame::shareOut(int total, bool heads) {
    const int half = total / 2;
    return heads ? Share{half, total - half} : Share{total - half, half};
}

void ButterflyGame::startRound() {
    if (roundState == kOver) return;
    const Global* global = Global::GetInstance();
    if (global->topScore > kLastScoreBeforeWin || global->bottomScore > kLastScoreBeforeWin) {
        roundState = kOver;
        gameSet(0);
        return;
    }
    butterflyTotal = Utility::randomInt(kFewestButterflies, kMostButterflies);
    const bool heads = Utility::randomInt(0, 100) < kHeadsPercent;
    const Share share = shareOut(butterflyTotal, heads);
    ++roundsStarted;
    bottomSide->enterButterflys(share.bottom);
    topSide->enterButterflys(share.top);
}

void ButterflyGame::buttersGotoBottle(const eng::Vec2& windowPoint) {
    topSide->buttersGotoBottle(windowPoint);
    bottomSide->buttersGotoBottle(windowPoint);
}
