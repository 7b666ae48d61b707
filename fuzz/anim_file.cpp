// Runtime animation files (.csb): the reader checks everything, and whatever it accepts is
// built into nodes and a timeline by the loader, nested files looked up among the built data.
#include "FuzzSupport.h"
#include "engine/anim/AnimationFile.h"
#include "engine/anim/AnimationLoader.h"
#include "engine/anim/Timeline.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/scene/Node.h"
#include "engine/store/FileUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    static const bool once = [] {
        eng::FileUtils::instance().setResourceRoot(fuzz::resourcesFolder());
        eng::FileUtils::instance().setSearchPaths({"pawtumble/"});
        return true;
    }();
    (void)once;
    const std::string bytes = fuzz::asText(data, size);
    std::string error;
    std::optional<eng::AnimationData> read = eng::AnimationFile::read(bytes, error);
    if (read) {
        // What was accepted writes back to a file that is accepted again.
        FUZZ_EXPECT(eng::AnimationFile::read(eng::AnimationFile::write(*read), error));
    }
    eng::LoadedAnimation anim = eng::AnimationLoader::loadFromBytes(bytes, "fuzz.csb");
    FUZZ_EXPECT(anim.root && anim.timeline);
    anim.timeline->playAll(true);
    anim.timeline->step(0.5f);
    // Nested timelines run on their nodes; cleaning the tree up stops them, as leaving a scene
    // does, so nothing outlives the input.
    eng::Node* holder = eng::Node::create();
    holder->addChild(anim.root);
    holder->removeAllChildren();
    eng::AutoreleasePool::drain();
    eng::MissingAssets::reset();
    return 0;
}
