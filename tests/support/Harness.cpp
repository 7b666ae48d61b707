/*
 * Gives each engine test a clean start and supplies the helpers that step frames, inject input,
 * find nodes and capture logs. SetUp() and TearDown() reset the state that engine singletons share
 * across the whole process, and put back the search paths and resource root found at the start.
 * Between them time moves only when a test steps the director, so input and notifications are sent
 * at exact points between frames.
 */
#include "support/Harness.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/store/FileUtils.h"
#include "engine/store/Settings.h"

namespace test {

namespace {
std::string makeTempDir() {
    // mkdtemp writes the final name into this buffer, so it has to be a modifiable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/pawtumble-test-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return made ? std::string(made) + "/" : std::string("/tmp/");
}
}  // namespace

void EngineTest::SetUp() {
    // Drops whatever director an earlier test left and drains its autoreleased objects before the
    // shared services are reset, so nothing old lives on into the new test.
    eng::Director::destroy();
    eng::AutoreleasePool::drain();
    writableDir_ = makeTempDir();
    auto& files = eng::FileUtils::instance();
    // Saved before the test can change them; TearDown() writes them back.
    savedSearchPaths_ = files.searchPaths();
    savedRoot_ = files.resourceRoot();
    files.setWritableDir(writableDir_);
    eng::Settings::getInstance().resetForTests();
    eng::NotificationCenter::getInstance().removeEverythingForTests();
    eng::MissingAssets::reset();
    std::srand(1);
    director().setFrameSize(screen_);
    director().setDesignResolution(1536, 2048);
}

void EngineTest::TearDown() {
    eng::Director::destroy();
    eng::AutoreleasePool::drain();
    eng::NotificationCenter::getInstance().removeEverythingForTests();
    eng::Settings::getInstance().resetForTests();
    auto& files = eng::FileUtils::instance();
    files.setWritableDir("");
    files.setSearchPaths(savedSearchPaths_);
    files.setResourceRoot(savedRoot_);
    std::error_code ignored;
    // A starts-with check. When no folder could be made, the path is plain "/tmp/", and this keeps
    // remove_all away from it.
    if (writableDir_.rfind("/tmp/pawtumble-test-", 0) == 0) {
        std::filesystem::remove_all(writableDir_, ignored);
    }
}

eng::Scene* EngineTest::scene() {
    if (!director().getRunningScene()) director().runWithScene(eng::Scene::create());
    return director().getRunningScene();
}

void EngineTest::step(int frames, float dt) {
    for (int i = 0; i < frames; ++i) director().step(dt);
}

void EngineTest::stepSeconds(double seconds, float dt) {
    // Adding 0.5 rounds to the nearest frame, so a quotient that lands just under a whole number
    // loses none: 1.3 s at 1/60 gives 78 frames.
    int frames = static_cast<int>(seconds / dt + 0.5);
    step(frames, dt);
}

// The condition is tested before each frame, so one that already holds costs no step, and once
// more after the last frame. With a budget of 0 it is still tested once.
bool EngineTest::stepUntil(const std::function<bool()>& condition, int maxFrames, float dt) {
    for (int i = 0; i < maxFrames; ++i) {
        if (condition()) return true;
        director().step(dt);
    }
    return condition();
}

void EngineTest::touchDown(int id, eng::Vec2 at) { director().getEventDispatcher().touchDown(id, at); }
void EngineTest::touchMove(int id, eng::Vec2 to) { director().getEventDispatcher().touchMove(id, to); }
void EngineTest::touchUp(int id, eng::Vec2 at) { director().getEventDispatcher().touchUp(id, at); }
void EngineTest::touchCancel(int id) { director().getEventDispatcher().touchCancel(id); }

// Down and up arrive with no frame between them, so nothing that needs a step happens while the
// finger is down.
void EngineTest::tap(eng::Vec2 at, int id) {
    touchDown(id, at);
    touchUp(id, at);
}

// Sends the press as well, since a release follows a press on a real keyboard.
void EngineTest::keyRelease(int keyCode) {
    director().getEventDispatcher().keyPressed(keyCode);
    director().getEventDispatcher().keyReleased(keyCode);
}

void EngineTest::enterBackground() {
    eng::NotificationCenter::getInstance().post("Notification_DidEnterBackground");
}

void EngineTest::enterForeground() {
    eng::NotificationCenter::getInstance().post("Notification_WillEnterForeground");
}

// An empty path returns the starting node itself. A step that finds nothing ends the search with
// null, so callers need to check only the final result.
eng::Node* findNode(eng::Node* from, std::initializer_list<PathStep> path) {
    eng::Node* node = from;
    for (const PathStep& s : path) {
        if (!node) return nullptr;
        if (const int* tag = std::get_if<int>(&s)) {
            node = node->getChildByTag(*tag);
        } else {
            node = node->getChildByName(std::get<std::string>(s));
        }
    }
    return node;
}

LogCapture::LogCapture() {
    // The sink holds a pointer to this object, so the destructor has to take it out again before
    // the collected lines go.
    eng::setLogSink([this](const std::string& line) { lines_.push_back(line); });
}

LogCapture::~LogCapture() { eng::setLogSink(nullptr); }

bool LogCapture::contains(const std::string& fragment) const {
    for (const std::string& line : lines_)
        if (line.find(fragment) != std::string::npos) return true;
    return false;
}

TempDir::TempDir() : path_(makeTempDir()) {}

TempDir::~TempDir() {
    std::error_code ignored;
    if (path_.rfind("/tmp/pawtumble-test-", 0) == 0) std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::string& data) const {
    std::filesystem::path p(path_ + name);
    // Lets the name contain folders: "a/b.txt" creates "a" first.
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream is closed at the end of this statement, so the data has left its buffer
    // when write() returns.
    std::ofstream(p, std::ios::binary) << data;
}

}  // namespace test
