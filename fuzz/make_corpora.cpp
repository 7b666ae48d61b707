// Makes the seed corpus of every fuzz target from the game's real data files, and from files
// the game itself writes (settings, progress):
//
//   fuzz_make_corpora <built Resources folder> <assets folder> <output folder>
//
// Each target gets <output>/<target>/; the build runs this after the data files are made.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgressImage.h"
#include "engine/base/Log.h"
#include "engine/store/FileUtils.h"
#include "engine/store/Settings.h"
#include "persistence/Utility.h"
#include "persistence/ValueSystem.h"

namespace fs = std::filesystem;

namespace {

// Flattens the path below root into one file name, so files of the same name in different folders
// keep separate seeds: a/x.csb and b/x.csb become a_x.csb and b_x.csb.
std::string seedName(const fs::path& file, const fs::path& root) {
    std::string name = fs::relative(file, root).string();
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

// This form of create_directories throws when the folder cannot be made, so a false result comes
// from the write alone. Callers add the result up as one seed or none.
bool put(const fs::path& folder, const std::string& name, const std::string& bytes) {
    fs::create_directories(folder);
    return eng::FileUtils::writeFileAtomic((folder / name).string(), bytes);
}

// With position 0, rfind can match at the start only, so this is a prefix test:
// particle_star.plist passes, my_particle.plist does not.
bool isParticleFile(const std::string& name) {
    return name.rfind("particle", 0) == 0;
}

// Every file under `root` whose name ends in one of `endings` and that `wanted` takes.
int copyFiles(const fs::path& root, const std::vector<std::string>& endings, const fs::path& to,
              bool (*wanted)(const std::string&) = nullptr) {
    int copied = 0;
    std::error_code error;
    // The error code covers the opening of root: a missing folder gives an empty walk and a count
    // of 0 instead of an exception.
    for (const auto& entry : fs::recursive_directory_iterator(root, error)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        if (wanted && !wanted(name)) continue;
        for (const std::string& ending : endings) {
            // The length is checked first because the subtraction is unsigned and would wrap round
            // for a name shorter than the ending.
            if (name.size() < ending.size() ||
                name.compare(name.size() - ending.size(), ending.size(), ending) != 0)
                continue;
            auto bytes = eng::FileUtils::readFile(entry.path().string());
            if (bytes && put(to, seedName(entry.path(), root), *bytes)) ++copied;
            // Stops at the first ending that fits, whether or not the copy worked, so a file
            // counts once at most.
            break;
        }
    }
    return copied;
}

// The particle file of the format's own description.
const char* kParticles = R"(# sparks
totalParticles 300
duration 1.2
emissionRate 250
life 1.1
lifeVar 0.3
angle 90
angleVar 360
speed 420
speedVar 120
gravity 0 -500
startSize 28
endSize 6
startColor 1 0.85 0.3 1
startColorVar 0 0.15 0.3 0
endColor 1 0.3 0.1 0
positionVar 4 4
blend additive
positionType free
texture particle_star.png
)";

// The program name is left out, as the target puts its own in front.
const std::vector<std::vector<std::string>> kCommandLines = {
    {"--headless", "--frames", "600", "--screenshot", "x.png"},
    {"--headless", "--game", "mole", "--ai", "2", "--autoplay", "--seed", "7"},
    {"--size", "1080x2340", "--zoom", "0.5", "--lang", "zh", "--trace-input"},
    {"--dt", "0.016", "--render-every", "4", "--writable-dir", "/tmp/w", "--resources", "R"},
    {"--game", "random", "--help"},
};

// Answers as servers send them, over HTTP/1.1 and HTTP/2.
const std::vector<std::string> kTimeAnswers = {
    "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nDate: Tue, 07 Jul 2026 09:05:03 GMT\r\n"
    "Expires: -1\r\n\r\n",
    "HTTP/2 200\r\ncache-control: private\r\ndate: Sat, 01 Aug 2026 00:00:00 GMT\r\n"
    "x-date: Mon, 01 Jan 2001 01:01:01 GMT\r\n\r\n",
};

// Puts a NUL between words and none after the last, the form the command line target splits; a
// trailing NUL would add an empty argument there.
std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (size_t i = 0; i < words.size(); ++i)
        text += (i ? std::string(1, '\0') : std::string()) + words[i];
    return text;
}

// Settings and progress as the game writes them, in a folder of their own.
int writtenByTheGame(const fs::path& out) {
    std::string folder = (fs::temp_directory_path() / "pawtumble-corpus-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so the string must be writable and must end in them.
    // The slash can therefore be added only afterwards; the file paths below are built by plain
    // appending and need it.
    if (!::mkdtemp(folder.data())) return 0;
    folder += "/";
    eng::FileUtils::instance().setWritableDir(folder);
    int made = 0;

    eng::Settings& settings = eng::Settings::getInstance();
    settings.reload();
    settings.setBool("music", false);
    settings.setInt("rateCount", 4);
    settings.setFloat("volume", 0.75f);
    settings.setString("page", "two players = carousel");
    if (settings.flush()) {
        auto text = eng::FileUtils::readFile(folder + eng::Settings::kFileName);
        if (text && put(out / "settings", "written", *text)) ++made;
    }

    ValueSystem& store = *ValueSystem::GetInstance();
    store.read();
    store.setSecureData(ValueSystem::kCredits, 1234);
    store.unlock(14);
    store.setSecureData(ValueSystem::kRoleOfPlayer2, 3);
    store.progressData[1 + 16 * 2 + 8] = 1;
    store.rollOverTime = "2024-05-06 07:08:09";
    store.write();
    auto file = eng::FileUtils::readFile(folder + ValueSystem::kFileName);
    // The exact size is required before the bytes are decrypted and the first two are read as a
    // length.
    if (file && file->size() == static_cast<size_t>(ValueSystem::kFileSize)) {
        std::string plain = *file;
        auto* bytes = reinterpret_cast<uint8_t*>(plain.data());
        // Source and destination are the same copy, so *file keeps the encrypted bytes for the
        // "on_disk" seed.
        fuzz::progressCipher().decrypt(bytes, plain.size(), bytes);
        // The decrypted image opens with the length of the id in two bytes, low byte first: 0x20
        // 0x01 means 0x20 | 0x01 << 8 = 288.
        const size_t idLength = static_cast<uint8_t>(plain[0]) | static_cast<uint8_t>(plain[1])
                                                                     << 8;
        // Without the trailing padding: the target pads again.
        std::string afterId = plain.substr(std::min(plain.size(), 2 + idLength));
        // Keeps 3074 bytes plus the time text; with the 19 characters set above that makes 3093.
        afterId.resize(3074 + store.rollOverTime.size());
        // The first byte of a seed tells its kind: 0 for the whole encrypted file, 1 for the plain
        // content after the id, 2 for that content behind a two-byte cut length.
        made += put(out / "progress", "on_disk", std::string(1, '\0') + *file);
        made += put(out / "progress", "this_device", std::string(1, '\1') + afterId);
        for (uint16_t cut : {1104, 2000, 3152}) {
            // The length goes in low byte first, so 1104 (0x0450) becomes 0x50 0x04. The braces
            // make a string of these two characters; parentheses would mean a count and a fill
            // character.
            const std::string length{static_cast<char>(cut & 0xff), static_cast<char>(cut >> 8)};
            made += put(out / "progress", "cut_" + std::to_string(cut),
                        std::string(1, '\2') + length + afterId);
        }
    }
    // A failure to clean up is ignored, as the seeds are already written by then.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return made;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: fuzz_make_corpora <Resources> <assets> <output>\n");
        return 2;
    }
    eng::setLogSink([](const std::string&) {});
    const fs::path resources = argv[1];
    const fs::path assets = argv[2];
    const fs::path out = argv[3];
    std::error_code ignored;
    // Everything under the output folder is deleted first, so seeds whose source file has gone do
    // not linger. Whatever the third argument names is lost.
    fs::remove_all(out, ignored);

    int seeds = 0;
    seeds += copyFiles(resources, {".csb"}, out / "anim_file");
    seeds += copyFiles(assets / "anim", {".anim"}, out / "anim_source");
    // Sheets' frame lists and particle files share the ending; particle files are named so.
    seeds += copyFiles(resources, {".plist"}, out / "sprite_sheet",
                       [](const std::string& name) { return !isParticleFile(name); });
    seeds += copyFiles(resources, {".plist"}, out / "particles", isParticleFile);
    seeds += put(out / "particles", "sparks", kParticles);
    seeds += copyFiles(resources, {".png", ".pawx"}, out / "picture");
    seeds += copyFiles(resources, {"strings", "strings_en"}, out / "strings");
    for (size_t i = 0; i < kCommandLines.size(); ++i)
        seeds += put(out / "command_line", "line" + std::to_string(i), joined(kCommandLines[i]));
    for (size_t i = 0; i < kTimeAnswers.size(); ++i)
        seeds += put(out / "network_time", "answer" + std::to_string(i), kTimeAnswers[i]);
    seeds += writtenByTheGame(out);
    std::printf("fuzz corpora: %d seeds in %s\n", seeds, out.c_str());
    // Only a run without a single seed fails here; a file that could not be read or written just
    // lowers the count.
    return seeds > 0 ? 0 : 1;
}
