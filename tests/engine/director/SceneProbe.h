#pragma once

#include <functional>

#include "engine/scene/Scene.h"

namespace test {

// What happened to one scene: life-cycle calls and the frame of each (director frame count).
struct SceneEvents {
    int enters = 0, exits = 0, cleanups = 0, destroyed = 0;
    long enteredAtFrame = -1, exitedAtFrame = -1;
};

// A plain scene that reports its life to a SceneEvents owned by the test fixture (which
// outlives the director's tear-down).
class ProbeScene : public eng::Scene {
public:
    static ProbeScene* create(SceneEvents& events);

    void onEnter() override;
    void onExit() override;
    void cleanup() override;

protected:
    explicit ProbeScene(SceneEvents& events) : events_(events) {}
    ~ProbeScene() override { ++events_.destroyed; }

private:
    SceneEvents& events_;
};

}  // namespace test
