#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/BuildSettings.h"
#include "engine/menu/MenuItem.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/support/MatchFixture.h"
#include "game/support/ScreenNodes.h"
#include "menus/IngameLayer.h"
#include "persistence/Utility.h"
#include "persistence/ValueSystem.h"
#include "services/NetworkTime.h"
#include "support/TestHttpServer.h"

// The dialog layer over a plain running scene with the built data files, as the menus will
// open it: the main menu's sheet is loaded (the unlock pictures are in it), the network clock
// asks a server of the test's own on 127.0.0.1, and buttons are pressed by touches at their
// place on the screen.
class DialogTest : public MatchTest {
protected:
    explicit DialogTest(eng::Size screen = {1536, 2048}, std::string language = "en")
        : MatchTest(screen), language_(std::move(language)) {}

    void SetUp() override {
        Utility::setDeviceLanguage(language_);
        MatchTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(server.isUp());
        services::NetworkTime::setServerUrl(server.url());
        services::NetworkTime::setTimeout(std::chrono::milliseconds(3000));
        eng::SpriteFrameCache::getInstance().addSpriteFramesWithFile("mainmenu/sprite.pv.plist");
    }
    void TearDown() override {
        MatchTest::TearDown();
        services::NetworkTime::setServerUrl(build::kTimeUrl);
        services::NetworkTime::setTimeout(services::NetworkTime::kTimeout);
        Utility::setDeviceLanguage("");
    }

    // Opens a window and lets it build and grow in.
    IngameLayer* open(int kind, int value = 0, bool side = false, const std::string& title = "",
                      const std::string& text = "") {
        global().showInGameLayer(kind, value, side, title, text);
        stepSeconds(0.3);
        return topDialog();
    }
    std::vector<IngameLayer*> dialogs() const {
        std::vector<IngameLayer*> found;
        if (eng::Scene* running = eng::Director::getInstance()->getRunningScene())
            for (eng::Node* child : running->getChildren())
                if (auto* dialog = dynamic_cast<IngameLayer*>(child)) found.push_back(dialog);
        return found;
    }
    IngameLayer* topDialog() const {
        IngameLayer* top = nullptr;
        for (IngameLayer* dialog : dialogs())
            if (!top || dialog->getLocalZOrder() >= top->getLocalZOrder()) top = dialog;
        return top;
    }
    // A node by name anywhere under `from`.
    static eng::Node* findNamed(eng::Node* from, const std::string& name) {
        return screen_nodes::findNamed(from, name);
    }
    // The middle of a node's box on the screen.
    static eng::Vec2 centreOf(eng::Node* node) { return screen_nodes::centreOf(node); }
    // The node's box on the screen, however it is turned.
    static eng::Rect screenBox(eng::Node* node) { return screen_nodes::screenBox(node); }
    void press(eng::Node* button) {
        ASSERT_NE(button, nullptr);
        tap(centreOf(button));
        step();
    }
    void pressNamed(IngameLayer* dialog, const std::string& name) {
        eng::Node* button = findNamed(dialog, name);
        ASSERT_NE(button, nullptr) << name;
        press(button);
    }

    static ValueSystem& store() { return *ValueSystem::GetInstance(); }
    static int credits() { return store().getSecureData(ValueSystem::kCredits); }
    static void setCredits(int value) { store().setSecureData(ValueSystem::kCredits, value); }
    // What the progress file on disk says, read back through the store.
    static void rereadStore() {
        store().clearData();
        store().rollOverTime.clear();
        store().read();
    }

    test::TestHttpServer server;

private:
    std::string language_;
};
