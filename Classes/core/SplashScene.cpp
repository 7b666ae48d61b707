#include "core/SplashScene.h"

#include "core/Global.h"
#include "core/ScreenFactory.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/render/Sprite.h"

namespace {
constexpr const char* kShortcutKey = "SplashScene.shortcut";
}

SplashScene* SplashScene::create() {
    return eng::createInited(new SplashScene());
}

bool SplashScene::init() {
    if (!Scene::init()) return false;
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    eng::Sprite* picture = eng::Sprite::create(kPicture);
    picture->setPosition(win.width / 2, win.height / 2);
    addChild(picture);
    picture->setScale(0);
    // Without the picture there is nothing to size by; the timing stays the same.
    const float height = picture->getContentSize().height;
    const float fill = height > 0 ? win.height / height : 1.0f;
    picture->runAction(eng::Sequence::create({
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
