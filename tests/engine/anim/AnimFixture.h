#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/AnimationLoader.h"
#include "engine/anim/AnimationSource.h"
#include "engine/base/Log.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "engine/store/FileUtils.h"
#include "support/Harness.h"

// Animation files compiled from source text in the test, written to a fresh resource folder,
// loaded through the real loader and played by the real director.
class AnimTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        eng::AnimationLoader::clearCache();
        eng::AnimationLoader::setFrameFolderOverride("");
        eng::FileUtils::instance().setResourceRoot(dir_.path());
        eng::FileUtils::instance().setSearchPaths({""});
    }
    void TearDown() override {
        eng::AnimationLoader::setFrameFolderOverride("");
        eng::AnimationLoader::clearCache();
        eng::SpriteFrameCache::getInstance().removeAll();
        EngineTest::TearDown();
    }

    static std::string compile(const std::string& source) {
        std::vector<std::string> errors;
        std::string bytes = eng::AnimationSource::compile(source, "test.anim", errors);
        EXPECT_TRUE(errors.empty()) << errors.front();
        return bytes;
    }
    void writeFile(const std::string& name, const std::string& source) const {
        dir_.write(name, compile(source));
    }
    // Loads a file and runs its timeline on a holder in the running scene, as the game does.
    eng::LoadedAnimation show(const std::string& name) {
        return present(eng::AnimationLoader::load(name));
    }
    eng::LoadedAnimation showSource(const std::string& source) {
        writeFile("shown.csb", source);
        eng::AnimationLoader::clearCache();
        return show("shown.csb");
    }
    eng::LoadedAnimation present(eng::LoadedAnimation anim) {
        eng::Node* holder = eng::Node::create();
        scene()->addChild(holder);
        holder->addChild(anim.root);
        holder->runAction(anim.timeline);
        return anim;
    }

    // A frame of its own little picture, so frames can be told apart by pointer and size.
    static eng::SpriteFrame* addFrame(const std::string& name, int size = 4) {
        eng::Texture* texture = eng::Texture::create(eng::Image(size, size));
        eng::SpriteFrame* frame = eng::SpriteFrame::create(
            texture, eng::Rect(0, 0, static_cast<float>(size), static_cast<float>(size)));
        eng::SpriteFrameCache::getInstance().addSpriteFrame(frame, name);
        return frame;
    }

    test::TempDir dir_;
};
