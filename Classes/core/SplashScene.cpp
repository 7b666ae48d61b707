#include "core/SplashScene.h"

#include "core/AppInfo.h"
#include "core/Global.h"
#include "core/ScreenFactory.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/render/Label.h"
#include "engine/render/ShapeNode.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Layer.h"

namespace {
constexpr const char* kShortcutKey = "SplashScene.shortcut";

eng::Node* pawPrint(const eng::Color4B& color) {
    auto* paw = eng::ShapeNode::create();
    // The big pad has three lobes along its lower edge; four toes fan out above it.
    paw->drawSolidCircle({0, 10}, 150, 64, color);
    paw->drawSolidCircle({-110, -45}, 100, 48, color);
    paw->drawSolidCircle({110, -45}, 100, 48, color);
    paw->drawSolidCircle({0, -70}, 105, 48, color);
    const eng::Vec2 toes[4] = {{-230, 215}, {-88, 330}, {88, 330}, {230, 215}};
    for (eng::Vec2 toe : toes)
        paw->drawSolidCircle(toe, 74, 40, color);
    return paw;
}

// Tall, narrow phones leave less room across.
void fitWidth(eng::Node* node, float width) {
    if (node->getContentSize().width > width) node->setScale(width / node->getContentSize().width);
}

// A paw print and the game's name, centred on the node's origin.
eng::Node* drawnSplash() {
    const float width = eng::Director::getInstance()->getWinSize().width;
    const float height = eng::Director::getInstance()->getWinSize().height;
    eng::Node* art = eng::Node::create();
    eng::Node* shadowPaw = pawPrint({120, 40, 70, 70});
    shadowPaw->setPosition(14, height * 0.1f - 18);
    art->addChild(shadowPaw);
    eng::Node* paw = pawPrint({255, 250, 240, 255});
    paw->setPosition(0, height * 0.1f);
    art->addChild(paw);

    eng::Label* title = Global::genSysLabel(app::kGameName, 190);
    title->enableOutline({92, 36, 64, 255}, 12);
    title->enableShadow({92, 36, 64, 160}, {8, -10});
    title->setPosition(0, -height * 0.16f);
    fitWidth(title, width - 80);
    art->addChild(title);

    eng::Label* tagline = Global::genSysLabel("Two players, one screen", 64);
    tagline->setTextColor({255, 244, 230, 255});
    tagline->enableOutline({92, 36, 64, 255}, 5);
    tagline->setPosition(0, -height * 0.25f);
    fitWidth(tagline, width - 120);
    art->addChild(tagline);
    return art;
}
}  // namespace

SplashScene* SplashScene::create() {
    return eng::createInited(new SplashScene());
}

bool SplashScene::init() {
    if (!Scene::init()) return false;
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    eng::Sprite* picture = eng::Sprite::create(kPicture);
    const float height = picture->getContentSize().height;
    // Without the picture the splash is drawn, so the first thing on screen is never black.
    eng::Node* shown = picture;
    float fill = height > 0 ? win.height / height : 1.0f;
    if (height <= 0) {
        addChild(eng::LayerGradient::create({255, 196, 92, 255}, {236, 98, 132, 255}));
        shown = drawnSplash();
        fill = 1.0f;
    }
    shown->setPosition(win.width / 2, win.height / 2);
    addChild(shown);
    shown->setScale(0);
    shown->runAction(eng::Sequence::create({
        eng::EaseSineOut::create(eng::ScaleTo::create(kGrowSeconds, fill)),
        eng::CallFunc::create([this] { load(); }),
        eng::DelayTime::create(kHoldSeconds),
        eng::CallFunc::create([this] { over(); }),
    }));
    return true;
}

void SplashScene::setShortcut(int gameMacro, int aiLevel) {
    shortcutGame_ = gameMacro;
    shortcutLevel_ = aiLevel;
}

void SplashScene::load() {
    Global::GetInstance()->preLoadRes();
    if (shortcutGame_ >= 0) schedule([this](float) { waitForLoading(); }, 0, kShortcutKey);
}

void SplashScene::over() {
    if (shortcutGame_ >= 0) return;  // the shortcut leaves once loading is done
    eng::Director::getInstance()->replaceScene(screens::make(screens::Screen::Intro));
}

void SplashScene::waitForLoading() {
    Global* global = Global::GetInstance();
    if (!global->loadingDone) return;
    unschedule(kShortcutKey);
    eng::log("launch: straight to %s, %s", Global::chooseGameNameByGameMacro(shortcutGame_).c_str(),
             shortcutLevel_ < 0 ? "two players" : "against the computer");
    global->singleMode = shortcutLevel_ >= 0;
    global->startGame(shortcutGame_, shortcutLevel_, false);
}
