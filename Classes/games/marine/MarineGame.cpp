/*
 * Runs the match around the two sides: it sends the waves of submarines, passes touches on as
 * launches and ends the match on the score. Each frame in play it advances both rows, which start
 * a new wave when the last is done, and then checks for a winner. A wave is kept here as expected
 * places and speeds, apart from the submarines each side shows, so hits on one half don't change
 * when the next wave comes.
 */
#include "games/marine/MarineGame.h"

#include "core/Global.h"
#include "engine/director/Director.h"
#include "engine/input/Touch.h"
#include "games/marine/MarineBot.h"
#include "games/marine/MarineContainer.h"
#include "match/HalfTouches.h"
#include "persistence/Utility.h"

namespace {

constexpr eng::Color4B kSea{66, 200, 255, 255};
constexpr eng::Color4B kShallows{124, 225, 255, 255};
constexpr float kGradientHeight = 870;
// The deep water strip behind the ships (marine_bg_sea2 pieces, each a little wider than its
// 1536 spacing, scrolling from the side's left edge) is solid up to the far crest's top at
// 540: the sky behind the crest's wave is painted into it, in the gradient's colours there.
constexpr float kDeepWaterTop = 540;
constexpr BaseGame::ZoomIn kZoom{.from = 1.5f, .wait = 0.3f, .seconds = 3};

}  // namespace

const GameRecord& MarineGame::record() {
    // Built on the first call and kept, so the reference stays valid for callers.
    static const GameRecord marine{.name = "marine",
                                   .macro = kMacro,
                                   .storeId = kStoreId,
                                   .scene = &scene,
                                   .attachBot = &attachBotAs<MarineGame, MarineBot>,
                                   .controls = &controls};
    return marine;
}

// Any button drops a bomb, as a tap anywhere on one's half does.
ControlTable MarineGame::controls(const BaseGame&) {
    const float w = eng::Director::getInstance()->getWinSize().width;
    return tapOnOwnHalf({PlayerButton::Press, PlayerButton::Alt, PlayerButton::Down}, {w / 2, 400});
}

eng::Scene* MarineGame::scene() {
    return sceneOf<MarineGame>();
}

MarineGame* MarineGame::create() {
    return eng::createInited(new MarineGame());
}

MarineGame::MarineGame() {
    listenForTouches({
        .began = [this](const std::vector<eng::Touch*>& t) { touchesBegan(t); },
        .ended = [this](const std::vector<eng::Touch*>& t) { touchesEnded(t); },
    });
    // Passes this on to the sides, whose constructors read topFg and bottomFg from it, so those
    // layers must exist by now.
    addSides(bottomSide, topSide, this);
}

bool MarineGame::init() {
    if (!BaseGame::init()) return false;
    addMenuPause(0);
    setBgColor(kSea, false);
    setGradientBgColor(kSea, kShallows, kGradientHeight);
    setBgCover({.top = kDeepWaterTop, .left = 0, .right = bottomBg->viewSize.width});
    startOpenings();
    zoomIn(kZoom);
    return true;
}

void MarineGame::update(float dt) {
    BaseGame::update(dt);
    startPlayWhenReady();
    // Stops new waves and the check for a winner both before play and after kOver.
    if (roundState != kPlaying) return;
    checkSubs(true, dt);
    checkSubs(false, dt);
    endIfWon();
}

void MarineGame::checkSubs(bool upperRow, float dt) {
    std::vector<Entry>& wave = upperRow ? upperWave : lowerWave;
    // An empty list means that no wave is running; the clear below makes the next frame start one.
    if (wave.empty()) startWave(upperRow);
    const float w = eng::Director::getInstance()->getWinSize().width;
    bool done = true;
    for (Entry& entry : wave) {
        // Moves by the same speed and dt as the sides use, but takes no notice of submarines
        // already hit.
        entry.first += entry.second * dt;
        // On a width of 1536 a submarine going right holds the wave until 1228.8 and one going
        // left until 460.8. Those still on screen after that sail on under their side's update.
        if (entry.second > 0 ? entry.first < kRightDoneAt * w : entry.first > kLeftDoneAt * w)
            done = false;
    }
    if (done) wave.clear();
}

// One to `maxCount` submarines, all one way at about one speed, spaced out behind each other;
// each side gets its copy of every one.
void MarineGame::startWave(bool upperRow) {
    const Row& row = upperRow ? kUpperRow : kLowerRow;
    std::vector<Entry>& wave = upperRow ? upperWave : lowerWave;
    const float w = eng::Director::getInstance()->getWinSize().width;
    const float phone = Utility::getPhoneXScale();
    const int s =
        static_cast<int>(static_cast<float>(Utility::randomInt(row.minSpeed, row.maxSpeed)) *
                         bottomSide->getHoriScaleFactor());
    const int count = Utility::randomInt(1, row.maxCount);
    const bool right = Utility::randomInt(0, 100) < 50;
    float x = 0;
    for (int i = 0; i < count; ++i) {
        // The sign carries the direction from here on. With both scales at 1 and a base of 600,
        // speeds fall between 580 and 620.
        float speed =
            phone * static_cast<float>(s + Utility::randomInt(-kSpeedJitter, kSpeedJitter));
        if (!right) speed = -speed;
        float base = right ? -kEntryMargin : w + kEntryMargin;
        if (i > 0) {
            const float gap = static_cast<float>(Utility::randomInt(kMinSpacing, kMaxSpacing));
            // Further out than the one before: going right, a first place of -140 and a gap of 600
            // give -740 before the jitter.
            base = right ? x - gap : x + gap;
        }
        x = base + static_cast<float>(Utility::randomInt(-kPlaceJitter, kPlaceJitter));
        wave.emplace_back(x, speed);
        // Drawn once for both halves. Each side reads "self" as its own cat, so the same submarine
        // is one to avoid for both players.
        const char* name = Utility::randomInt(0, 100) < kSelfPercent ? MarineContainer::kSelfName
                                                                     : MarineContainer::kOtherName;
        bottomSide->addSub({x, speed}, name, upperRow);
        topSide->addSub({x, speed}, name, upperRow);
    }
}

void MarineGame::endIfWon() {
    const Global* global = Global::GetInstance();
    // With both at 7 or less play goes on; a score of 8 on either side ends it.
    if (global->topScore <= kLastScoreBeforeWin && global->bottomScore <= kLastScoreBeforeWin)
        return;
    gameOver = true;
    gameSet(kGameSetDelay);
    // Leaving kPlaying keeps update from coming here again, so gameSet is called once.
    roundState = kOver;
}

void MarineGame::touchesBegan(const std::vector<eng::Touch*>& touches) {
    if (!bottomSide->isReady) return;
    halfTouches::hold(touches, topTouch, bottomTouch, [this](bool top) {
        MarineContainer* side = top ? topSide : bottomSide;
        // A touch can't fire for the computer's side, and tryLaunch itself ignores one that comes
        // while no bomb is loaded.
        if (!gameOver && !side->isAI) side->tryLaunch();
    });
}

void MarineGame::touchesEnded(const std::vector<eng::Touch*>& touches) {
    if (!bottomSide->isReady) return;
    // Works on the same topTouch and bottomTouch that touchesBegan gives to hold.
    halfTouches::release(touches, topTouch, bottomTouch);
}
