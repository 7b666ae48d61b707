// The encrypted progress file: as found on disk, with this device's id and any content, and
// cut short anywhere. Reading never loses the store's footing: what one start keeps, the next
// start reads back the same.
#include <unistd.h>

#include <array>

#include "FuzzSupport.h"
#include "ProgressImage.h"
#include "engine/store/FileUtils.h"
#include "persistence/Utility.h"
#include "persistence/ValueSystem.h"
#include "services/DeviceInfo.h"

namespace {

// The ids whose values are compared between the two reads; an id not listed here goes unchecked.
constexpr int kIds[] = {0,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,
                        256, 257, 258, 259, 260, 261, 262, 263, 264, 265, 266, 267, 268, 269};

// The defaulted comparison covers each member, so a new one joins the check as soon as valuesNow
// fills it.
struct Values {
    std::array<int, std::size(kIds)> values{};
    std::array<uint8_t, ValueSystem::kProgressSize> progress{};
    std::string rollOverTime;
    bool operator==(const Values&) const = default;
};

Values valuesNow(ValueSystem& store) {
    Values now;
    for (size_t i = 0; i < std::size(kIds); ++i)
        now.values[i] = store.getSecureData(kIds[i]);
    now.progress = store.progressData;
    now.rollOverTime = store.rollOverTime;
    return now;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    // Runs once per process. The machine id file has to be written and registered before the
    // device id is asked for, and the id then stays the same for all inputs.
    static const std::string deviceId = [] {
        eng::FileUtils::instance().setWritableDir(fuzz::scratchFolder());
        eng::FileUtils::writeFileAtomic(fuzz::scratchFolder() + "machine-id", "fuzzed-machine");
        services::DeviceInfo::setMachineIdFiles({fuzz::scratchFolder() + "machine-id"});
        return Utility::getDeviceId();
    }();
    const std::string path = fuzz::scratchFolder() + ValueSystem::kFileName;
    ::unlink((path + ValueSystem::kDroppedSuffix).c_str());
    if (!eng::FileUtils::writeFileAtomic(path,
                                         fuzz::progressFile(fuzz::asText(data, size), deviceId)))
        return 0;

    ValueSystem& store = *ValueSystem::GetInstance();
    // The store is one object that outlives the input, so what the previous input left in it is
    // cleared before reading.
    store.clearData();
    store.rollOverTime.clear();
    store.read();
    // The reference is what the first read made of the file, not the input itself, so damaged
    // input can be checked too.
    const Values kept = valuesNow(store);
    store.write();
    store.clearData();
    store.read();
    FUZZ_EXPECT(valuesNow(store) == kept);
    return 0;
}
