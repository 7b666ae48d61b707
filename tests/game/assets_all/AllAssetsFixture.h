#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Global.h"
#include "engine/anim/AnimationLoader.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"
#include "persistence/Utility.h"
#include "support/Harness.h"

namespace assets_all_test {

// build/<preset>/Resources beside the test program, or "" before the data files are built.
inline std::string builtResourceRoot() {
    std::error_code ignored;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ignored);
    const auto root = exe.parent_path().parent_path() / "Resources";
    return std::filesystem::is_directory(root / "pawtumble", ignored) ? root.string() + "/"
                                                                      : std::string();
}

// The game's data files as a clean build makes them, looked up the way the game looks them up
// (search path "pawtumble", the sheet key handed over as the game hands it). Global and the
// caches start and end fresh.
class AllAssets : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        const std::string root = builtResourceRoot();
        if (root.empty())
            GTEST_SKIP()
                << "the data files are not built: cmake --build build/default --target assets";
        forgetEverything();
        eng::FileUtils& files = eng::FileUtils::instance();
        files.setResourceRoot(root);
        files.setSearchPaths({Global::kDataFolder});
    }
    void TearDown() override {
        forgetEverything();
        Utility::setDeviceLanguage("");
        EngineTest::TearDown();
    }

    // The sheet pictures are sealed under this key.
    static void handOverSheetKey() {
        const std::array<uint32_t, 4> key = Global::getTextureKeyParts();
        eng::TextureCache::getInstance().setArchiveKey(key[0], key[1], key[2], key[3]);
    }
    static bool loadSheet(const std::string& sheet) {
        handOverSheetKey();
        return eng::SpriteFrameCache::getInstance().addSpriteFramesWithFile(sheet);
    }
    // Missing-asset reports of one kind ("frame", "animation" ...) since the test began.
    static std::vector<std::string> reported(const std::string& kind) {
        std::vector<std::string> found;
        for (const std::string& entry : eng::MissingAssets::entries())
            if (entry.rfind(kind + " ", 0) == 0) found.push_back(entry);
        return found;
    }
    static std::string listed(const std::vector<std::string>& names) {
        std::string all;
        for (const std::string& name : names)
            all += "\n  " + name;
        return all;
    }

private:
    static void forgetEverything() {
        Global::destroyInstance();
        eng::AnimationLoader::setFrameFolderOverride("");
        eng::AnimationLoader::clearCache();
        eng::SpriteFrameCache::getInstance().removeAll();
        eng::AutoreleasePool::drain();
        eng::TextureCache::getInstance().removeAllTextures();
        eng::TextureCache::getInstance().clearArchiveKey();
        eng::AudioEngine::getInstance().shutdown();
    }
};

// The skins the game makes figures in: the players' 1p to 10p and the computer's 100p to 102p.
inline const std::vector<int>& allSkins() {
    static const std::vector<int> skins = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 100, 101, 102};
    return skins;
}

inline std::string skinFolder(int index) {
    return std::to_string(index) + "p";
}

}  // namespace assets_all_test
