#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

namespace eng {

// Everything that shapes a particle effect. Angles are degrees counter-clockwise from +x;
// every "Var" is the half-width of a uniform spread around its value.
struct ParticleSettings {
    int totalParticles = 100;  // the most alive at once
    float duration = -1;       // seconds of emission; negative = forever
    float emissionRate = 0;    // particles a second; 0 = all of them over the duration
                               // (or, forever, one life's worth a life)
    float life = 1, lifeVar = 0;
    float angle = 90, angleVar = 0;
    float speed = 100, speedVar = 0;
    Vec2 gravity;
    float radialAccel = 0, radialAccelVar = 0;
    float tangentialAccel = 0, tangentialAccelVar = 0;
    float startSize = 32, startSizeVar = 0;
    float endSize = -1, endSizeVar = 0;  // negative = keep the start size
    float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;  // degrees, clockwise
    Color4F startColor{1, 1, 1, 1}, startColorVar{0, 0, 0, 0};
    Color4F endColor{1, 1, 1, 0}, endColorVar{0, 0, 0, 0};
    Vec2 positionVar;  // spread of the emission point
    bool additive = false;
};

// Where emitted particles live. Free: they stay where they were emitted when the system
// moves; Relative: they move with it.
enum class ParticlePositionType { Free, Relative };

// A particle emitter drawn in one batch. Settings can be changed at any time; a changed
// total takes effect with the next particle. The system steps itself while it is in a
// running scene.
class ParticleSystem : public Node {
public:
    static ParticleSystem* create(const ParticleSettings& settings);
    // A one-shot burst: every particle leaves at once (within a tenth of a second).
    static ParticleSystem* createExplosion();
    // A particle file (see ParticleFile.h). A missing or broken file gives a system that
    // emits nothing (and the file is reported missing).
    static ParticleSystem* create(const std::string& particleFile);
    // The soft white dot used when no picture is named.
    static Texture* getDefaultTexture();

    ParticleSettings& settings() { return settings_; }
    const ParticleSettings& settings() const { return settings_; }
    void setTotalParticles(int count) { settings_.totalParticles = count; }
    void setTexture(Texture* texture);
    Texture* getTexture() const { return texture_.get(); }
    void setPositionType(ParticlePositionType type) { positionType_ = type; }
    ParticlePositionType getPositionType() const { return positionType_; }
    // Removes itself from its parent once emission is over and the last particle died.
    void setAutoRemoveOnFinish(bool remove) { autoRemove_ = remove; }
    bool isAutoRemoveOnFinish() const { return autoRemove_; }
    void setRandomSeed(uint32_t seed) { random_ = seed ? seed : 1; }

    // Starts over: no particles, emission time from zero.
    void resetSystem();
    // Emission stops; living particles play out.
    void stopSystem();
    bool isActive() const { return active_; }
    size_t getParticleCount() const { return particles_.size(); }
    float getElapsed() const { return elapsed_; }

    void update(float dt) override;
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
    void onEnter() override;

protected:
    ParticleSystem();

private:
    struct Particle {
        Vec2 position;  // from its origin, node units
        Vec2 origin;    // Free: where it left, window units; Relative: (0, 0)
        Vec2 velocity;
        Color4F color, colorStep;
        float size, sizeStep;
        float rotation, rotationStep;
        float radialAccel, tangentialAccel;
        float timeToLive;
    };

    void emit();
    float spread(float value, float variance);
    float nextRandom();  // -1..1

    ParticleSettings settings_;
    RefPtr<Texture> texture_;
    ParticlePositionType positionType_ = ParticlePositionType::Free;
    std::vector<Particle> particles_;
    std::vector<Vertex> quads_;
    float elapsed_ = 0;
    float emitCounter_ = 0;
    bool active_ = true;
    bool autoRemove_ = false;
    uint32_t random_;
};

}  // namespace eng
