/*
 * Builds the end screen and does its bookkeeping at once: the constructor loads the sprite sheet,
 * pushes the finished match, stores a won computer challenge and only then creates the two stages.
 * The sheet has to be loaded for as long as the layer lives, so the destructor is what drops it.
 * The stages, the default focus and the music follow, and the back key goes to endGame from the
 * moment the listener is added.
 */
#include "match/EndLayer.h"

#include "Controls/MenuAdvance.h"
#include "core/Global.h"
#include "engine/director/Director.h"
#include "engine/menu/MenuFocus.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Scene.h"
#include "match/EndContainer.h"
#include "persistence/Utility.h"
#include "persistence/ValueSystem.h"

eng::Scene* EndLayer::scene() {
    eng::Scene* scene = eng::Scene::create();
    scene->addChild(create());
    return scene;
}

EndLayer* EndLayer::create() {
    return eng::createInited(new EndLayer());
}

EndLayer::EndLayer() : viewSize(eng::Director::getInstance()->getWinSize()) {
    keyboard_ = eng::KeyboardListener::create();
    keyboard_->onKeyReleased = [](int keyCode) {
        if (keyCode == eng::KeyCode::kBack) Global::GetInstance()->endGame(true);
    };
    eng::Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(
        keyboard_, this);

    eng::SpriteFrameCache::getInstance().addSpriteFramesWithFile(kSheet);
    Global::GetInstance()->pushCurGamePara();
    recordComputerChallenge();

    topSide = EndContainer::create(true);
    bottomSide = EndContainer::create(false);
    addChild(topSide, kSideZOrder);
    addChild(bottomSide, kSideZOrder);
    // Keys reach both stages' buttons once they have risen; a player's first press lands on
    // their own replay.
    eng::MenuFocus::attachTo(this)->setDefault([this](bool isTop) -> eng::Node* {
        const EndContainer* side = isTop ? topSide : bottomSide;
        return side && side->getButtons() ? side->getButtons()->getChildByName("replay") : nullptr;
    });
    Utility::playBMG(kMusic, false);
}

EndLayer::~EndLayer() {
    Utility::showBanner(false);
    eng::SpriteFrameCache::getInstance().removeSpriteFramesFromFile(kSheet);
}

// Player 1 beat the computer: that level's cup for this game is won, and kept at once.
void EndLayer::recordComputerChallenge() {
    // A negative aiLevel and a tie both end here, so only a strictly higher bottom score earns the
    // cup.
    const Global* global = Global::GetInstance();
    if (global->aiLevel < 0 || global->topScore >= global->bottomScore) return;
    // Each level takes a block of 16 slots after slot 0: level 2 with game 5 gives 1 + 32 + 5 =
    // 38.
    const int slot = 1 + 16 * global->aiLevel + global->curGameMacro;
    ValueSystem* store = ValueSystem::GetInstance();
    // Without the bound of 16 a larger macro would spill into the next level's block.
    if (global->curGameMacro < 0 || global->curGameMacro >= 16 ||
        slot >= ValueSystem::kProgressSize)
        return;
    store->progressData[static_cast<size_t>(slot)] = 1;
    store->write();
}
