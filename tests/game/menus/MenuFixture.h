#pragma once

#include <string>
#include <vector>

#include "Controls/CSNode.h"
#include "Controls/MenuAdvance.h"
#include "Controls/MenuItemSpritePro.h"
#include "engine/director/Transition.h"
#include "engine/render/Label.h"
#include "engine/store/Settings.h"
#include "game/support/MatchFixture.h"
#include "game/support/ScreenNodes.h"
#include "match/StartLayer.h"
#include "menus/AITabs.h"
#include "menus/CenterMenu.h"
#include "menus/HelloWorld.h"
#include "menus/IngameLayer.h"
#include "menus/IntroScene.h"
#include "menus/MMContainer.h"
#include "persistence/Utility.h"
#include "persistence/ValueSystem.h"

// The real intro and main menu over the built data files, from a fresh installation (the
// first-run progress: hockey and five other games open, mole locked, one cat per player,
// 300 credits). The start screen, the games and the end screen are the real ones too, so a
// tap on a game really opens its start screen. Buttons are pressed by touches at their place
// on the screen, as a finger would.
class MenuTest : public MatchTest {
protected:
    explicit MenuTest(eng::Size screen = {1536, 2048}, std::string language = "en")
        : MatchTest(screen), language_(std::move(language)) {}

    static constexpr int kHockey = 4;
    static constexpr int kMole = 12;
    static constexpr int kStick = 0;  // a game still to come in this build

    void SetUp() override {
        Utility::setDeviceLanguage(language_);
        MatchTest::SetUp();
        if (HasFatalFailure()) return;
        screens::resetBuilders();
        store().clearData();
        store().read();
    }
    void TearDown() override {
        MatchTest::TearDown();
        Utility::setDeviceLanguage("");
    }

    // The main menu in a mode, built and shown (its stages run over its first 40 frames).
    HelloWorld* openMenu(bool single) {
        // As a player comes back from a match (Global::endGame): no game chosen.
        global().clearCurGamePara();
        global().aiLevel = -1;
        global().singleMode = single;
        eng::Director::getInstance()->replaceScene(HelloWorld::createScene());
        step(50);
        stepSeconds(1.5);  // the role bars slide in, the covers open
        return menu();
    }
    IntroScene* openIntro() {
        eng::Director::getInstance()->replaceScene(IntroScene::scene());
        step(2);
        return intro();
    }
    template <class T>
    static T* layerOfRunning() {
        eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
        if (!scene) return nullptr;
        for (eng::Node* child : scene->getChildren())
            if (auto* layer = dynamic_cast<T*>(child)) return layer;
        return nullptr;
    }
    static HelloWorld* menu() { return layerOfRunning<HelloWorld>(); }
    static IntroScene* intro() { return layerOfRunning<IntroScene>(); }
    static IngameLayer* topDialog() {
        IngameLayer* top = nullptr;
        eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
        if (!scene) return nullptr;
        for (eng::Node* child : scene->getChildren())
            if (auto* dialog = dynamic_cast<IngameLayer*>(child))
                if (!top || dialog->getLocalZOrder() >= top->getLocalZOrder()) top = dialog;
        return top;
    }

    static eng::Node* findNamed(eng::Node* from, const std::string& name) {
        return screen_nodes::findNamed(from, name);
    }
    static eng::Vec2 centreOf(eng::Node* node) { return screen_nodes::centreOf(node); }
    // The node's box on the screen, however it is turned.
    static eng::Rect screenBox(eng::Node* node) { return screen_nodes::screenBox(node); }
    void press(eng::Node* node) {
        ASSERT_NE(node, nullptr);
        tap(centreOf(node));
        step();
    }
    void pressNamed(eng::Node* from, const std::string& name) {
        eng::Node* node = findNamed(from, name);
        ASSERT_NE(node, nullptr) << name;
        press(node);
    }
    // Lets the carousel finish every turn it has queued.
    void settleCarousel() {
        stepSecondsUntil(
            [] {
                CenterMenu* carousel = menu() ? menu()->getCarousel() : nullptr;
                return carousel && carousel->getQueuedTurns() == 0 &&
                       carousel->getCentre()->getNumberOfRunningActions() == 0;
            },
            3);
    }
    static bool onStartScreen() { return layerOfRunning<StartLayer>() != nullptr; }

    static ValueSystem& store() { return *ValueSystem::GetInstance(); }
    static eng::Settings& settings() { return eng::Settings::getInstance(); }

private:
    std::string language_;
};
