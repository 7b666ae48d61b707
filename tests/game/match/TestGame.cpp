/*
 * Runs a two-sided tapping game on the match framework. The constructor hooks up the touch handler
 * and adds both sides; init() then sets the backdrop and starts the openings, and update() tries
 * on every frame to begin play. While roundState is kPlaying, each new touch goes to the half it
 * landed in, which gains a point. A side that reaches kWinScore moves roundState to kOver, and
 * that shuts out further taps.
 */
#include "game/match/TestGame.h"

#include "core/Global.h"
#include "engine/input/Touch.h"
#include "engine/render/Label.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/Sprite.h"

namespace {

constexpr eng::Color4B kMeadow{110, 200, 120, 255};
constexpr eng::Color4B kSky{150, 215, 255, 255};
constexpr float kGradientHeight = 870;

}  // namespace

// --- one side ----------------------------------------------------------------------------------

TestContainer* TestContainer::create(bool isTop, TestGame* game) {
    return eng::createInited(new TestContainer(isTop, game));
}

TestContainer::TestContainer(bool top, TestGame*) : SideContainer(top) {
    const float w = viewSize.width;
    eng::Label* caption = Global::genSysLabel(top ? "PLAYER 2" : "PLAYER 1", 110);
    caption->setPosition(w / 2, 860);
    caption->setColor({40, 60, 90});
    addChild(caption);
    // Points towards this side's own edge of the screen.
    eng::Sprite* arrow = eng::Sprite::createWithSpriteFrameName("ingame_downarrow.png");
    arrow->setPosition(w / 2, 300);
    arrow->setScale(1.5f);
    addChild(arrow);
    scoreLabel_ = Global::genFont_score120("0");
    scoreLabel_->setPosition(w - 190, 80);
    addChild(scoreLabel_, 101);
}

void TestContainer::startAnim() {
    ++startAnimCalls;
    SideContainer::startAnim();
}

void TestContainer::onAnimOver() {
    ++onAnimOverCalls;
    SideContainer::onAnimOver();
}

void TestContainer::onReadyOver() {
    ++onReadyOverCalls;
    SideContainer::onReadyOver();
}

void TestContainer::showScore(int score) {
    scoreLabel_->setString(std::to_string(score));
}

// --- the game layer ----------------------------------------------------------------------------

const GameRecord& TestGame::record() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const GameRecord test{
        .name = "mole", .macro = kMacro, .storeId = kStoreId, .scene = &scene};
    return test;
}

eng::Scene* TestGame::scene() {
    return sceneOf<TestGame>();
}

TestGame* TestGame::create() {
    return eng::createInited(new TestGame());
}

TestGame::TestGame() {
    listenForTouches({.began = [this](const std::vector<eng::Touch*>& t) { onTouchesBegan(t); }});
    addSides(bottomSide, topSide, this);
}

bool TestGame::init() {
    if (!BaseGame::init()) return false;
    addMenuPause(0);
    setBgColor(kMeadow, false);
    setGradientBgColor(kSky, kMeadow, kGradientHeight);
    startOpenings();
    return true;
}

void TestGame::update(float dt) {
    BaseGame::update(dt);
    startPlayWhenReady();
}

void TestGame::onTouchesBegan(const std::vector<eng::Touch*>& touches) {
    for (eng::Touch* touch : touches) {
        // Tested for each touch and not once per event, because score() can end the round midway
        // through the list. With a side on 2 points, two touches in one event give it the third
        // point and the second touch is dropped.
        if (roundState != kPlaying) return;
        const eng::Vec2 at = touch->getLocation();
        score(sideAt<TestContainer>(at), at);
    }
}

void TestGame::score(TestContainer* side, eng::Vec2 windowPoint) {
    const int points = side->changeScore(1);
    side->showScore(points);
    // The tap comes in window coordinates, while the mark is placed in the side's own space.
    side->showCoolAt(side->convertToNodeSpace(windowPoint));
    if (points >= kWinScore) {
        roundState = kOver;
        gameSet(kGameSetDelay);
    }
}
