#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/AnimationLoader.h"
#include "engine/anim/AnimationSource.h"
#include "engine/render/Image.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"
#include "support/Harness.h"

// The game running headless over a data folder of its own: a temporary resource root with a
// "pawtumble" folder that each test fills with the few files it needs (animation files compiled
// from source text, sheets, strings). Global, the activity bridge and the caches start fresh.
class GameTest : public test::EngineTest {
protected:
    explicit GameTest(eng::Size screen = {1536, 2048}) : EngineTest(screen) {}

    void SetUp() override;
    void TearDown() override;

    // A file under the resource root's "pawtumble" folder.
    void writeData(const std::string& name, const std::string& bytes) const;
    // Source text compiled into a runtime animation file under "pawtumble".
    void writeAnimation(const std::string& name, const std::string& source) const;
    // A frame of its own small picture, so frames can be told apart by pointer.
    static eng::SpriteFrame* addFrame(const std::string& name, int size = 4);
    // A sheet file with a 16x16 picture and one 4x4 frame per name.
    void writeSheet(const std::string& sheetName, const std::vector<std::string>& frames) const;

    // The search path entries without their trailing "/".
    static std::vector<std::string> searchPaths();

    const std::string& dataRoot() const { return resources_.path(); }

private:
    test::TempDir resources_;
};
