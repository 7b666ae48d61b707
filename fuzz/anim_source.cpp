// Readable animation sources (.anim): whatever the compiler accepts, the game's reader takes.
#include "FuzzSupport.h"
#include "engine/anim/AnimationFile.h"
#include "engine/anim/AnimationSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    std::vector<std::string> errors;
    const std::string bytes =
        eng::AnimationSource::compile(fuzz::asText(data, size), "fuzz.anim", errors);
    FUZZ_EXPECT(bytes.empty() != errors.empty());
    if (!bytes.empty()) {
        std::string problem;
        FUZZ_EXPECT(eng::AnimationFile::read(bytes, problem));
    }
    return 0;
}
