// paw_music: note data to MIDI, and a synthesiser's render to the finished music file.
//   paw_music midi <song.txt> <out.mid>
//   paw_music finish <song.txt> <rendered.wav> <out.wav>
//   paw_music --self-test
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "Finish.h"
#include "Level.h"
#include "Midi.h"
#include "Song.h"
#include "Text.h"
#include "Wav.h"

namespace {

// The path goes in twice: once to read the file, once to name it in the parser's error messages.
sound::Song loadSong(const std::string& path) {
    return sound::parseSong(sound::readTextFile(path), path);
}

int writeMidi(const std::string& songPath, const std::string& outPath) {
    const sound::Song song = loadSong(songPath);
    // A looping song is written out twice in a row; testLoopCutHasNoSeam feeds cutLoop a signal of
    // that shape, two loops and a short tail.
    const std::vector<uint8_t> bytes = sound::buildMidi(song, song.loop ? 2 : 1);
    std::ofstream file(outPath, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) throw sound::SourceError("cannot write " + outPath);
    return 0;
}

// Turns read and write failures into SourceError, the type that main catches. finishSong takes the
// song as well as the render, so songPath must name the song the render was made from.
int finish(const std::string& songPath, const std::string& renderPath, const std::string& outPath) {
    const sound::Song song = loadSong(songPath);
    sound::Audio rendered;
    std::string error;
    if (!sound::readWav(renderPath, rendered, error)) throw sound::SourceError(error);
    const sound::Audio out = sound::finishSong(song, rendered);
    if (!sound::writeWav(outPath, out, error)) throw sound::SourceError(error);
    return 0;
}

// --- self test ---------------------------------------------------------------------------

int failures = 0;

// Counts a failure and carries on, so one run shows all of them; selfTest turns the count into the
// exit code.
void expect(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "self-test FAILED: %s\n", what.c_str());
        ++failures;
    }
}

// Each section fills two bars, so "play a b a" makes six. A note without a length takes the one
// before it: c5/8 e5 g5/4 is half a bar, and [ a5/16 g5 ]x4 is eight sixteenths, the other half.
// The g# with a comment behind it checks that only a # at the start of a word is cut off.
const char* kSampleSong = R"(
tempo 120
meter 4/4
loop yes
instrument lead channel 1 program 80
instrument drums channel 10
section a
  lead  | c5/8 e5 g5/4 [ a5/16 g5 ]x4 | c6/2. _/4 |
  drums | [ k/8 h s h ]x2 | k+c/1 |
section b
  lead  | c4+e4+g4/1 | r/2 g#4/4! e4? |  # a sharp, then a comment
play a b a
)";

void testMidiIsStableAndShaped() {
    const sound::Song song = sound::parseSong(kSampleSong, "sample");
    expect(song.getTotalTicks() == 6 * 4 * sound::kTicksPerQuarter, "six bars in the play order");
    const auto once = sound::buildMidi(song, 1);
    // The text is parsed a second time, so the parser has to be repeatable as well as buildMidi.
    expect(once == sound::buildMidi(sound::parseSong(kSampleSong, "sample"), 1),
           "same notes give the same MIDI bytes");
    // The size test must come first, as it guards the iterator arithmetic. A MIDI header chunk
    // takes 14 bytes, 8 for tag and length plus 6 of data, so the first track starts at 14.
    expect(once.size() > 22 && std::string(once.begin(), once.begin() + 4) == "MThd" &&
               std::string(once.begin() + 14, once.begin() + 18) == "MTrk",
           "a standard MIDI file");
    expect(sound::buildMidi(song, 2).size() > once.size(), "two passes are longer than one");
    // 120 quarters a minute: six bars of four beats last 12 s.
    expect(sound::getLoopFrames(song, 44100) == 12 * 44100, "loop length follows the tempo");
}

void testLoopCutHasNoSeam() {
    // A tone that does not fit the loop a whole number of times: a naive cut would jump.
    const size_t loop = 10000;
    sound::Audio rendered;
    rendered.channels = 1;
    for (size_t i = 0; i < 2 * loop + 500; ++i) {
        rendered.samples.push_back(
            static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 441.3 * i / 44100.0)));
    }
    const sound::Audio cut = sound::cutLoop(rendered, loop, 0.03);
    expect(cut.getFrameCount() == loop, "the loop has exactly the loop's length");
    // The steepest step inside the tone, about 0.031, is the yardstick: a seam no larger than that
    // does not stand out from the wave itself.
    double largestStep = 0.0;
    for (size_t i = 1; i < rendered.samples.size(); ++i) {
        largestStep =
            std::max(largestStep,
                     static_cast<double>(std::abs(rendered.samples[i] - rendered.samples[i - 1])));
    }
    const double seam = std::abs(cut.samples.front() - cut.samples.back());
    expect(seam <= largestStep * 1.01, "the end of the loop runs smoothly into its start");
}

void testBrokenSongsAreRefused() {
    const std::string head = "tempo 100\ninstrument lead channel 1\ninstrument drums channel 10\n";
    struct Case {
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        {head + "section a\n  lead | c5/4 d5 e5 | f5/4 |\nplay a\n",
         "song:5: bar line after bar 1"},
        {head + "section a\n  bass | c3/1 |\nplay a\n",
         "song:5: unknown instrument or setting 'bass'"},
        {head + "section a\n  lead | c5/7 |\nplay a\n", "the length must be"},
        {head + "section a\n  lead | x5/4 |\nplay a\n", "'x5' in 'x5/4' is not a note"},
        {head + "section a\n  drums | zz/4 |\nplay a\n", "unknown drum 'zz'"},
        {head + "section a\n  lead | c5/1 |\n  drums | k/1 | k/1 |\nplay a\n",
         "'lead' lasts 1 bars"},
        {head + "section a\n  lead | c5/1 |\n", "no 'play' line"},
        {head + "section a\n  lead | c5/1 |\nplay a b\n", "song:6: unknown section 'b'"},
        {head + "section a\n  lead [ c5/4 d5\nplay a\n", "without a closing"},
        {"tempo fast\n", "song:1: 'fast' is not a tempo"},
        {"instrument a channel 1\ninstrument b channel 1\n", "share channel 1"},
    };
    for (const Case& c : cases) {
        // Stays empty when nothing is thrown; no expected text is found then, so a broken song
        // that gets accepted also counts as a failure.
        std::string message;
        try {
            sound::parseSong(c.text, "song");
        } catch (const sound::SourceError& e) {
            message = e.what();
        }
        expect(message.find(c.expected) != std::string::npos,
               "error for <" + c.text + "> mentions <" + c.expected + ">, got <" + message + ">");
    }
}

int selfTest() {
    testMidiIsStableAndShaped();
    testLoopCutHasNoSeam();
    testBrokenSongsAreRefused();
    if (failures == 0) std::printf("paw_music self-test passed\n");
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 1 && args[0] == "--self-test") return selfTest();
        if (args.size() == 3 && args[0] == "midi") return writeMidi(args[1], args[2]);
        if (args.size() == 4 && args[0] == "finish") return finish(args[1], args[2], args[3]);
    } catch (const sound::SourceError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // Reached for an unknown command or a wrong number of arguments; exit code 2 sets that apart
    // from 1, a failed job.
    std::fprintf(stderr,
                 "usage: paw_music midi <song.txt> <out.mid> | finish <song.txt> <rendered.wav> "
                 "<out.wav> | --self-test\n");
    return 2;
}
