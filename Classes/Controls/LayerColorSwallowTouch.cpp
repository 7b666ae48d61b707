/*
 * Puts a colour rectangle in the scene with one swallowing touch listener tied to it, registered
 * both at initialisation and on every entry into a scene.
 */
#include "Controls/LayerColorSwallowTouch.h"

#include "engine/director/Director.h"

LayerColorSwallowTouch* LayerColorSwallowTouch::create(const eng::Color4B& color, float width,
                                                       float height) {
    auto* layer = new LayerColorSwallowTouch();
    if (layer->initWithColor(color, width, height)) return eng::autoreleased(layer);
    layer->release();
    return nullptr;
}

bool LayerColorSwallowTouch::initWithColor(const eng::Color4B& color, float width, float height) {
    if (!LayerColor::initWithColor(color, width, height)) return false;
    listen();
    return true;
}

// A clean-up drops the listener; a shade that is put back must swallow again.
void LayerColorSwallowTouch::onEnter() {
    LayerColor::onEnter();
    listen();
}

void LayerColorSwallowTouch::listen() {
    // Both initWithColor and onEnter come here, so a listener that is still registered is kept;
    // without this test the first onEnter would add a second one.
    if (listener_ && listener_->isRegistered()) return;
    listener_ = eng::TouchOneByOneListener::create();
    listener_->setSwallowTouches(true);
    // Returning true claims the touch, and swallowing holds back only claimed touches.
    listener_->onTouchBegan = [](eng::Touch*) { return true; };
    eng::Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(
        listener_, this);
}
