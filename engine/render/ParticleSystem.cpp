/*
 * Emits, ages and draws particles for a scene node. A step in update first turns elapsed time into
 * calls to emit, which fixes a particle's start values and its changes per second, then ages the
 * living ones; draw reads the result and hands over a quad per particle. Random numbers come from
 * a generator held by the system, so the number and order of calls to it decide how a seeded
 * effect looks. Stopping ends emission but leaves the ageing half running.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/base/Log.h"
#include "engine/render/ParticleFile.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"

namespace eng {

namespace {

uint32_t g_seedCounter = 0;

// Takes one random number per channel, in the order r, g, b, a, even where the variance is 0.
// Clamping cuts wide spreads: 0.7 with variance 0.5 can reach 1.2 and becomes 1.
Color4F colorSpread(const Color4F& value, const Color4F& variance,
                    const std::function<float()>& next) {
    auto clamp01 = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return {clamp01(value.r + variance.r * next()), clamp01(value.g + variance.g * next()),
            clamp01(value.b + variance.b * next()), clamp01(value.a + variance.a * next())};
}

}  // namespace

// The counter is raised before use, so the first system is seeded from 1, not 0; a zero state
// would make nextRandom return -1 for ever. The next systems get other seeds, so equal effects do
// not look alike.
ParticleSystem::ParticleSystem() : random_(0x9E3779B9u * ++g_seedCounter) {
    setAnchorPoint({0, 0});
    texture_ = getDefaultTexture();
}

ParticleSystem* ParticleSystem::create(const ParticleSettings& settings) {
    auto* system = new ParticleSystem();
    system->settings_ = settings;
    return autoreleased(system);
}

ParticleSystem* ParticleSystem::createExplosion() {
    ParticleSettings s;
    s.totalParticles = 700;
    // With emissionRate left at 0, update spreads the 700 over this time: 7000 a second.
    s.duration = 0.1f;
    s.life = 5;
    s.lifeVar = 2;
    s.angle = 90;
    s.angleVar = 360;
    s.speed = 70;
    s.speedVar = 40;
    s.startSize = 15;
    s.startSizeVar = 10;
    s.startColor = {0.7f, 0.1f, 0.2f, 1};
    s.startColorVar = {0.5f, 0.5f, 0.5f, 0};
    s.endColor = {0.5f, 0.5f, 0.5f, 0};
    s.endColorVar = {0.5f, 0.5f, 0.5f, 0};
    return create(s);
}

ParticleSystem* ParticleSystem::create(const std::string& particleFile) {
    auto text = FileUtils::instance().readAll(particleFile);
    if (!text) {
        MissingAssets::report("file", particleFile);
        ParticleSystem* empty = create(ParticleSettings{});
        empty->stopSystem();
        // Holds even after resetSystem makes it active again: with a total of 0 the loop in update
        // does not reach emit.
        empty->settings_.totalParticles = 0;
        return empty;
    }
    ParticleFile file = parseParticleFile(*text, particleFile);
    ParticleSystem* system = create(file.settings);
    system->setPositionType(file.positionType);
    if (!file.texture.empty()) {
        if (Texture* texture = TextureCache::getInstance().addImage(file.texture))
            system->setTexture(texture);
    }
    return system;
}

Texture* ParticleSystem::getDefaultTexture() {
    static Texture* dot = [] {
        // A soft round dot: full in the middle, fading to nothing at the rim.
        const int size = 32;
        Image image(size, size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // Pixel centres mapped to -1..1 about the middle: x = 0 gives -0.96875 and x = 16
                // gives 0.03125.
                float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
                float r = std::sqrt(dx * dx + dy * dy);
                float a = std::clamp(1 - r, 0.0f, 1.0f);
                a = a * a * (3 - 2 * a);
                image.setPixel(x, y, {255, 255, 255, static_cast<uint8_t>(a * 255 + 0.5f)});
            }
        Texture* texture = Texture::create(std::move(image));
        texture->retain();  // kept for the whole run
        return texture;
    }();
    return dot;
}

void ParticleSystem::setTexture(Texture* texture) {
    texture_ = texture ? texture : getDefaultTexture();
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

// The generator keeps its state, so a restarted effect goes on with new random numbers; set the
// seed again to repeat it.
void ParticleSystem::resetSystem() {
    active_ = true;
    elapsed_ = 0;
    emitCounter_ = 0;
    particles_.clear();
}

void ParticleSystem::stopSystem() {
    active_ = false;
    elapsed_ = settings_.duration;
    emitCounter_ = 0;
}

float ParticleSystem::nextRandom() {
    // xorshift32: the game's own random sequence stays untouched by effects.
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    // The remainder runs from 0 to 2000000, so both ends can be reached: 0 gives -1, 1000000 gives
    // 0, 2000000 gives 1.
    return static_cast<float>(random_ % 2000001u) / 1000000.0f - 1.0f;
}

float ParticleSystem::spread(float value, float variance) {
    return value + variance * nextRandom();
}

void ParticleSystem::emit() {
    const ParticleSettings& s = settings_;
    Particle p{};
    p.timeToLive = std::max(0.0f, spread(s.life, s.lifeVar));
    // A life of zero makes no particle; the divisions by t below depend on this.
    if (p.timeToLive <= 0) return;
    p.position = {s.positionVar.x * nextRandom(), s.positionVar.y * nextRandom()};
    p.origin = positionType_ == ParticlePositionType::Free ? convertToWorldSpace({0, 0}) : Vec2{};
    float angle = degToRad(spread(s.angle, s.angleVar));
    float speed = spread(s.speed, s.speedVar);
    p.velocity = Vec2{std::cos(angle), std::sin(angle)} * speed;
    auto next = [this] { return nextRandom(); };
    p.color = colorSpread(s.startColor, s.startColorVar, next);
    Color4F end = colorSpread(s.endColor, s.endColorVar, next);
    float t = p.timeToLive;
    p.colorStep = {(end.r - p.color.r) / t, (end.g - p.color.g) / t, (end.b - p.color.b) / t,
                   (end.a - p.color.a) / t};
    p.size = std::max(0.0f, spread(s.startSize, s.startSizeVar));
    float endSize = s.endSize < 0 ? p.size : std::max(0.0f, spread(s.endSize, s.endSizeVar));
    p.sizeStep = (endSize - p.size) / t;
    p.rotation = spread(s.startSpin, s.startSpinVar);
    p.rotationStep = (spread(s.endSpin, s.endSpinVar) - p.rotation) / t;
    p.radialAccel = spread(s.radialAccel, s.radialAccelVar);
    p.tangentialAccel = spread(s.tangentialAccel, s.tangentialAccelVar);
    particles_.push_back(p);
}

void ParticleSystem::update(float dt) {
    const ParticleSettings& s = settings_;
    if (active_) {
        float rate = s.emissionRate;
        if (rate <= 0) {
            // Without a duration, one life's worth: 100 particles living 1 second leave at 100 a
            // second. The 0.01 floor keeps the divisor above zero.
            float span = s.duration > 0 ? s.duration : std::max(s.life, 0.01f);
            rate = static_cast<float>(s.totalParticles) / span;
        }
        emitCounter_ += dt;
        float every = 1 / rate;
        // What is left over carries into the next step: at 100 a second, a dt of 0.016 emits one
        // and leaves 0.006.
        while (emitCounter_ >= every && static_cast<int>(particles_.size()) < s.totalParticles) {
            emitCounter_ -= every;
            emit();
        }
        // A full system does not save up particles for later.
        if (static_cast<int>(particles_.size()) >= s.totalParticles) emitCounter_ = 0;
        elapsed_ += dt;
        if (s.duration >= 0 && elapsed_ >= s.duration) stopSystem();
    }

    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // The last particle fills the gap, and i stays put so that it is aged in turn. Order
            // is not kept, so particles may be drawn in another order than they were emitted.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        Vec2 radial = p.position.normalized();
        Vec2 tangential{-radial.y, radial.x};
        Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + s.gravity;
        p.velocity += accel * dt;
        p.position += p.velocity * dt;
        p.color = {p.color.r + p.colorStep.r * dt, p.color.g + p.colorStep.g * dt,
                   p.color.b + p.colorStep.b * dt, p.color.a + p.colorStep.a * dt};
        p.size = std::max(0.0f, p.size + p.sizeStep * dt);
        p.rotation += p.rotationStep * dt;
        ++i;
    }

    if (!active_ && particles_.empty() && autoRemove_ && getParent()) {
        RefPtr<ParticleSystem> keep(this);  // the scheduler is still inside our step
        removeFromParent();
    }
}

void ParticleSystem::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    if (particles_.empty() || getDisplayedOpacity() == 0) return;
    AffineTransform worldToNode = nodeToWorld.inverted();
    const Color3B& tint = getDisplayedColor();
    float opacity = getDisplayedOpacity() / 255.0f;
    BlendFunc blend = settings_.additive ? BlendFunc::additive() : BlendFunc::normal();
    for (const Particle& p : particles_) {
        Vec2 centre = p.position;
        // Mapped into the node here and back out by nodeToWorld below, the origin stays at its
        // window point when the node moves; the offset in position still turns and scales with the
        // node.
        if (positionType_ == ParticlePositionType::Free) centre += worldToNode.apply(p.origin);
        float half = p.size / 2;
        float radians = -degToRad(p.rotation);
        float c = std::cos(radians) * half, s = std::sin(radians) * half;
        Vertex quad[4];
        // The square's corners turned by that angle, in the order bottom left, bottom right, top
        // left, top right; size 10 unturned gives -5 and 5.
        const Vec2 corners[4] = {
            {-c + s, -s - c}, {c + s, s - c}, {-c - s, -s + c}, {c - s, s + c}};
        for (int k = 0; k < 4; ++k)
            quad[k].position = nodeToWorld.apply(centre + corners[k]);
        setQuadTexCoords(quad, 0, 0, 1, 1);
        Color4F color = {std::clamp(p.color.r, 0.0f, 1.0f) * tint.r / 255.0f,
                         std::clamp(p.color.g, 0.0f, 1.0f) * tint.g / 255.0f,
                         std::clamp(p.color.b, 0.0f, 1.0f) * tint.b / 255.0f,
                         std::clamp(p.color.a, 0.0f, 1.0f) * opacity};
        // Opacity has scaled alpha alone so far; premultiplying carries it into the other
        // channels: full red at alpha 128 becomes 128.
        setQuadColor(quad, premultipliedColor(color.toColor4B()));
        renderer.drawQuad(texture_.get(), quad, blend);
    }
}

}  // namespace eng
