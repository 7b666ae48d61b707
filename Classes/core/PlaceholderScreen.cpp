#include "core/PlaceholderScreen.h"

#include "core/Global.h"
#include "engine/director/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/Label.h"
#include "engine/scene/Layer.h"

PlaceholderScreen* PlaceholderScreen::create(const std::string& title, const std::string& subtitle,
                                             std::function<void()> onTap) {
    auto* screen = new PlaceholderScreen();
    if (!screen->initWithText(title, subtitle, std::move(onTap))) {
        screen->release();
        return nullptr;
    }
    screen->autorelease();
    return screen;
}

bool PlaceholderScreen::initWithText(const std::string& title, const std::string& subtitle,
                                     std::function<void()> onTap) {
    if (!BaseScene::init()) return false;
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    // Order -1 keeps the gradient behind both labels, which sit at 1.
    addChild(eng::LayerGradient::create({255, 196, 92, 255}, {236, 104, 86, 255}), -1);

    eng::Label* name = Global::genSysLabel(title, 150, {win.width * 0.9f, 0});
    name->setTextColor({255, 255, 255, 255});
    name->enableOutline({120, 52, 40, 255}, 8);
    name->setPosition(win.width / 2, win.height * 0.56f);
    addChild(name, 1, kTitleTag);

    eng::Label* line = Global::genSysLabel(subtitle, 64, {win.width * 0.86f, 0});
    line->setTextColor({255, 246, 230, 255});
    line->setPosition(win.width / 2, win.height * 0.44f);
    addChild(line, 1, kSubtitleTag);

    onTap_ = std::move(onTap);
    // The member is tested, since the parameter has just been moved from. Without an action no
    // listener is added.
    if (onTap_) {
        auto* listener = eng::TouchOneByOneListener::create();
        // Claims the touch wherever it begins, so that its end reaches the handler below, which
        // runs the action on release rather than on press.
        listener->onTouchBegan = [](eng::Touch*) { return true; };
        listener->onTouchEnded = [this](eng::Touch*) {
            // A copy: the action usually replaces this scene.
            std::function<void()> action = onTap_;
            action();
        };
        eng::Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(
            listener, this);
    }
    return true;
}
