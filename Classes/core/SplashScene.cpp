#include "core/SplashScene.h"

#include <future>
#include <optional>
#include <string>

#include "core/AppInfo.h"
#include "core/Global.h"
#include "core/ScreenFactory.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/render/Image.h"
#include "engine/render/Label.h"
#include "engine/render/ShapeNode.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/scene/Layer.h"
#include "engine/store/FileUtils.h"

namespace {
constexpr const char* kShortcutKey = "SplashScene.shortcut";
constexpr const char* kStartKey = "SplashScene.start";

// The picture read ahead of launching: premultiplied pixels, or nothing for a file that is
// not a readable PNG.
struct PictureAhead {
    std::string path;
    std::future<std::optional<eng::Image>> pixels;
};
std::optional<PictureAhead>& pictureAhead() {
    static std::optional<PictureAhead> ahead;
    return ahead;
}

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
    // What the splash shows grows from nothing to fill the window's height, then loading
    // starts, and the intro follows. The first frame shows it at no size, that is nothing, so
    // it goes out without the picture; the growing starts on the second.
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    grower_ = eng::Node::create();
    grower_->setPosition(win.width / 2, win.height / 2);
    grower_->setScale(0);
    addChild(grower_);
    if (!pictureAhead()) showPictureFromFile();
    schedule([this](float) { startGrowing(); }, 0, kStartKey);
    return true;
}

void SplashScene::startGrowing() {
    if (!firstFrameGone_) {
        firstFrameGone_ = true;
        return;
    }
    unschedule(kStartKey);
    // The picture read ahead is taken now, waiting for the worker if it is not done yet (it
    // has had the driver's start and the first frame to decode it).
    if (pictureAhead()) takePictureReadAhead();
    if (grower_->getChildren().empty()) showPictureFromFile();  // another splash took it
    grower_->runAction(eng::Sequence::create({
        eng::EaseSineOut::create(eng::ScaleTo::create(kGrowSeconds, 1.0f)),
        eng::CallFunc::create([this] { load(); }),
        eng::DelayTime::create(kHoldSeconds),
        eng::CallFunc::create([this] { over(); }),
    }));
}

void SplashScene::showPictureFromFile() {
    eng::Sprite* picture = eng::Sprite::create(kPicture);
    // Without the picture the splash is drawn, so the first thing on screen is never black.
    if (picture->getContentSize().height <= 0) {
        showDrawnSplash();
    } else {
        show(picture);
    }
}

void SplashScene::readPictureAhead() {
    const std::string path = eng::FileUtils::instance().fullPathFor(kPicture);
    if (path.empty()) return;  // the splash reports it missing when it looks for it
    pictureAhead() = PictureAhead{path, std::async(std::launch::async, [path] {
                                      std::optional<eng::Image> image = eng::readPng(path);
                                      if (image) image->premultiplyAlpha();
                                      return image;
                                  })};
}

void SplashScene::takePictureReadAhead() {
    std::optional<eng::Image> pixels = pictureAhead()->pixels.get();
    const std::string path = pictureAhead()->path;
    pictureAhead().reset();
    if (!pixels || pixels->isEmpty()) {
        eng::log("splash: %s is not a readable PNG; the splash is drawn instead", path.c_str());
        showDrawnSplash();
        return;
    }
    eng::Texture* texture = eng::Texture::createPremultiplied(std::move(*pixels));
    texture->setPath(path);
    // Once uploaded the pixels go; a new context reads the file again.
    texture->setReloader([path] { return eng::FileUtils::readFile(path); });
    show(eng::Sprite::createWithTexture(texture));
}

void SplashScene::showDrawnSplash() {
    addChild(eng::LayerGradient::create({255, 196, 92, 255}, {236, 98, 132, 255}), -1);
    grower_->addChild(drawnSplash());
}

// A picture fills the window's height once grown.
void SplashScene::show(eng::Sprite* picture) {
    picture->setScale(eng::Director::getInstance()->getWinSize().height /
                      picture->getContentSize().height);
    grower_->addChild(picture);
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
