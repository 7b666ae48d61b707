#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Controls/CSNode.h"
#include "core/Global.h"
#include "engine/anim/AnimationLoader.h"
#include "engine/base/Log.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"
#include "support/Harness.h"

namespace ingame_test {

// build/<preset>/Resources beside the test program.
inline std::string builtResourceRoot() {
    std::error_code ignored;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ignored);
    return (exe.parent_path().parent_path() / "Resources").string() + "/";
}

constexpr const char* kSheet = "ingame/sprite.pv.plist";

// A picture that a player would see right now: visible all the way up, not faded out, not
// scaled to nothing. `box` is in the coordinates of the scene.
struct Shown {
    const eng::SpriteFrame* frame = nullptr;
    eng::Rect box;
    float scale = 0;  // the larger of the two world scales
    uint8_t opacity = 0;
};

inline void collectShown(eng::Node* node, std::vector<Shown>& out) {
    if (!node->isVisible()) return;
    if (auto* sprite = dynamic_cast<eng::Sprite*>(node)) {
        const eng::AffineTransform world = sprite->getNodeToWorldTransform();
        const float sx = std::hypot(world.a, world.b), sy = std::hypot(world.c, world.d);
        const eng::Size size = sprite->getContentSize();
        if (sprite->getDisplayedOpacity() > 0 && sx > 0.01f && sy > 0.01f)
            out.push_back({sprite->getSpriteFrame(),
                           world.applyToRect({0, 0, size.width, size.height}), std::max(sx, sy),
                           sprite->getDisplayedOpacity()});
    }
    for (eng::Node* child : node->getChildren())
        collectShown(child, out);
}

inline std::vector<Shown> shownUnder(eng::Node* node) {
    std::vector<Shown> shown;
    collectShown(node, shown);
    return shown;
}

// The built in-game sheet and animation files, found the way the game finds them.
template <class Base>
class IngameFixture : public Base {
protected:
    using Base::Base;

    void SetUp() override {
        Base::SetUp();
        eng::FileUtils& files = eng::FileUtils::instance();
        files.setResourceRoot(builtResourceRoot());
        files.setSearchPaths({"pawtumble"});
        eng::AnimationLoader::clearCache();
        eng::AnimationLoader::setFrameFolderOverride("");
        const auto key = Global::getTextureKeyParts();  // the sheet pictures are sealed
        eng::TextureCache::getInstance().setArchiveKey(key[0], key[1], key[2], key[3]);
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance().addSpriteFramesWithFile(kSheet))
            << "build the assets first";
    }
    void TearDown() override {
        Base::TearDown();  // the director and its nodes go before their textures
        eng::SpriteFrameCache::getInstance().removeSpriteFramesFromFile(kSheet);
        eng::AnimationLoader::clearCache();
        eng::TextureCache::getInstance().removeUnusedTextures();
    }

    static const eng::SpriteFrame* frameNamed(const std::string& name) {
        return eng::SpriteFrameCache::getInstance().getSpriteFrameByName(name);
    }
    static const Shown* find(const std::vector<Shown>& shown, const std::string& frameName) {
        const eng::SpriteFrame* frame = frameNamed(frameName);
        for (const Shown& s : shown)
            if (s.frame == frame) return &s;
        return nullptr;
    }
    // A node of the file as the game makes it, on the running scene at `at`.
    CSNode* show(const std::string& file, const std::string& animation, bool loop,
                 eng::Vec2 at = {0, 0}) {
        CSNode* node = CSNode::create("ingame/" + file, animation, loop);
        node->setPosition(at);
        this->scene()->addChild(node);
        return node;
    }
};

}  // namespace ingame_test
