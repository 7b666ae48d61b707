// The network time: whatever headers a server (or something pretending to be one) sends, the
// Date line is found, cut and read into a date and time, or nothing.
#include "FuzzSupport.h"
#include "services/NetworkTime.h"

using services::NetworkTime;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string headers = fuzz::asText(data, size);
    std::optional<std::string> date = NetworkTime::findDateHeader(headers);
    // The parts on their own too, so the fuzzer need not find a Date line to reach them.
    for (const std::string& value : {date.value_or(""), headers}) {
        std::optional<std::string> body = NetworkTime::dateBody(value);
        std::optional<tTimeSeperatePara> time = NetworkTime::parseDateText(body.value_or(value));
        if (!time) continue;
        FUZZ_EXPECT(time->month >= 1 && time->month <= 12);
        FUZZ_EXPECT(time->day >= 1 && time->day <= 31);
        FUZZ_EXPECT(time->hour >= 0 && time->hour <= 23);
        FUZZ_EXPECT(time->minute >= 0 && time->minute <= 59);
        FUZZ_EXPECT(time->second >= 0 && time->second <= 59);
        FUZZ_EXPECT(NetworkTime::formatTime(*time).size() >= 19);
    }
    return 0;
}
