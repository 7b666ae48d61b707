#include "game/match/TestGame.h"

#include "core/BaseScene.h"
#include "core/Global.h"
#include "engine/director/Director.h"
#include "engine/render/Label.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/Sprite.h"

namespace {

constexpr eng::Color4B kMeadow{110, 200, 120, 255};
constexpr eng::Color4B kSky{150, 215, 255, 255};

}  // namespace

// --- one side ----------------------------------------------------------------------------------

TestContainer* TestContainer::create(bool isTop) {
    return eng::createInited(new TestContainer(isTop));
}

TestContainer::TestContainer(bool top) : SideContainer(top) {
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

eng::Scene* TestGame::scene() {
    BaseScene* scene = BaseScene::create();
    if (TestGame* layer = create()) scene->addChild(layer);
    return scene;
}

TestGame* TestGame::create() {
    return eng::createInited(new TestGame());
}

TestGame::TestGame() {
    touches_ = eng::TouchAllAtOnceListener::create();
    touches_->onTouchesBegan = [this](const std::vector<eng::Touch*>& t) { onTouchesBegan(t); };
    eng::Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(
        touches_, this);
    bottomSide = TestContainer::create(false);
    topSide = TestContainer::create(true);
    addChild(bottomSide, kContainerZOrder);
    addChild(topSide, kContainerZOrder);
}

bool TestGame::init() {
    if (!BaseGame::init()) return false;
    addMenuPause(0);
    setBgColor(kMeadow, false);
    setGradientBgColor(kSky, kMeadow, 870);
    bottomSide->startAnim();
    topSide->startAnim();
    return true;
}

void TestGame::update(float dt) {
    BaseGame::update(dt);
    if (roundState == kWaiting && (bottomSide->isReady || topSide->isReady)) roundState = kPlaying;
}

void TestGame::onTouchesBegan(const std::vector<eng::Touch*>& touches) {
    const float half = eng::Director::getInstance()->getWinSize().height / 2;
    for (eng::Touch* touch : touches) {
        if (roundState != kPlaying) return;
        const eng::Vec2 at = touch->getLocation();
        score(at.y > half ? topSide : bottomSide, at);
    }
}

void TestGame::score(TestContainer* side, eng::Vec2 windowPoint) {
    Global* global = Global::GetInstance();
    int16_t& points = side->isTop ? global->topScore : global->bottomScore;
    ++points;
    side->showScore(points);
    side->showCoolAt(side->convertToNodeSpace(windowPoint));
    if (points >= kWinScore) {
        roundState = kOver;
        gameSet(1.5f);
    }
}
