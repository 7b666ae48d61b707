#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

#include "engine/base/Math.h"
#include "engine/director/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace test {

// Base fixture for anything that runs the engine headless: a fresh director on an emulated
// screen, a fresh temporary writable folder, a fixed random seed, and helpers to step frames
// and inject input. Everything is torn down after each test.
class EngineTest : public ::testing::Test {
protected:
    // Screen size in pixels; the design size follows (height 2048, width from the shape).
    explicit EngineTest(eng::Size screen = {1536, 2048}) : screen_(screen) {}

    void SetUp() override;
    void TearDown() override;

    eng::Director& director() { return *eng::Director::getInstance(); }
    eng::Size winSize() { return director().getWinSize(); }
    // A running empty scene; tests hang their nodes on it.
    eng::Scene* scene();
    const std::string& writableDir() const { return writableDir_; }

    // Steps frames of `dt` seconds (default 1/60).
    void step(int frames = 1, float dt = kFrame);
    void stepSeconds(double seconds, float dt = kFrame);
    // Steps until the condition holds; false if the frame budget runs out first.
    bool stepUntil(const std::function<bool()>& condition, int maxFrames = 600, float dt = kFrame);

    // Input in window coordinates (design units). Finger ids are arbitrary integers.
    void touchDown(int id, eng::Vec2 at);
    void touchMove(int id, eng::Vec2 to);
    void touchUp(int id, eng::Vec2 at);
    void touchCancel(int id);
    void tap(eng::Vec2 at, int id = 1);
    void keyRelease(int keyCode);
    // The platform's lifecycle notifications.
    void enterBackground();
    void enterForeground();

    static constexpr float kFrame = 1.0f / 60;

private:
    eng::Size screen_;
    std::string writableDir_;
    std::vector<std::string> savedSearchPaths_;
    std::string savedRoot_;
};

// A path of tags (int) or names (string) from a node down: find(scene, {100, "board", 3}).
using PathStep = std::variant<int, std::string>;
eng::Node* findNode(eng::Node* from, std::initializer_list<PathStep> path);

// Collects log lines while alive.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(const std::string& fragment) const;

private:
    std::vector<std::string> lines_;
};

// A fresh folder under /tmp, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }  // with trailing '/'
    std::string file(const std::string& name) const { return path_ + name; }
    void write(const std::string& name, const std::string& data) const;

private:
    std::string path_;
};

}  // namespace test
