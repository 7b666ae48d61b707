// paw_animc: compiles readable animation sources (.anim) into the runtime files the game loads
// (.csb). The format of both is in engine/anim/FORMAT.md.
//
//   paw_animc <source.anim> <output.csb>    compile one file
//   paw_animc --check <source.anim>...      only report problems
//
// Problems are printed as "file:line: message"; any problem fails the run (exit status 1) and
// leaves no output file behind.
// Both modes go through AnimationSource::compile, which reads its output back with the
// game's own reader: whatever the game would refuse, the build refuses.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/anim/AnimationSource.h"
#include "engine/store/FileUtils.h"

namespace {

bool compileOne(const std::string& sourcePath, std::string& bytes) {
    std::optional<std::string> text = eng::FileUtils::readFile(sourcePath);
    if (!text) {
        std::fprintf(stderr, "%s: cannot read the file\n", sourcePath.c_str());
        return false;
    }
    std::vector<std::string> errors;
    bytes = eng::AnimationSource::compile(*text, sourcePath, errors);
    for (const std::string& error : errors)
        std::fprintf(stderr, "%s\n", error.c_str());
    return errors.empty();
}

int check(int argc, char** argv) {
    bool ok = true;
    std::string bytes;
    for (int i = 2; i < argc; ++i)
        ok = compileOne(argv[i], bytes) && ok;
    return ok ? 0 : 1;
}

int compile(const std::string& sourcePath, const std::string& outputPath) {
    std::string bytes;
    if (!compileOne(sourcePath, bytes)) {
        std::error_code ignored;
        std::filesystem::remove(outputPath, ignored);
        return 1;
    }
    std::filesystem::path parent = std::filesystem::path(outputPath).parent_path();
    if (!parent.empty()) eng::FileUtils::makeDirs(parent.string());
    if (!eng::FileUtils::writeFileAtomic(outputPath, bytes)) {
        std::fprintf(stderr, "%s: cannot write the file\n", outputPath.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--check") return check(argc, argv);
    if (argc == 3) return compile(argv[1], argv[2]);
    std::fprintf(stderr,
                 "usage: paw_animc <source.anim> <output.csb>\n"
                 "       paw_animc --check <source.anim>...\n");
    return 2;
}
