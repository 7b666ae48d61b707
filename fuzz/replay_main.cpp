// Runs a fuzz target over inputs once, without libFuzzer: the regression run of any build
// (the sanitize build in CI). Arguments are files or folders of files.
//
//   fuzz_replay_<target> <file or folder>...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The fuzz target defines this function; linking a target with this main gives its replay program.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// True means that the bytes were handed to the target, whose own return value is not looked at. An
// empty file is run too, with a size of 0.
bool replay(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
        return false;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    size_t count = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path given = argv[i];
        std::error_code error;
        // With an error code, a path that cannot be examined counts as no folder and falls through
        // to the checks below instead of throwing.
        if (std::filesystem::is_directory(given, error)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(given, error))
                if (entry.is_regular_file()) files.push_back(entry.path());
            // Folder iteration has no fixed order; sorting makes repeated runs take the inputs in
            // the same one.
            std::sort(files.begin(), files.end());
            for (const auto& file : files)
                count += replay(file) ? 1 : 0;
        } else if (std::filesystem::exists(given, error)) {
            count += replay(given) ? 1 : 0;
        } else {
            // A missing path makes the exit code 1, but the remaining arguments are still run.
            std::fprintf(stderr, "replay: no such file or folder %s\n", argv[i]);
            ok = false;
        }
    }
    std::printf("%s: %zu inputs, nothing broke\n",
                std::filesystem::path(argv[0]).filename().c_str(), count);
    return ok ? 0 : 1;
}
