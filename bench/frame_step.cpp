// Cost of one frame step (Director::step without drawing) for a busy scene: 2,000 nodes in
// a two-level tree, each running an endless action, or each with its own per-frame step or
// timer; and the cost of the frame that replaces such a scene. Beside them, the transforms
// that drawing then works out for those nodes once they moved, without GL.

#include <benchmark/benchmark.h>

#include <functional>

#include "engine/actions/ActionsBasic.h"
#include "engine/base/Math.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"

namespace {

constexpr int kGroups = 40;
constexpr int kNodesPerGroup = 50;  // the group node and 49 leaves: 2,000 nodes in all
constexpr float kFrame = 1.0f / 60;

// One full turn per period; the kind of work a spinning coin or a wobbling cat does.
class Spin : public eng::ActionInterval {
public:
    static Spin* create(float period) { return eng::autoreleased(new Spin(period)); }
    Spin* clone() const override { return create(duration_); }
    void startWithTarget(eng::Node* target) override {
        ActionInterval::startWithTarget(target);
        start_ = target->getRotation();
    }
    void update(float t) override { target_->setRotation(start_ + 360 * t); }

private:
    explicit Spin(float period) : ActionInterval(period) {}
    float start_ = 0;
};

// A node with its own per-frame step, like a game object that moves itself.
class Drifter : public eng::Node {
public:
    static Drifter* create() { return eng::createInited(new Drifter()); }
    void update(float dt) override { setPosition(getPosition() + eng::Vec2{30 * dt, 0}); }
};

using Prepare = std::function<eng::Node*()>;

// Builds the tree on a fresh director's running scene and lets one frame pass, so that
// everything has started.
eng::Director* startScene(const Prepare& makeNode) {
    eng::Director::destroy();
    eng::Director* director = eng::Director::getInstance();
    eng::Scene* scene = eng::Scene::create();
    director->runWithScene(scene);
    for (int g = 0; g < kGroups; ++g) {
        eng::Node* group = makeNode();
        scene->addChild(group);
        for (int i = 1; i < kNodesPerGroup; ++i)
            group->addChild(makeNode());
    }
    director->step(kFrame);
    return director;
}

void runFrames(benchmark::State& state, const Prepare& makeNode) {
    eng::Director* director = startScene(makeNode);
    for (auto _ : state)
        director->step(kFrame);
    state.SetItemsProcessed(state.iterations() * kGroups * kNodesPerGroup);
    eng::Director::destroy();
}

void frameStepWithActions(benchmark::State& state) {
    runFrames(state, [] {
        eng::Node* node = eng::Node::create();
        node->runAction(eng::RepeatForever::create(Spin::create(2)));
        return node;
    });
}

void frameStepWithPerFrameSteps(benchmark::State& state) {
    runFrames(state, [] {
        Drifter* node = Drifter::create();
        node->scheduleUpdate();
        return node;
    });
}

// Timed callbacks every 0.1 s, the usual shape of a game's own schedules.
void frameStepWithTimers(benchmark::State& state) {
    runFrames(state, [] {
        eng::Node* node = eng::Node::create();
        node->schedule([node](float) { node->setRotation(node->getRotation() + 1); }, 0.1f, "tick");
        return node;
    });
}

// The frame that replaces such a scene: every node exits, is cleaned up and destroyed.
void sceneSwitchFromABusyScene(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        eng::Director* director = startScene([] {
            Drifter* node = Drifter::create();
            node->scheduleUpdate();
            node->schedule([](float) {}, 0.1f, "tick");
            node->runAction(eng::RepeatForever::create(Spin::create(2)));
            return node;
        });
        director->replaceScene(eng::Scene::create());
        state.ResumeTiming();
        director->step(kFrame);
    }
    eng::Director::destroy();
}

// What drawing asks of each node that moved or turned since the last frame: its transform to
// its parent, times its parent's transform to the window (Node::visit does the same).
void worldTransformsOfMovedNodes(benchmark::State& state, bool turning) {
    eng::Director* director = startScene([] { return eng::Node::create(); });
    eng::Scene* scene = director->getRunningScene();
    float t = 0;
    for (auto _ : state) {
        t += kFrame;
        int i = 0;
        for (eng::Node* group : scene->getChildren()) {
            eng::AffineTransform groupToWorld = group->getNodeToParentTransform();
            for (eng::Node* node : group->getChildren()) {
                ++i;
                node->setPosition(static_cast<float>(i % 97) + 30 * t, 20 * t);
                if (turning) node->setRotation(static_cast<float>(i) + 37.3f * t);
                eng::AffineTransform toWorld = groupToWorld * node->getNodeToParentTransform();
                benchmark::DoNotOptimize(toWorld);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kGroups * (kNodesPerGroup - 1));
    eng::Director::destroy();
}

void worldTransformsOfMovingNodes(benchmark::State& state) {
    worldTransformsOfMovedNodes(state, false);
}

void worldTransformsOfTurningNodes(benchmark::State& state) {
    worldTransformsOfMovedNodes(state, true);
}

}  // namespace

BENCHMARK(frameStepWithActions);
BENCHMARK(frameStepWithPerFrameSteps);
BENCHMARK(frameStepWithTimers);
BENCHMARK(sceneSwitchFromABusyScene)->Unit(benchmark::kMicrosecond);
BENCHMARK(worldTransformsOfMovingNodes);
BENCHMARK(worldTransformsOfTurningNodes);

BENCHMARK_MAIN();
