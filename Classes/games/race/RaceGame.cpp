#include "games/race/RaceGame.h"

#include "core/Global.h"
#include "engine/director/Director.h"
#include "engine/input/Touch.h"
#include "games/race/RaceBot.h"
#include "games/race/RaceContainer.h"
#include "match/HalfTouches.h"
#include "persistence/Utility.h"

namespace {

constexpr eng::Color4B kSky{2, 184, 242, 255};
// The scenery strips (RaceContainer::buildScenery, pieces side by side as they scroll) are
// solid from the player's edge up into the far hills: the road to 530, the country behind it
// from 450 up to 699 where its lowest hill top dips.
constexpr float kScenerySolidTop = 690;
constexpr BaseGame::ZoomIn kZoom{.from = 1.5f, .wait = 0.3f, .seconds = 3};
constexpr const char* kFirstCarSound = "carinview.mp3";

}  // namespace

const GameRecord& RaceGame::record() {
    static const GameRecord race{.name = "race",
                                 .macro = kMacro,
                                 .storeId = kStoreId,
                                 .scene = &scene,
                                 .attachBot = &attachBotAs<RaceGame, RaceBot>,
                                 .controls = &controls};
    return race;
}

// Any button switches lanes, as a tap anywhere on one's half does.
ControlTable RaceGame::controls(const BaseGame&) {
    const float w = eng::Director::getInstance()->getWinSize().width;
    return tapOnOwnHalf(
        {PlayerButton::Press, PlayerButton::Alt, PlayerButton::Up, PlayerButton::Down},
        {w / 2, 400});
}

eng::Scene* RaceGame::scene() {
    return sceneOf<RaceGame>();
}

RaceGame* RaceGame::create() {
    return eng::createInited(new RaceGame());
}

RaceGame::RaceGame() {
    listenForTouches({.began = [this](const std::vector<eng::Touch*>& t) { touchesBegan(t); },
                      .ended = [this](const std::vector<eng::Touch*>& t) { touchesEnded(t); }});
    addSides(bottomSide, topSide, this);
}

bool RaceGame::init() {
    if (!BaseGame::init()) return false;
    addMenuPause(1);
    setBgColor(kSky, false);
    setBgCover({.top = kScenerySolidTop, .left = 0, .right = bottomBg->viewSize.width});
    startOpenings();
    zoomIn(kZoom);
    return true;
}

void RaceGame::update(float dt) {
    BaseGame::update(dt);
    startPlayWhenReady();
    if (roundState != kPlaying) return;
    spawnCar();
    moveCars(dt);
    endIfBothCrashed();
}

float RaceGame::laneAfter(float lastLaneY, int roll) {
    if (roll < kKeepLanePercent) return lastLaneY;
    return lastLaneY == kNearLaneY ? kFarLaneY : kNearLaneY;
}

// One car at a time, once the last one has come within reach of the right edge. The first car
// of an empty road always comes in the near lane and is announced.
void RaceGame::spawnCar() {
    const float width = eng::Director::getInstance()->getWinSize().width;
    const Car last = cars.empty() ? Car{width, kNearLaneY} : cars.back();
    if (last.x >= width + kSpawnAhead) return;
    const int roll = Utility::randomInt(0, 100);
    float lane = kNearLaneY;
    if (cars.empty())
        Utility::playSFX(kFirstCarSound);
    else
        lane = laneAfter(last.y, roll);
    const Car car{last.x + static_cast<float>(Utility::randomInt(kMinCarGap, kMaxCarGap)), lane};
    const int kind = Utility::randomInt(1, kCarKinds);
    cars.push_back(car);
    topSide->addCar({car.x, car.y}, kind);
    bottomSide->addCar({car.x, car.y}, kind);
}

void RaceGame::moveCars(float dt) {
    const float dx = kCarSpeed * dt;
    for (size_t i = 0; i < cars.size(); ++i) {
        cars[i].x -= dx;
        topSide->moveCar(i, dx);
        bottomSide->moveCar(i, dx);
    }
    for (size_t i = 0; i < cars.size();) {
        if (cars[i].x >= kGoneX) {
            ++i;
            continue;
        }
        cars.erase(cars.begin() + static_cast<std::ptrdiff_t>(i));
        topSide->eraseCarAt(i);
        bottomSide->eraseCarAt(i);
    }
}

void RaceGame::endIfBothCrashed() {
    if (!bottomSide->crashed || !(topSide->crashed || topSide->isAI)) return;
    bottomSide->removeChildByTag(RaceContainer::kShadeTag);
    topSide->removeChildByTag(RaceContainer::kShadeTag);
    gameSet(0);
    roundState = kOver;
}

void RaceGame::touchesBegan(const std::vector<eng::Touch*>& touches) {
    if (!bottomSide->isReady) return;
    halfTouches::hold(touches, topTouch, bottomTouch, [this](bool top) {
        RaceContainer* side = top ? topSide : bottomSide;
        if (!side->isAI) side->changeLane();
    });
}

void RaceGame::touchesEnded(const std::vector<eng::Touch*>& touches) {
    if (!bottomSide->isReady) return;
    halfTouches::release(touches, topTouch, bottomTouch);
}
