// Particle files: whatever the settings say, an emitter made from them runs a few steps.
#include "FuzzSupport.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/render/ParticleFile.h"
#include "engine/render/ParticleSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    eng::ParticleFile file = eng::parseParticleFile(fuzz::asText(data, size), "fuzz");
    eng::ParticleSystem* system = eng::ParticleSystem::create(file.settings);
    system->setPositionType(file.positionType);
    for (int i = 0; i < 4; ++i)
        system->update(1.0f / 60);
    eng::AutoreleasePool::drain();
    return 0;
}
