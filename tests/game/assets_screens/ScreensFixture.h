#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Controls/CSNode.h"
#include "core/Global.h"
#include "engine/anim/AnimationLoader.h"
#include "engine/base/Log.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"
#include "game/core/GameFixture.h"
#include "persistence/Utility.h"

namespace screens_test {

// build/<preset>/Resources beside the test program, or "" before the screens' data is built.
inline std::string builtResourceRoot() {
    std::error_code ignored;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ignored);
    auto root = exe.parent_path().parent_path() / "Resources";
    const bool built =
        std::filesystem::exists(root / "pawtumble" / "tuto" / "sprite.pv.plist", ignored) &&
        std::filesystem::exists(root / "pawtumble" / "end" / "sprite.pv.plist", ignored);
    return built ? root.string() + "/" : std::string();
}

// The sheets that are loaded while the start and end screens show: the role skins always,
// the in-game set from the match (the end screen's buttons are drawn from it), the screens'
// own sheets.
inline const std::vector<std::string> kSheets = {"roles/roles.pv.plist", "ingame/sprite.pv.plist",
                                                 "tuto/sprite.pv.plist", "end/sprite.pv.plist"};

}  // namespace screens_test

// The built start- and end-screen files, with every sheet they draw from loaded the way the
// game loads them (sealed pictures, so the archive key first).
class ScreensTest : public GameTest {
protected:
    explicit ScreensTest(eng::Size screen = {1536, 2048}) : GameTest(screen) {}

    void SetUp() override {
        GameTest::SetUp();
        const std::string root = screens_test::builtResourceRoot();
        if (root.empty()) GTEST_SKIP() << "the screens' data files have not been built";
        eng::FileUtils::instance().setResourceRoot(root);
        eng::FileUtils::instance().setSearchPaths({"pawtumble"});
        const auto key = Global::getTextureKeyParts();
        eng::TextureCache::getInstance().setArchiveKey(key[0], key[1], key[2], key[3]);
        for (const std::string& sheet : screens_test::kSheets)
            ASSERT_TRUE(eng::SpriteFrameCache::getInstance().addSpriteFramesWithFile(sheet))
                << sheet;
        eng::MissingAssets::reset();
    }

    void TearDown() override {
        GameTest::TearDown();
        eng::TextureCache::getInstance().clearArchiveKey();
        Utility::setDeviceLanguage("");
    }

    // An animation file made as the screens make it; a role folder is set first, as it is
    // whenever the screens have made a cat, so frame names must come through the rewrite.
    static CSNode* make(const std::string& file, const std::string& animation = "",
                        bool loop = false) {
        eng::AnimationLoader::setFrameFolderOverride("3p");
        return CSNode::create(file, animation, loop);
    }

    static void useLanguage(const std::string& code) {
        Utility::setDeviceLanguage(code);
        Global::GetInstance()->loadStrings();
    }
};
