/*
 * Gives each game test a fresh start and puts small data files where the engine will look for
 * them. SetUp and TearDown reset the process-wide singletons and caches, so what one test loads
 * does not reach the next. The writers put files under "pawtumble" in a temporary resource root;
 * SetUp makes that the root and the search path, so a file can then be loaded by its plain name.
 */
#include "game/core/GameFixture.h"

#include "core/Global.h"
#include "core/ScreenFactory.h"
#include "engine/audio/AudioEngine.h"
#include "services/ActivityBridge.h"

void GameTest::SetUp() {
    EngineTest::SetUp();
    Global::destroyInstance();
    screens::resetBuilders();
    services::ActivityBridge::useDefaultActivity();
    eng::AnimationLoader::clearCache();
    eng::AnimationLoader::setFrameFolderOverride("");
    eng::SpriteFrameCache::getInstance().removeAll();
    eng::FileUtils::instance().setResourceRoot(resources_.path());
    eng::FileUtils::instance().setSearchPaths({"pawtumble"});
}

void GameTest::TearDown() {
    // Global's figures and timers live in the director: they go before it does.
    Global::destroyInstance();
    screens::resetBuilders();
    services::ActivityBridge::useDefaultActivity();
    eng::AnimationLoader::setFrameFolderOverride("");
    eng::AnimationLoader::clearCache();
    eng::SpriteFrameCache::getInstance().removeAll();
    eng::TextureCache::getInstance().removeAllTextures();
    eng::AudioEngine::getInstance().shutdown();
    EngineTest::TearDown();
}

void GameTest::writeData(const std::string& name, const std::string& bytes) const {
    resources_.write("pawtumble/" + name, bytes);
}

void GameTest::writeAnimation(const std::string& name, const std::string& source) const {
    std::vector<std::string> errors;
    const std::string bytes = eng::AnimationSource::compile(source, name, errors);
    // A failed assertion returns from this helper only. The file is then not written, and the
    // calling test runs on without it.
    ASSERT_TRUE(errors.empty()) << errors.front();
    writeData(name, bytes);
}

eng::SpriteFrame* GameTest::addFrame(const std::string& name, int size) {
    eng::Texture* texture = eng::Texture::create(eng::Image(size, size, {255, 255, 255, 255}));
    const float side = static_cast<float>(size);
    eng::SpriteFrame* frame = eng::SpriteFrame::create(texture, eng::Rect(0, 0, side, side));
    eng::SpriteFrameCache::getInstance().addSpriteFrame(frame, name);
    return frame;
}

void GameTest::writeSheet(const std::string& sheetName,
                          const std::vector<std::string>& frames) const {
    // The name is cut at its last dot: "mole/sprite.pv.plist" gives the picture
    // "mole/sprite.pv.png".
    const std::string picture = sheetName.substr(0, sheetName.rfind('.')) + ".png";
    const auto png = eng::encodePng(eng::Image(16, 16, {200, 120, 60, 255}));
    ASSERT_TRUE(png);
    writeData(picture, *png);
    // The frames of a sheet all cover the same 4x4 corner, so they differ in name and not in
    // picture.
    std::string text;
    for (const std::string& frame : frames)
        text += "frame " + frame + " 0 0 4 4\n";
    writeData(sheetName, text);
}

std::vector<std::string> GameTest::searchPaths() {
    std::vector<std::string> entries = eng::FileUtils::instance().searchPaths();
    // An empty entry is tested for first, because back() must not be called on an empty string.
    for (std::string& entry : entries)
        if (!entry.empty() && entry.back() == '/') entry.pop_back();
    return entries;
}
