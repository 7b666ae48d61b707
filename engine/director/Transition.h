#pragma once

#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace eng {

// A scene that plays between two others. While it runs, both scenes are alive: the outgoing
// one is kept on screen, the incoming one has already entered (its callbacks run). Input is
// held back until the transition ends and hands the incoming scene to the director.
class TransitionScene : public Scene {
public:
    Scene* getInScene() const { return inScene_; }
    Scene* getOutScene() const { return outScene_; }
    float getDuration() const { return duration_; }
    float getElapsed() const { return static_cast<float>(elapsed_); }
    bool isFinished() const { return finished_; }

    // Director's side of the hand-over.
    void setOutScene(Scene* scene);
    // Finished, or cut short by another transition: ends the outgoing scene if it is still
    // on, then lets go of both; the incoming scene lives on without us.
    void detachScenes();
    void abandon();       // replaced midway: end both scenes

    void onEnter() override;
    void visit(Renderer& renderer, const AffineTransform& parentToWorld) override;

protected:
    TransitionScene() = default;
    ~TransitionScene() override;
    bool initWithDuration(float duration, Scene* incoming);

    // Progress 0..1 over the whole duration.
    virtual void progress(float t) = 0;
    // Which scene is drawn under the transition's own children at this moment.
    virtual Scene* sceneOnScreen() const = 0;

private:
    void tick(float dt);
    void finish();

    Scene* inScene_ = nullptr;   // retained
    Scene* outScene_ = nullptr;  // retained
    float duration_ = 0;
    double elapsed_ = 0;
    bool finished_ = false;
};

// Fades to a colour (black by default) over the first half, then from it over the second.
class TransitionFade : public TransitionScene {
public:
    static TransitionFade* create(float duration, Scene* incoming,
                                  const Color3B& color = Color3B::black());

    // Opacity of the colour cover at this moment (0..255).
    uint8_t getCoverOpacity() const;

protected:
    void progress(float t) override;
    Scene* sceneOnScreen() const override;

private:
    TransitionFade() = default;
    // Our child, and held as well: code that empties the running scene during the fade
    // (the fade is the running scene then) must not leave us pointing at nothing.
    RefPtr<LayerColor> cover_;
    bool secondHalf_ = false;
};

}  // namespace eng
