#pragma once

// What the fuzz targets share: a quiet log, a scratch folder of their own, and a check that
// stops the run (and so is reported as a finding) when a promise of the code is broken.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// Log lines go nowhere: damaged input is expected to be logged, and printing it all would
// slow the run to a crawl. PAWTUMBLE_FUZZ_LOG=1 shows them.
void quietLog();

// A folder under /tmp made once per process (the writable folder of the targets that write).
const std::string& scratchFolder();

// The built data files, for targets whose input names other files ("" when not found).
const std::string& resourcesFolder();

inline std::string asText(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A broken promise: abort, so libFuzzer keeps the input.
#define FUZZ_EXPECT(condition)                                                                   \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            std::fprintf(stderr, "%s:%d: broken promise: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                        \
        }                                                                                        \
    } while (0)

}  // namespace fuzz
