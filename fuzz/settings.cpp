// The settings file in the writable folder: read whatever it holds, then change a value and
// write it; what was written reads back the same.
#include "engine/store/Settings.h"
#include "FuzzSupport.h"
#include "engine/store/FileUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    eng::FileUtils& files = eng::FileUtils::instance();
    files.setWritableDir(fuzz::scratchFolder());
    const std::string path = files.writableDir() + eng::Settings::kFileName;
    if (!eng::FileUtils::writeFileAtomic(path, fuzz::asText(data, size))) return 0;

    eng::Settings& settings = eng::Settings::getInstance();
    // The settings object is shared by all inputs, so it has to be told to take up the file just
    // written.
    settings.reload();
    // The fallbacks must match those used after the second reload: a key missing from the input
    // then gives the same answer both times.
    const bool music = settings.getBool("music", true);
    const int count = settings.getInt("rateCount", 3);
    const float volume = settings.getFloat("volume", 0.5f);
    const std::string page = settings.getString("page", "none");
    settings.setString("fuzz", "a value with spaces = and signs");
    if (!settings.flush()) return 0;

    settings.reload();
    FUZZ_EXPECT(settings.getString("fuzz") == "a value with spaces = and signs");
    FUZZ_EXPECT(settings.getBool("music", true) == music);
    FUZZ_EXPECT(settings.getInt("rateCount", 3) == count);
    const float again = settings.getFloat("volume", 0.5f);
    // NaN is unequal even to itself, so a volume that reads as NaN twice is accepted by the second
    // half; a plain == would fail on it.
    FUZZ_EXPECT(again == volume || (again != again && volume != volume));
    FUZZ_EXPECT(settings.getString("page", "none") == page);
    return 0;
}
