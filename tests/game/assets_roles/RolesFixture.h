#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Controls/CSNode.h"
#include "core/Global.h"
#include "engine/base/Log.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"
#include "game/core/GameFixture.h"

namespace roles_test {

// build/<preset>/Resources beside the test program, or "" before the role pictures and pose
// files have been built.
inline std::string builtResourceRoot() {
    std::error_code ignored;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ignored);
    auto root = exe.parent_path().parent_path() / "Resources";
    return std::filesystem::exists(root / "pawtumble" / "roles" / "roles.pv.plist", ignored)
               ? root.string() + "/"
               : std::string();
}

inline const std::vector<int> kAllSkins = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 100, 101, 102};
inline const std::vector<std::string> kPoses = {"idle",     "lost",          "win",   "ready",
                                                "curling",  "race",          "icecream_back",
                                                "baseball", "baseball_back"};

// The numbers n of the animations named "<prefix>_<n>", in the timeline's order.
inline std::vector<int> variantNumbers(const eng::Timeline& timeline,
                                       const std::string& prefix = "idle") {
    std::vector<int> numbers;
    for (const std::string& name : timeline.getAnimationNames()) {
        if (name.rfind(prefix + "_", 0) != 0) continue;
        const std::string digits = name.substr(prefix.size() + 1);
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        numbers.push_back(std::stoi(digits));
    }
    return numbers;
}

}  // namespace roles_test

// The real pose files and role sheet from the build, made into figures the way the game makes
// them (Global::genPlayer_index: the skin's frame folder, cloak and hair attached).
class RolesTest : public GameTest {
protected:
    explicit RolesTest(eng::Size screen = {1536, 2048}) : GameTest(screen) {}

    void SetUp() override {
        GameTest::SetUp();
        const std::string root = roles_test::builtResourceRoot();
        if (root.empty()) GTEST_SKIP() << "the role pictures have not been built";
        eng::FileUtils::instance().setResourceRoot(root);
        eng::FileUtils::instance().setSearchPaths({"pawtumble"});
        const auto key = Global::getTextureKeyParts();
        eng::TextureCache::getInstance().setArchiveKey(key[0], key[1], key[2], key[3]);
        ASSERT_TRUE(
            eng::SpriteFrameCache::getInstance().addSpriteFramesWithFile("roles/roles.pv.plist"));
        eng::MissingAssets::reset();
    }

    void TearDown() override {
        GameTest::TearDown();
        eng::TextureCache::getInstance().clearArchiveKey();
    }

    static CSNode* figure(int skin, const std::string& pose) {
        return Global::GetInstance()->genPlayer_index(skin, pose, "", false);
    }
};
