// The desktop command line: the input is split at NUL bytes into the arguments.
#include <vector>

#include "FuzzSupport.h"
#include "Options.h"

// Each run builds a fresh argument list led by a program name of its own, then checks that the
// parser gives either options or an error message, not both and not neither.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz::asText(data, size);
    std::vector<std::string> words{"pawtumble"};
    size_t start = 0;
    // The `<=` allows one pass at the very end of the text, so empty input still gives one empty
    // argument, and "a\0" gives "a" and then "".
    while (start <= text.size() && words.size() < 64) {
        size_t end = text.find('\0', start);
        if (end == std::string::npos) end = text.size();
        words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // Pointers are taken once words has stopped growing, since a reallocation would leave them
    // dangling.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::string error;
    std::optional<Options> options =
        parseOptions(static_cast<int>(argv.size() - 1), argv.data(), error);
    FUZZ_EXPECT(options.has_value() == error.empty());
    if (options) {
        FUZZ_EXPECT(options->width > 0 && options->height > 0);
        FUZZ_EXPECT(options->aiLevel >= -1 && options->aiLevel <= 2);
    }
    return 0;
}
