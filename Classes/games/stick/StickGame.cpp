#include "games/stick/StickGame.h"

#include <cmath>

#include "core/Global.h"
#include "engine/director/Director.h"
#include "engine/input/Touch.h"
#include "games/stick/StickBot.h"
#include "games/stick/StickContainer.h"
#include "match/HalfTouches.h"
#include "persistence/Utility.h"

namespace {

constexpr eng::Color4B kSky{8, 162, 243, 255};
constexpr eng::Color4B kHaze{137, 237, 255, 255};
constexpr float kGradientHeight = 500;
// The country behind the railway (stick_bg_landscape4.png, four times its size from the
// side's lower left corner, 1536 x 880) is solid to its top: the sky above its hills is
// painted in, in kSky. The band of it that the bridge's deck hides is not drawn at all, and
// the deck covers that too.
constexpr float kLandscapeSolidTop = 876;
constexpr float kLandscapeWidth = 1536;
constexpr BaseGame::ZoomIn kZoom{.from = 1.5f, .wait = 0.3f, .seconds = 3};

}  // namespace

const GameRecord& StickGame::record() {
    static const GameRecord stick{.name = "stick",
                                  .macro = kMacro,
                                  .storeId = kStoreId,
                                  .scene = &scene,
                                  .attachBot = &attachBotAs<StickGame, StickBot>,
                                  .controls = &controls};
    return stick;
}

// Any button fires, as a tap anywhere on one's half does.
ControlTable StickGame::controls(const BaseGame&) {
    const float w = eng::Director::getInstance()->getWinSize().width;
    return tapOnOwnHalf({PlayerButton::Press, PlayerButton::Alt, PlayerButton::Up}, {w / 2, 400});
}

eng::Scene* StickGame::scene() {
    return sceneOf<StickGame>();
}

StickGame* StickGame::create() {
    return eng::createInited(new StickGame());
}

StickGame::StickGame() {
    listenForTouches({
        .began = [this](const std::vector<eng::Touch*>& t) { touchesBegan(t); },
        .ended = [this](const std::vector<eng::Touch*>& t) { touchesEnded(t); },
    });
    addSides(bottomSide, topSide, this);
}

bool StickGame::init() {
    if (!BaseGame::init()) return false;
    addMenuPause(0);
    setBgColor(kSky, false);
    setGradientBgColor(kSky, kHaze, kGradientHeight);
    setBgCover({.top = kLandscapeSolidTop, .left = 0, .right = kLandscapeWidth});
    startOpenings();
    zoomIn(kZoom);
    return true;
}

void StickGame::update(float dt) {
    BaseGame::update(dt);
    if (startPlayWhenReady()) launcherSpeed = kOpeningSpeed;
    if (roundState != kPlaying) return;
    changeLauncherSpeed(dt);
    meetRockets();
    endIfWon();
}

// Two random speeds, then a rush, each held for one to three seconds.
void StickGame::changeLauncherSpeed(float dt) {
    speedTimer += dt;
    if (speedTimer <= speedInterval) return;
    speedTimer = 0;
    if (speedStep < kRandomChangesBeforeRush) {
        launcherSpeed = Utility::randomInt(kMinSpeed, kMaxSpeed);
        ++speedStep;
    } else {
        speedStep = 0;
        launcherSpeed = kRushSpeed;
    }
    speedInterval = static_cast<float>(Utility::randomInt(kMinIntervalCs, kMaxIntervalCs)) / 100;
}

// Rockets in line that close in on each other cancel out; the computer aims once more for it.
void StickGame::meetRockets() {
    if (topSide->rocketState() != StickContainer::kFlying ||
        bottomSide->rocketState() != StickContainer::kFlying)
        return;
    const eng::Vec2 top = topSide->rocketInWindow();
    const eng::Vec2 bottom = bottomSide->rocketInWindow();
    if (top.y - bottom.y >= kMeetHeight || std::abs(top.x - bottom.x) >= kMeetHalfWidth) return;
    topSide->rocketExplode(false);
    bottomSide->rocketExplode(false);
    topSide->aiPlan.push_back(true);
}

void StickGame::endIfWon() {
    const Global* global = Global::GetInstance();
    if (global->topScore <= kLastScoreBeforeWin && global->bottomScore <= kLastScoreBeforeWin)
        return;
    gameSet(kGameSetDelay);
    roundState = kOver;
}

void StickGame::touchesBegan(const std::vector<eng::Touch*>& touches) {
    if (!bottomSide->isReady) return;
    halfTouches::hold(touches, topTouch, bottomTouch, [this](bool top) {
        StickContainer* side = top ? topSide : bottomSide;
        // After the match is decided a shot would hang in the air: the sides have stopped.
        if (!side->isAI && roundState != kOver) side->tryLaunch();
    });
}

void StickGame::touchesEnded(const std::vector<eng::Touch*>& touches) {
    if (!bottomSide->isReady) return;
    halfTouches::release(touches, topTouch, bottomTouch);
}
