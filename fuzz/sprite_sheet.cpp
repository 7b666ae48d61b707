// Sprite-sheet frame lists (.plist): frames are cut from a small picture, whatever the list
// claims about sizes, offsets and densities.
#include "FuzzSupport.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/render/Image.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    eng::SpriteFrameCache& frames = eng::SpriteFrameCache::getInstance();
    eng::Texture* picture = eng::Texture::create(eng::Image(64, 32));
    frames.addSpriteFramesWithText(fuzz::asText(data, size), picture, "fuzz.plist");
    frames.removeAll();
    eng::AutoreleasePool::drain();
    eng::MissingAssets::reset();
    return 0;
}
