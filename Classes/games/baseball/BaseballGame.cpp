#include "games/baseball/BaseballGame.h"

#include <algorithm>

#include "core/Global.h"
#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "engine/scene/Layer.h"
#include "games/baseball/BaseballBot.h"
#include "games/baseball/BaseballContainer.h"

namespace {

constexpr eng::Color4B kSky{81, 218, 240, 255};
// The dark band between the halves: black at 200 of 255 over the sky, laid on the sky's colour
// here so that it goes out opaque and the sky under it is not drawn too. What passes under it
// (a ball coming in, the dust) showed through it at less than a quarter.
constexpr eng::Color4B kBand{17, 47, 52, 255};
// The field (baseball_bg.csb, centred on the side) is solid from the player's edge up to the
// top of its fence, and the strip of sky over it (baseball_bg_cloud.csb) from there to the
// middle of the window, in the sky's colour where its clouds do not hide it: the side's own
// colour is never seen.
constexpr float kFieldHalfWidth = 900;
constexpr BaseGame::ZoomIn kZoom{.from = 1.5f, .wait = 0.2f, .seconds = 1.8f};
const SideContainer::ParallaxStrip kClouds{
    .picture = "baseball_bg_cloud", .speed = 100, .spacing = 1536, .y = 660, .count = 3};

}  // namespace

const GameRecord& BaseballGame::record() {
    static const GameRecord baseball{.name = "baseball",
                                     .macro = kMacro,
                                     .storeId = kStoreId,
                                     .scene = &scene,
                                     .attachBot = &attachBotAs<BaseballGame, BaseballBot>,
                                     .controls = &controls};
    return baseball;
}

ControlTable BaseballGame::controls(const BaseGame&) {
    const float middle = eng::Director::getInstance()->getWinSize().width / 2;
    auto lane = [middle](PlayerButton button, int k) {
        return KeyBinding{.button = button,
                          .kind = KeyBinding::Kind::Tap,
                          .at = {middle + BaseballContainer::kLaneSpacing * static_cast<float>(k),
                                 BaseballContainer::kMenuY}};
    };
    return {.bindings = {lane(PlayerButton::Left, -1), lane(PlayerButton::Up, 0),
                         lane(PlayerButton::Press, 0), lane(PlayerButton::Right, 1)}};
}

eng::Scene* BaseballGame::scene() {
    return sceneOf<BaseballGame>();
}

BaseballGame* BaseballGame::create() {
    return eng::createInited(new BaseballGame());
}

// The lane buttons take the touches themselves (each side's menu), so the layer listens for
// none.
BaseballGame::BaseballGame() {
    addSides(bottomSide, topSide, this);
}

bool BaseballGame::init() {
    if (!BaseGame::init()) return false;
    addMenuPause(2);
    // The first server alternates from match to match.
    Global* global = Global::GetInstance();
    global->firstTurnToggle = !global->firstTurnToggle;
    serveToggle = global->firstTurnToggle;
    setBgColor(kSky, false);
    addParallelBg(kClouds);
    const eng::Size window = eng::Director::getInstance()->getWinSize();
    setBgCover({.top = window.height / 2,
                .left = window.width / 2 - kFieldHalfWidth,
                .right = window.width / 2 + kFieldHalfWidth});
    eng::LayerColor* band = eng::LayerColor::create(kBand, window.width, kBandHeight);
    band->setPosition(0, window.height / 2 - kBandHeight / 2);
    addChild(band, kBandZOrder);
    startOpenings();
    zoomIn(kZoom);
    return true;
}

void BaseballGame::update(float dt) {
    BaseGame::update(dt);
    if (startPlayWhenReady()) startRound();
}

float BaseballGame::ballTimeAfterHit(float time) {
    return std::max(time - kBallTimeStep, kShortestBallTime);
}

void BaseballGame::startRound() {
    if (roundState == kOver) return;
    hitCount = 0;
    ballTime = firstRound ? kFirstBallTime : kBallTime;
    firstRound = false;
    const Global* global = Global::GetInstance();
    if (global->topScore > kWinAbove || global->bottomScore > kWinAbove) {
        gameSet(0);
        roundState = kOver;
        return;
    }
    roundState = kPlaying;
    serveToggle = !serveToggle;
    topSide->enterRole(serveToggle);
    bottomSide->enterRole(!serveToggle);
    flashRoundStart();
}

void BaseballGame::flashRoundStart() {
    const eng::Size window = eng::Director::getInstance()->getWinSize();
    eng::LayerColor* flash =
        eng::LayerColor::create({255, 255, 255, 255}, window.width, window.height);
    addChild(flash, kRoundFlashZOrder);
    flash->runAction(eng::Sequence::create(
        {eng::FadeOut::create(kRoundFlashSeconds), eng::RemoveSelf::create()}));
}
