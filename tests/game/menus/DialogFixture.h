#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/BuildSettings.h"
#include "engine/menu/MenuItem.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/support/MatchFixture.h"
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
        if (!from) return nullptr;
        if (from->getName() == name) return from;
        for (eng::Node* child : from->getChildren())
            if (eng::Node* found = findNamed(child, name)) return found;
        return nullptr;
    }
    // The middle of a node's box on the screen.
    static eng::Vec2 centreOf(eng::Node* node) {
        const eng::Size size = node->getContentSize();
        return node->convertToWorldSpace({size.width / 2, size.height / 2});
    }
    // The node's box on the screen, however it is turned.
    static eng::Rect screenBox(eng::Node* node) {
        const eng::Size size = node->getContentSize();
        const eng::Vec2 a = node->convertToWorldSpace({0, 0});
        const eng::Vec2 b = node->convertToWorldSpace({size.width, size.height});
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
    }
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
