#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Controls/MenuAdvance.h"
#include "Controls/MenuItemSpritePro.h"
#include "engine/base/Log.h"
#include "engine/store/FileUtils.h"
#include "support/Harness.h"

namespace controls_test {

// The data files the build made, beside the test program (build/<preset>/Resources).
inline std::string builtResources() {
    std::error_code ignored;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ignored);
    auto dir = exe.parent_path().parent_path() / "Resources" / "pawtumble";
    return std::filesystem::is_directory(dir, ignored) ? dir.string() + "/" : std::string();
}

// A running scene with helpers for buttons that record their activations by name.
class ControlsTest : public test::EngineTest {
protected:
    // The built data files, so that fonts and the click sound are found.
    void SetUp() override {
        EngineTest::SetUp();
        eng::FileUtils::instance().setResourceRoot(builtResources());
    }

    // A picture of the given size (no texture: these tests look at geometry, not pixels).
    static eng::Node* picture(float width, float height) {
        eng::Node* node = eng::Node::create();
        node->setContentSize({width, height});
        return node;
    }
    MenuItemSpritePro* button(const std::string& name, eng::Vec2 at, eng::Size size = {100, 60}) {
        auto* made =
            MenuItemSpritePro::create(picture(size.width, size.height),
                                      [this, name](eng::MenuItem*) { fired.push_back(name); });
        made->setPosition(at);
        made->setName(name);
        return made;
    }
    MenuAdvance* menuWith(std::vector<eng::MenuItem*> items, eng::Node* parent = nullptr) {
        MenuAdvance* menu = MenuAdvance::createWithArray(items);
        (parent ? parent : scene())->addChild(menu);
        return menu;
    }
    int timesFired(const std::string& name) const {
        int n = 0;
        for (const std::string& f : fired)
            n += f == name;
        return n;
    }

    std::vector<std::string> fired;
};

}  // namespace controls_test
