/*
 * Checks how particle systems live, draw and load their settings. The first tests step a system
 * frame by frame and watch its particle count, its active flag and its parent; the drawing test
 * then samples pixels to see whether particles follow a moved system. The file tests write or pass
 * small setting texts and compare the parsed settings, together with the log lines for bad
 * entries. Missing assets and cached textures are shared state, so the fixture clears them around
 * each test.
 */
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/base/Log.h"
#include "engine/render/ParticleFile.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"

using test::colorNear;

namespace {

class Particles : public test::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        eng::MissingAssets::reset();
    }
    void TearDown() override {
        RenderTest::TearDown();
        eng::TextureCache::getInstance().removeAllTextures();
    }

    // The star burst the game fires: 16 particles, life 0.6 +- 0.05, speed 500.
    eng::ParticleSystem* starBurst() {
        auto* burst = eng::ParticleSystem::createExplosion();
        // This is a reference, so the assignments below change the system itself.
        eng::ParticleSettings& s = burst->settings();
        s.totalParticles = 16;
        s.life = 0.6f;
        s.lifeVar = 0.05f;
        s.angle = 0;
        // An angle of 0 give or take 720 covers every direction.
        s.angleVar = 720;
        s.speed = 500;
        s.speedVar = 0;
        s.startSize = 180;
        s.startSizeVar = 0;
        s.endSize = 160;
        s.endSizeVar = 20;
        s.startColor = {1, 1, 1, 1};
        s.startColorVar = {0, 0, 0, 0};
        s.endColor = {1, 1, 1, 0.1f};
        s.endColorVar = {0, 0, 0, 0};
        return burst;
    }
};

TEST_F(Particles, AnExplosionBurstsOnceAndEndsWithinItsLife) {
    auto* burst = starBurst();
    // The first burst is spent out of sight: 60 steps are longer than the 0.75 s the whole effect
    // can take.
    burst->setPosition(-9999, -9999);
    scene()->addChild(burst);
    step(60);
    EXPECT_EQ(burst->getParticleCount(), 0u) << "sits out of sight, then dies out";
    EXPECT_FALSE(burst->isActive());

    // The same system is fired again. It is moved before the next step, so the new particles start
    // from the new place.
    burst->resetSystem();
    burst->setPosition(768, 1024);
    size_t most = 0;
    int frames = 0;
    // The count is still 0 from the burst that died out, so a step has to come before the test.
    // The cap of 120 frames ends the loop if the particles never die.
    do {
        step();
        most = std::max(most, burst->getParticleCount());
        ++frames;
    } while (burst->getParticleCount() > 0 && frames < 120);
    // Emission takes 0.1 s and no particle lives less than 0.55 s, so all 16 are alive together at
    // some point.
    EXPECT_EQ(most, 16u);
    // At 60 steps a second 0.75 s is 45 frames, which leaves five to spare.
    EXPECT_LE(frames, 50) << "0.1 s of emission plus at most 0.65 s of life";
    EXPECT_EQ(burst->getParent(), scene()) << "stays for the next firing";
}

TEST_F(Particles, FinishedSystemsRemoveThemselvesWhenAsked) {
    auto* burst = starBurst();
    burst->setAutoRemoveOnFinish(true);
    scene()->addChild(burst);
    // Removal drops the scene's hold on the system; without this reference, asking for its parent
    // below could touch a deleted object.
    eng::RefPtr<eng::ParticleSystem> keep(burst);
    step(60);
    EXPECT_EQ(burst->getParent(), nullptr);
}

TEST_F(Particles, FreeParticlesStayWhereTheyLeftAndDrawInOneCall) {
    eng::ParticleSettings s;
    s.totalParticles = 50;
    s.duration = 0.05f;
    // A life of 5 s keeps the particles alive through the whole test, and a speed of 0 leaves them
    // where they were emitted. Emission ends after 0.05 s, so moving the system later adds none at
    // the new place.
    s.life = 5;
    s.speed = 0;
    s.startSize = 200;
    s.startColor = {1, 0, 0, 1};
    s.endColor = {1, 0, 0, 1};
    auto* system = eng::ParticleSystem::create(s);
    system->setPosition(400, 400);
    scene()->addChild(system);
    step(6);
    ASSERT_GT(system->getParticleCount(), 10u);
    system->setPosition(1200, 1600);
    eng::Image image = frame();
    EXPECT_GT(pixelAtDesign(image, {400, 400}).r, 200);
    EXPECT_LT(pixelAtDesign(image, {1200, 1600}).r, 10);
    EXPECT_EQ(renderer().getLastFrameDrawCalls(), 1u);

    // The same particles are now placed relative to the system, so they show up where it was moved
    // to.
    system->setPositionType(eng::ParticlePositionType::Relative);
    image = frame();
    EXPECT_GT(pixelAtDesign(image, {1200, 1600}).r, 200);
}

TEST_F(Particles, ParticleFilesSetEverythingTheyName) {
    test::TempDir dir;
    eng::Image star(8, 8, {255, 255, 0, 255});
    dir.write("placeholder", "");
    ASSERT_TRUE(eng::writePng(star, dir.file("star.png")));
    dir.write("particleFireworks.plist",
              "# fireworks\n"
              "totalParticles 300\nduration 1.2\nlife 1.1\nlifeVar 0.3\n"
              "angleVar 360\nspeed 420\ngravity 0 -500\nstartColor 1 0.85 0.3 1\n"
              "blend additive\npositionType relative\nsparkle 3\nspeed fast\n");
    dir.write("textured.plist", "texture star.png\n");
    eng::FileUtils::instance().setResourceRoot(dir.path());
    eng::FileUtils::instance().setSearchPaths({""});
    // Capturing has to start before create(), which parses the file and logs the bad lines.
    test::LogCapture log;

    auto* fireworks = eng::ParticleSystem::create("particleFireworks.plist");
    const eng::ParticleSettings& s = fireworks->settings();
    EXPECT_EQ(s.totalParticles, 300);
    EXPECT_FLOAT_EQ(s.duration, 1.2f);
    EXPECT_FLOAT_EQ(s.lifeVar, 0.3f);
    EXPECT_FLOAT_EQ(s.speed, 420) << "the bad second value is skipped";
    EXPECT_EQ(s.gravity, eng::Vec2(0, -500));
    EXPECT_EQ(s.startColor, eng::Color4F(1, 0.85f, 0.3f, 1));
    EXPECT_TRUE(s.additive);
    EXPECT_EQ(fireworks->getPositionType(), eng::ParticlePositionType::Relative);
    EXPECT_EQ(fireworks->getTexture(), eng::ParticleSystem::getDefaultTexture());
    EXPECT_TRUE(log.contains("line 12: unknown setting sparkle"));
    EXPECT_TRUE(log.contains("line 13: bad value for speed"));

    auto* textured = eng::ParticleSystem::create("textured.plist");
    // A width of 8 shows that the star written above was loaded.
    EXPECT_EQ(textured->getTexture()->getPixelsWide(), 8);

    // A missing file still gives a usable system, one that emits nothing and is reported once.
    auto* missing = eng::ParticleSystem::create("nothing.plist");
    scene()->addChild(missing);
    step(10);
    EXPECT_EQ(missing->getParticleCount(), 0u);
    EXPECT_EQ(eng::MissingAssets::entries(), std::vector<std::string>{"file nothing.plist"});
}

// A damaged file must not ask for more particles than a frame can carry: a count past the
// limit is a bad value, and the system keeps its own.
TEST_F(Particles, ParticleFilesCannotAskForMillionsOfParticles) {
    struct Case {
        const char* line;
        int total;
    };
    // A refused value leaves the default of 100. The row with 10000 is the limit itself and is
    // still accepted.
    const Case cases[] = {
        {"totalParticles 310100610", 100},
        {"totalParticles -5", 100},
        {"totalParticles 10000", eng::kMaxParticlesInAFile},
        {"totalParticles 200", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        test::LogCapture log;
        const eng::ParticleFile file = eng::parseParticleFile(std::string(c.line) + "\n", "f");
        EXPECT_EQ(file.settings.totalParticles, c.total);
        // A total of 100 doubles as the mark of a refused row, so an accepted row must not use 100
        // as its value.
        EXPECT_EQ(log.contains("bad value for totalParticles"), c.total == 100);
    }
}

}  // namespace
