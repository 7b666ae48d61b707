// paw_sfx: renders one effect recipe to a WAV file.
//   paw_sfx <recipe.sfx> <out.wav>
//   paw_sfx --report <file.wav>...   length, peak and RMS of finished files
//   paw_sfx --self-test
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Level.h"
#include "Recipe.h"
#include "Synth.h"
#include "Text.h"
#include "Wav.h"

namespace {

// Errors thrown while reading or parsing already name the file, so they are printed bare; the
// message from writeWav gets the program name in front. Both end in exit code 1.
int renderFile(const std::string& recipePath, const std::string& outPath) {
    try {
        const sound::Recipe recipe =
            sound::parseRecipe(sound::readTextFile(recipePath), recipePath);
        const sound::Audio audio = sound::renderRecipe(recipe);
        std::string error;
        if (!sound::writeWav(outPath, audio, error)) {
            std::fprintf(stderr, "paw_sfx: %s\n", error.c_str());
            return 1;
        }
        return 0;
    } catch (const sound::SourceError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

// Prints one table row per file. A file that cannot be read loses its row and sets the exit code
// to 1, but the rest are still measured.
int report(int argc, char** argv) {
    std::printf("%-22s %8s %8s %8s %10s\n", "file", "seconds", "peak dB", "RMS dB", "loudest dB");
    int status = 0;
    // argv[0] is the program and argv[1] is "--report".
    for (int i = 2; i < argc; ++i) {
        sound::Audio audio;
        std::string error;
        if (!sound::readWav(argv[i], audio, error)) {
            std::fprintf(stderr, "paw_sfx: %s\n", error.c_str());
            status = 1;
            continue;
        }
        const sound::LevelReport level = sound::measureLevel(audio);
        // Only the file name, to suit the 22 columns; a longer one is not cut but pushes the rest
        // of its row to the right.
        const std::string name = std::filesystem::path(argv[i]).filename().string();
        std::printf("%-22s %8.3f %8.2f %8.2f %10.2f\n", name.c_str(), audio.getSeconds(),
                    level.peakDb, level.rmsDb, level.loudestWindowDb);
    }
    return status;
}

// --- self test: the build relies on these properties --------------------------------------

int failures = 0;

void expect(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "self-test FAILED: %s\n", what.c_str());
        ++failures;
    }
}

// The layers cover three ways of placing sounds: one long instance, a random scatter, and a run of
// notes with a rest. With hold 2, c6 sounds from 0 to 0.2 s and g6 from 0.15 to 0.35 s, so they
// overlap. The pink noise and the scatter draw random numbers, which gives the repeatability test
// something to catch.
const char* kSampleRecipe = R"(
length 0.5
layer tone
  wave saw
  pitch 0:a4 0.2:a5 0.4:e5
  vibrato 6 0.4
  formant 800 -> 1200 q 6
  lowpass 4000
  decay 0.3
layer hiss
  wave pink
  scatter 20 over 0.3 gain 0.2 0.6 pitch 0.8 1.2
  for 0.03
  bandpass 2000 q 2
layer ding
  wave sine
  fm 3.5 4 -> 0
  notes c6:0.1 r:0.05 g6:0.1
  hold 2
  echo 0.05 0.4
)";

void testSameRecipeSameBytes() {
    const auto dir = std::filesystem::temp_directory_path();
    const std::string a = (dir / "paw_sfx_selftest_a.wav").string();
    const std::string b = (dir / "paw_sfx_selftest_b.wav").string();
    std::string error;
    const sound::Recipe recipe = sound::parseRecipe(kSampleRecipe, "sample");
    expect(sound::writeWav(a, sound::renderRecipe(recipe), error), "writes a WAV");
    // Parses the text again, so that parsing and rendering both have to repeat exactly.
    expect(
        sound::writeWav(b, sound::renderRecipe(sound::parseRecipe(kSampleRecipe, "sample")), error),
        "writes a second WAV");
    // readTextFile reads in binary, so this compares the whole files, headers included.
    expect(sound::readTextFile(a) == sound::readTextFile(b), "same recipe gives the same bytes");
    std::filesystem::remove(a);
    std::filesystem::remove(b);
}

void testRenderedLevelAndEdges() {
    const sound::Audio audio = sound::renderRecipe(sound::parseRecipe(kSampleRecipe, "sample"));
    // 0.5 s at 44100 Hz. Echoes and held notes cannot make it longer, because renderRecipe cuts
    // every voice at the end of the buffer.
    expect(audio.samples.size() == 22050, "length follows the recipe");
    const sound::LevelReport level = sound::measureLevel(audio);
    expect(level.peakDb <= -0.99, "peak stays under the ceiling");
    expect(level.loudestWindowDb > -30.0, "the sound is not silent");
    double sum = 0.0;
    for (float v : audio.samples)
        sum += v;
    // Not compared with exactly 0: renderRecipe fades the edges after removing the offset, which
    // can move the mean a little.
    expect(std::abs(sum / static_cast<double>(audio.samples.size())) < 1e-3, "no DC offset");
    // An exact comparison works because the fades are the last step and nothing touches the end
    // samples afterwards.
    expect(audio.samples.front() == 0.0f && audio.samples.back() == 0.0f,
           "starts and ends at zero");
}

void testBrokenRecipesAreRefused() {
    struct Case {
        const char* text;
        const char* expected;  // part of the message
    };
    const Case cases[] = {
        {"length 1\n", "at least one 'layer'"},
        {"length 1\nlayer\n  wvae sine\n", "broken:3: unknown layer setting 'wvae'"},
        {"length 1\nlayer\n  wave hum\n", "broken:3: unknown wave 'hum'"},
        {"length x\nlayer\n", "broken:1: 'x' is not a number"},
        {"length 1\nlayer\n  pitch 0:440 0.5\n", "broken:3:"},
        {"length 1\nlayer\n  pitch 0.5:440 0.1:880\n", "must not go backwards"},
        {"length 1\nlayer\n  notes c5\n", "should be <note>:<seconds>"},
        {"length 1\nlayer\n  notes h5:0.1\n", "'h5' is not a note"},
        {"length 1\nlayer\n  repeat 3 0.1\n", "needs 'every <seconds>'"},
        {"length 1\nlayer\n  lowpass 99999\n", "outside"},
        {"length 1\nlayer\n  at 2\n", "starts after the end"},
        {"length 1\nlayer\n  decay 0.1 0.2\n", "unexpected '0.2'"},
    };
    for (const Case& c : cases) {
        // Still empty if the recipe is accepted, which then fails the check below.
        std::string message;
        try {
            sound::parseRecipe(c.text, "broken");
        } catch (const sound::SourceError& e) {
            message = e.what();
        }
        expect(message.find(c.expected) != std::string::npos, std::string("error for <") + c.text +
                                                                  "> mentions <" + c.expected +
                                                                  ">, got <" + message + ">");
    }
}

int selfTest() {
    testSameRecipeSameBytes();
    testRenderedLevelAndEdges();
    testBrokenRecipesAreRefused();
    if (failures == 0) std::printf("paw_sfx self-test passed\n");
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--self-test") return selfTest();
    // Must come before the two-argument form: "--report x.wav" also has two arguments and would be
    // taken for a recipe and an output path.
    if (!args.empty() && args[0] == "--report") return report(argc, argv);
    if (args.size() == 2) return renderFile(args[0], args[1]);
    std::fprintf(stderr,
                 "usage: paw_sfx <recipe.sfx> <out.wav> | --report <file.wav>... | --self-test\n");
    // 2 means wrong usage, 1 a failed job.
    return 2;
}
