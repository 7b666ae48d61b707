/*
 * Freezes the match behind a dialog and undoes that once. The constructor takes the touches and
 * keys, pauses the director and shows the banner; init then builds the shade and one button row in
 * each of two side containers. The play button, the back key and the main-menu button all go
 * through resumeCB, whose removal from the scene leads to onExit and so to letGo.
 */
#include "match/PauseLayer.h"

#include "Controls/MenuAdvance.h"
#include "Controls/MenuItemSpritePro.h"
#include "core/Global.h"
#include "engine/director/Director.h"
#include "engine/render/Sprite.h"
#include "match/SideContainer.h"
#include "persistence/Utility.h"

namespace {

eng::Director& director() {
    return *eng::Director::getInstance();
}

MenuItemSpritePro* button(const char* frame, float scale, const eng::MenuItem::Callback& callback) {
    MenuItemSpritePro* made =
        MenuItemSpritePro::create(eng::Sprite::createWithSpriteFrameName(frame), callback);
    made->setScale(scale);
    made->setBaseScale(scale);
    return made;
}

}  // namespace

PauseLayer* PauseLayer::create() {
    return eng::createInited(new PauseLayer());
}

PauseLayer::PauseLayer() {
    eng::EventDispatcher& input = director().getEventDispatcher();
    touches_ = eng::TouchOneByOneListener::create();
    touches_->setSwallowTouches(true);
    // Claiming the touch is what makes the swallowing apply to it.
    touches_->onTouchBegan = [](eng::Touch*) { return true; };
    input.addEventListenerWithSceneGraphPriority(touches_, this);

    // Kept from the game layer below, which would otherwise take the same back key as a
    // reason to open the dialog again.
    keyboard_.listen(this, nullptr, [this](int keyCode) {
        if (keyCode == eng::KeyCode::kBack) resumeCB();
    });

    director().pause();
    Utility::showBanner(true);
    holding_ = true;
}

PauseLayer::~PauseLayer() {
    letGo();
}

void PauseLayer::onExit() {
    Layer::onExit();
    letGo();
}

// Reached from both onExit and the destructor; holding_ lets only the first call act, so a later
// pause by someone else is not undone when this object dies.
void PauseLayer::letGo() {
    if (!holding_) return;
    holding_ = false;
    // The destructor may run when the director is already gone.
    if (eng::Director::exists()) director().resume();
    Utility::showBanner(false);
}

bool PauseLayer::init() {
    if (!Layer::init()) return false;
    const eng::Size win = director().getWinSize();
    eng::LayerColor* shade =
        eng::LayerColor::create({0, 0, 0, kShadeOpacity}, 3 * win.width, win.height);
    shade->setPosition(0, 0);
    addChild(shade, kShadeZOrder, kShadeZOrder);

    SideContainer* top = SideContainer::create(true);
    SideContainer* bottom = SideContainer::create(false);
    addChild(top, kSidesZOrder);
    addChild(bottom, kSidesZOrder);

    eng::Node* bottomRow = makeButtonRow(false);
    bottomRow->setPosition(win.width / 2, kBottomRowY);
    bottom->addChild(bottomRow, 0, kMenuTag);
    eng::Node* topRow = makeButtonRow(true);
    topRow->setPosition(win.width / 2, kTopRowY);
    top->addChild(topRow, 0, kMenuTag);
    eng::MenuFocus::attachTo(this)->setDefault(
        [this](bool isTop) { return playButtons_[isTop ? 1 : 0]; });
    return true;
}

eng::Node* PauseLayer::makeButtonRow(bool isTop) {
    MenuItemSpritePro* play =
        button("ingame_btn_play.png", kPlayScale, [this](eng::MenuItem*) { resumeCB(); });
    // Kept for the focus default set in init, which looks the button up by side when asked.
    playButtons_[isTop ? 1 : 0] = play;
    MenuAdvance* row =
        MenuAdvance::create({play, button("ingame_btn_mainmenu.png", kMainMenuScale,
                                          [this](eng::MenuItem*) { mainmenuCB(); })});
    row->alignItemsHorizontallyWithPadding(kButtonGap);
    // The alignment has just placed the buttons, so their base positions are taken now; taken
    // earlier, they would record the places from before it.
    for (eng::Node* child : row->getChildren())
        if (auto* item = dynamic_cast<MenuItemSpritePro*>(child))
            item->setBasePos(item->getPosition());
    return row;
}

void PauseLayer::resumeCB() {
    // The director runs again as the dialog leaves the scene.
    removeFromParent();
}

void PauseLayer::mainmenuCB() {
    resumeCB();  // may be the last reference: nothing of this object after it
    // Called after the dialog has left the scene, so the game does not end with the director still
    // held by this pause.
    Global::GetInstance()->endGame(false);
}
