// The audio engine is driven through SDL's disk driver (written to /dev/null, about 20 times
// faster than real time) and the final mix is read back through a post-mix tap, so these tests
// hear exactly what would reach a speaker.
#include "engine/audio/AudioEngine.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "engine/store/FileUtils.h"
#include "support/Harness.h"

namespace {

namespace fs = std::filesystem;
using eng::AudioEngine;

// Plays generated sine files through the real mixer and judges the engine by the samples that come
// out. The tap runs on SDL's audio thread and adds each buffer to shared, locked statistics; the
// test thread starts sounds, waits until enough frames have passed, and reads a copy. A test that
// measures sound must call openWithTap first, since the waiting helpers count frames by the tap.
// After a change, buffers already under way are let through before the statistics are reset.
constexpr int kRate = 44100;
constexpr int kLoudThreshold = 64;  // of 32767; a silent mix is exactly 0
// Gives a peak of about 16383, the value the level checks scale from.
constexpr double kSineAmplitude = 0.5;

// Mono 16-bit PCM sine, the simplest file every decoder reads.
void writeSineWav(const fs::path& path, double seconds, double frequency = 440.0) {
    // 0.1 s gives 4410 frames and, at two bytes each, 8820 bytes of data.
    const auto frames = static_cast<uint32_t>(seconds * kRate);
    const uint32_t dataBytes = frames * 2;
    std::ofstream out(path, std::ios::binary);
    // Writes the bytes as they lie in memory; RIFF fields are little-endian, so this relies on a
    // little-endian machine.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
    // data header make 36. A file of 8820 data bytes gets 8856.
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    // Bytes per second: one channel of two bytes per sample.
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    for (uint32_t i = 0; i < frames; ++i) {
        const double phase = 2.0 * M_PI * frequency * i / kRate;
        // Going through int16_t first keeps the bit pattern of negative samples.
        u16(static_cast<uint16_t>(
            static_cast<int16_t>(std::lround(std::sin(phase) * kSineAmplitude * 32767))));
    }
}

// What the mixer produced since the last reset, counted on the audio thread.
struct MixStats {
    int64_t frames = 0;
    // An index counted from the last reset; -1 means nothing loud has been heard, so that 0 stays
    // a valid position.
    int64_t firstLoud = -1;
    int64_t lastLoud = -1;
    // Smaller than the span even for a steady tone, as samples near a zero crossing stay under the
    // threshold.
    int64_t loudFrames = 0;
    int peakLeft = 0;
    int peakRight = 0;
    int risingCrossings = 0;  // on the left side: the number of cycles heard
    // Kept between calls, so a crossing on the border of two buffers is counted. It starts at 0,
    // not below, so the first sample is no crossing.
    Sint16 previousLeft = 0;

    // Both ends count: loud from frame 100 to 4509 is 4410 frames. Quiet gaps inside are included.
    int64_t span() const { return firstLoud < 0 ? 0 : lastLoud - firstLoud + 1; }
};

// Guards g_stats, which the audio thread writes and the test thread reads and resets.
std::mutex g_tapMutex;
MixStats g_stats;

void tapMix(void*, Uint8* stream, int len) {
    std::lock_guard lock(g_tapMutex);
    // A frame is two 16-bit samples, so 4096 bytes hold 1024 frames; openWithTap checks that the
    // device really uses this layout.
    const int frames = len / 4;
    for (int i = 0; i < frames; ++i) {
        Sint16 left;
        Sint16 right;
        // Copied out because the stream is a plain byte buffer; left comes first, right two bytes
        // later.
        std::memcpy(&left, stream + i * 4, 2);
        std::memcpy(&right, stream + i * 4 + 2, 2);
        const int level = std::max(std::abs(left), std::abs(right));
        g_stats.peakLeft = std::max(g_stats.peakLeft, std::abs(static_cast<int>(left)));
        g_stats.peakRight = std::max(g_stats.peakRight, std::abs(static_cast<int>(right)));
        if (g_stats.previousLeft < 0 && left >= 0) ++g_stats.risingCrossings;
        g_stats.previousLeft = left;
        if (level > kLoudThreshold) {
            if (g_stats.firstLoud < 0) g_stats.firstLoud = g_stats.frames;
            g_stats.lastLoud = g_stats.frames;
            ++g_stats.loudFrames;
        }
        // Raised for silent frames too, which lets mixFrames use it as a clock.
        ++g_stats.frames;
    }
}

// Returns a copy, so the caller sees one consistent state while the tap goes on counting.
MixStats readStats() {
    std::lock_guard lock(g_tapMutex);
    return g_stats;
}

// Sets the frame count back to 0 as well, so a reset must not happen while mixFrames is waiting on
// it.
void resetStats() {
    std::lock_guard lock(g_tapMutex);
    g_stats = MixStats{};
}

// A bound for what the mixer thread does in real time; generous, as a loaded machine (the
// sanitizer pass beside other builds) can starve it for seconds.
bool waitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before the deadline, so one that already holds returns true without
    // sleeping.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Lets the mixer run for a while, long enough to finish the buffer it is in.
void mixFrames(int64_t frames) {
    const int64_t start = readStats().frames;
    // Needs the tap installed, or the count never moves and the wait runs into its time limit. A
    // failure leaves only this helper, not the calling test.
    ASSERT_TRUE(waitFor([&] { return readStats().frames >= start + frames; }))
        << "the mixer stopped running";
}

// The default of 8192 frames is about 0.19 s of sound, eight buffers of 1024; the 2048 frames let
// through first are two such buffers.
MixStats hearAfterReset(int64_t frames = 8192) {
    mixFrames(2048);  // whatever was already in flight
    resetStats();
    mixFrames(frames);
    return readStats();
}

// The links under /proc/self/fd hold resolved paths, so the caller must pass a canonical path for
// the comparison to match.
bool isFileOpen(const fs::path& path) {
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // A descriptor may be closed while the folder is being listed; the error code turns that
        // into an empty path instead of an exception.
        if (fs::read_symlink(entry.path(), error) == path) return true;
    }
    return false;
}

// Sets an environment variable for the life of the object and then restores the old value, or
// unsets the variable if there was none.
class EnvVar {
public:
    EnvVar(const char* name, const std::string& value) : name_(name) {
        // Copied into a string, since the pointer from getenv may not survive the setenv below.
        if (const char* old = std::getenv(name)) old_ = old;
        // Tells a variable that was set but empty from one that was not set at all.
        hadOld_ = std::getenv(name) != nullptr;
        setenv(name, value.c_str(), 1);
    }
    ~EnvVar() {
        if (hadOld_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the uses here pass string
    // literals.
    const char* name_;
    std::string old_;
    bool hadOld_ = false;
};

// A fresh device on the disk driver per test, sounds in a private folder on the search path,
// and the log captured.
class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These files hold 4410, 441000 and 22050 frames: one short enough to play out, one that
        // lasts through any measurement, and a track.
        writeSineWav(path("beep.wav"), 0.1);
        writeSineWav(path("long.wav"), 10.0);
        writeSineWav(path("song.wav"), 0.5, 330.0);

        auto& files = eng::FileUtils::instance();
        oldRoot_ = files.resourceRoot();
        oldSearchPaths_ = files.searchPaths();
        files.setResourceRoot(folder_.path());
        files.setSearchPaths({""});
        eng::MissingAssets::reset();

        SDL_LogGetOutputFunction(&oldSdlLog_, &oldSdlLogData_);
        SDL_LogSetOutputFunction(ignoreSdlLog, nullptr);  // the disk driver warns on every open
        // The engine is a singleton, so a device left open by other code is closed here; the next
        // open then sees the disk driver chosen by the members below.
        audio().shutdown();
    }

    void TearDown() override {
        // The tap is taken off before the device closes, and the device closes before the
        // variables and the sound folder go, as members are destroyed after TearDown.
        Mix_SetPostMix(nullptr, nullptr);
        audio().shutdown();
        // Volumes outlast a shutdown, so without this a test that lowered them would change the
        // next one.
        audio().setEffectsVolume(1.0f);
        audio().setMusicVolume(1.0f);
        SDL_LogSetOutputFunction(oldSdlLog_, oldSdlLogData_);
        auto& files = eng::FileUtils::instance();
        files.setResourceRoot(oldRoot_);
        files.setSearchPaths(oldSearchPaths_);
    }

    static AudioEngine& audio() { return AudioEngine::getInstance(); }

    fs::path path(const std::string& name) const { return folder_.file(name); }

    void openWithTap() {
        ASSERT_TRUE(audio().init());
        int frequency = 0;
        Uint16 format = 0;
        int channels = 0;
        // Returns 0 when no device is open, and otherwise fills in what was actually opened.
        ASSERT_NE(Mix_QuerySpec(&frequency, &format, &channels), 0);
        ASSERT_EQ(format, AUDIO_S16SYS);  // the tap reads 16-bit stereo
        ASSERT_EQ(channels, 2);
        ASSERT_EQ(frequency, kRate);
        // Done before the tap goes in, so the counts start clean; the wait at the end proves that
        // the mixer is running.
        resetStats();
        Mix_SetPostMix(tapMix, nullptr);
        mixFrames(1024);
    }

    // Plays a one-shot to its end and returns what was heard.
    MixStats playToEnd(const std::string& name, float gain = 1.0f, float pitch = 1.0f,
                       float pan = 0.0f) {
        // Lets the end of any earlier sound pass before counting starts.
        mixFrames(2048);
        resetStats();
        const int id = audio().playEffect(name, false, gain, pitch, pan);
        // Kept for tests that need the id after the sound has ended, as only the statistics are
        // returned.
        lastPlayedId_ = id;
        EXPECT_GT(id, 0);
        EXPECT_TRUE(waitFor([&] { return !audio().isEffectPlaying(id); }));
        // The engine may report the end before the last buffer has reached the tap, so two more
        // buffers are waited for.
        mixFrames(2048);
        return readStats();
    }

    // Only the main thread logs here, so the capture needs no lock.
    size_t countLogLines(const std::string& part) const {
        const auto& lines = log_.lines();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        });
    }

    static size_t countMissing(const std::string& name) {
        const auto entries = eng::MissingAssets::entries();
        // Entries read as the kind of asset, a blank and the name, so "sound beep.wav" must match
        // in full.
        return std::count(entries.begin(), entries.end(), "sound " + name);
    }

    int lastPlayedId_ = AudioEngine::kNoSound;

private:
    static void ignoreSdlLog(void*, int, SDL_LogPriority, const char*) {}

    // These are members, so they are set before SetUp runs and hold until after TearDown.
    EnvVar driver_{"SDL_AUDIODRIVER", "disk"};
    EnvVar diskFile_{"SDL_DISKAUDIOFILE", "/dev/null"};
    EnvVar diskDelay_{"SDL_DISKAUDIODELAY", "1"};  // ms per buffer of 1024 frames
    test::TempDir folder_;
    test::LogCapture log_;
    std::string oldRoot_;
    std::vector<std::string> oldSearchPaths_;
    SDL_LogOutputFunction oldSdlLog_ = nullptr;
    void* oldSdlLogData_ = nullptr;
};

TEST_F(AudioEngineTest, PlayedEffectIsHeardForItsLength) {
    openWithTap();
    const MixStats heard = playToEnd("beep.wav");
    // 0.1 s at 44100 Hz. The few frames of slack cover quiet samples at the ends, such as the
    // first one, which is exactly 0.
    EXPECT_NEAR(heard.span(), 4410, 10);
    EXPECT_NEAR(heard.peakLeft, kSineAmplitude * 32767, 200);
    EXPECT_NEAR(heard.peakRight, kSineAmplitude * 32767, 200);
}

TEST_F(AudioEngineTest, DeviceOpensOnFirstUse) {
    // Nothing has called init since SetUp closed the device, so playEffect itself must open it.
    EXPECT_FALSE(audio().isDeviceOpen());
    const int id = audio().playEffect("beep.wav");
    EXPECT_GT(id, 0);
    EXPECT_TRUE(audio().isDeviceOpen());
}

TEST_F(AudioEngineTest, PitchScalesTheLengthButKeepsEveryCycle) {
    openWithTap();
    const MixStats unpitched = playToEnd("beep.wav");
    const int64_t normal = unpitched.span();
    ASSERT_GT(normal, 4000);
    EXPECT_NEAR(unpitched.risingCrossings, 44, 1);  // 440 Hz for 0.1 s
    struct Case {
        float pitch;
        double lengthFactor;
    };
    // Pitch 1.5 should leave about 4410 / 1.5 = 2940 frames. Pitch 2 comes again at the end, so a
    // repeated pitch must give the same result after others were used.
    for (const Case& c : {Case{2.0f, 0.5}, Case{0.5f, 2.0}, Case{1.5f, 1 / 1.5}, Case{2.0f, 0.5}}) {
        const MixStats heard = playToEnd("beep.wav", 1.0f, c.pitch);
        EXPECT_NEAR(static_cast<double>(heard.span()) / normal, c.lengthFactor, 0.01)
            << "pitch " << c.pitch;
        // The same cycles in less (or more) time: the tone itself moved.
        EXPECT_NEAR(heard.risingCrossings, unpitched.risingCrossings, 1) << "pitch " << c.pitch;
    }
}

TEST_F(AudioEngineTest, GainAndEffectsVolumeMultiply) {
    openWithTap();
    struct Case {
        float volume;
        float gain;
        double level;
    };
    const double full = kSineAmplitude * 32767;
    for (const Case& c : {Case{1, 1, 1}, Case{1, 0.5f, 0.5}, Case{0.5f, 0.5f, 0.25},
                          Case{0.5f, 1, 0.5}, Case{0, 1, 0}, Case{1, 0, 0}}) {
        audio().setEffectsVolume(c.volume);
        const MixStats heard = playToEnd("beep.wav", c.gain);
        // Volume 0.5 with gain 0.5 should peak near 16383 * 0.25 = 4096, within about 492.
        EXPECT_NEAR(heard.peakLeft, full * c.level, full * 0.03 + 1)
            << "volume " << c.volume << " gain " << c.gain;
        if (c.level == 0) {
            // The tolerance above would let a faint sound through; silence is checked strictly.
            EXPECT_EQ(heard.loudFrames, 0);
        }
    }
}

TEST_F(AudioEngineTest, VolumeChangeReachesPlayingEffects) {
    openWithTap();
    // Looped, so the sound cannot end by itself between the two measurements.
    const int id = audio().playEffect("long.wav", true);
    ASSERT_GT(id, 0);
    audio().setEffectsVolume(0.0f);
    EXPECT_EQ(hearAfterReset().loudFrames, 0);
    // Volume 0 mutes a sound but does not end it; otherwise raising the volume again would bring
    // nothing back.
    EXPECT_TRUE(audio().isEffectPlaying(id));
    audio().setEffectsVolume(1.0f);
    EXPECT_GT(hearAfterReset().loudFrames, 0);
}

TEST_F(AudioEngineTest, PanMovesTheEffectBetweenSides) {
    openWithTap();
    struct Case {
        float pan;
        bool left;
        bool right;
    };
    for (const Case& c : {Case{-1, true, false}, Case{1, false, true}, Case{0, true, true}}) {
        const MixStats heard = playToEnd("beep.wav", 1.0f, 1.0f, c.pan);
        const double full = kSineAmplitude * 32767;
        // A centred sound keeps its full level on both sides, and a full pan leaves the far side
        // silent without making the near side louder.
        EXPECT_NEAR(heard.peakLeft, c.left ? full : 0, 200) << "pan " << c.pan;
        EXPECT_NEAR(heard.peakRight, c.right ? full : 0, 200) << "pan " << c.pan;
    }
}

TEST_F(AudioEngineTest, SoundIdsArePositiveAndNeverReused) {
    std::vector<int> ids;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 3; ++i) {
            ids.push_back(audio().playEffect("beep.wav"));
        }
        audio().shutdown();  // a reopened device must not hand out old ids
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_GT(ids[i], 0);
        if (i > 0) {
            // Strictly rising also across the shutdown between the rounds, which rules out
            // duplicates without comparing every pair.
            EXPECT_GT(ids[i], ids[i - 1]);
        }
    }
}

TEST_F(AudioEngineTest, StopEffectSilencesOnlyThatSound) {
    openWithTap();
    const int first = audio().playEffect("long.wav", true);
    const int second = audio().playEffect("long.wav", true);
    // Both loops play the same file, so the engine must go by id and not by name.
    audio().stopEffect(first);
    EXPECT_FALSE(audio().isEffectPlaying(first));
    EXPECT_TRUE(audio().isEffectPlaying(second));
    audio().stopEffect(second);
    EXPECT_FALSE(audio().isEffectPlaying(second));
    EXPECT_EQ(hearAfterReset().loudFrames, 0);
}

TEST_F(AudioEngineTest, StaleIdDoesNotStopTheSoundThatReusedItsChannel) {
    openWithTap();
    const MixStats heard = playToEnd("beep.wav");  // its channel is free again afterwards
    ASSERT_GT(heard.loudFrames, 0);
    const int staleId = lastPlayedId_;
    const int current = audio().playEffect("long.wav", true);
    ASSERT_NE(current, staleId);
    // Covers an ended sound, values that are never valid ids and one not handed out yet; each must
    // leave the current sound alone.
    for (int id : {staleId, 0, -1, AudioEngine::kNoSound, current + 1000})
        audio().stopEffect(id);
    EXPECT_TRUE(audio().isEffectPlaying(current));
    EXPECT_GT(hearAfterReset().loudFrames, 0);
}

TEST_F(AudioEngineTest, PauseAllResumeAllAndStopAll) {
    openWithTap();
    const int a = audio().playEffect("long.wav", true);
    // The second loop has its own gain and pitch, so the group calls are tried on a pitched sound
    // as well.
    const int b = audio().playEffect("beep.wav", true, 0.5f, 2.0f);
    audio().pauseAllEffects();
    EXPECT_EQ(hearAfterReset().loudFrames, 0);
    EXPECT_TRUE(audio().isEffectPlaying(a));  // paused, not gone
    EXPECT_TRUE(audio().isEffectPlaying(b));

    audio().resumeAllEffects();
    EXPECT_GT(hearAfterReset().loudFrames, 4000);

    audio().stopAllEffects();
    EXPECT_FALSE(audio().isEffectPlaying(a));
    EXPECT_FALSE(audio().isEffectPlaying(b));
    EXPECT_EQ(hearAfterReset().loudFrames, 0);
}

TEST_F(AudioEngineTest, EffectPlayedWhilePausedStillSounds) {
    openWithTap();
    audio().playEffect("long.wav", true);
    audio().pauseAllEffects();
    // The pause holds only what was playing when it was called. The paused loop adds nothing to
    // the mix, so the span is that of the beep alone.
    const MixStats heard = playToEnd("beep.wav");
    EXPECT_NEAR(heard.span(), 4410, 10);
}

TEST_F(AudioEngineTest, FullChannelsCutTheOldestOneShotButNeverALoop) {
    openWithTap();
    std::vector<int> loops;
    // Leaves exactly one channel free, which the first one-shot takes; the second can then play
    // only by cutting it.
    for (int i = 0; i < AudioEngine::kEffectChannels - 1; ++i) {
        loops.push_back(audio().playEffect("beep.wav", true));
    }
    const int oldOneShot = audio().playEffect("long.wav");
    const int newOneShot = audio().playEffect("long.wav");
    ASSERT_GT(newOneShot, 0);
    EXPECT_FALSE(audio().isEffectPlaying(oldOneShot));
    EXPECT_TRUE(audio().isEffectPlaying(newOneShot));
    for (int loop : loops)
        EXPECT_TRUE(audio().isEffectPlaying(loop));

    // Frees the last channel for one more loop. With no one-shot left to cut, the next request
    // must be refused.
    audio().stopEffect(newOneShot);
    audio().playEffect("beep.wav", true);  // now every channel loops
    EXPECT_EQ(audio().playEffect("beep.wav"), AudioEngine::kNoSound);
}

TEST_F(AudioEngineTest, ManyPitchesInARowStaySafe) {
    openWithTap();
    int last = AudioEngine::kNoSound;
    for (int step = 0; step < 120; ++step) {
        // Runs from pitch 0.4 to 0.4 + 119 * 0.02 = 2.78 without waiting, so new sounds keep
        // taking channels from older ones.
        last = audio().playEffect("beep.wav", false, 0.9f, 0.4f + step * 0.02f);
        ASSERT_GT(last, 0);
    }
    const int looped = audio().playEffect("beep.wav", true, 1.0f, 1.37f);
    EXPECT_TRUE(audio().isEffectPlaying(looped));
    audio().unloadEffect("beep.wav");  // frees its chunks while some still play
    // Unloading must stop the sounds that use the file, even a looping one.
    EXPECT_FALSE(audio().isEffectPlaying(looped));
    EXPECT_GT(audio().playEffect("beep.wav", false, 1.0f, 3.0f), 0);  // loads again
}

TEST_F(AudioEngineTest, MissingFilePlaysNothingAndIsReportedOnce) {
    openWithTap();
    const std::string name = "no_such_sound.wav";
    // The first of several attempts by different calls; the counts below show that they share a
    // single report per name.
    EXPECT_FALSE(audio().preloadEffect(name));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(audio().playEffect(name), AudioEngine::kNoSound);
    EXPECT_EQ(audio().playEffect(name, true, 1.0f, 2.0f), AudioEngine::kNoSound);
    audio().unloadEffect(name);
    EXPECT_EQ(countMissing(name), 1u);
    EXPECT_EQ(countLogLines("missing: sound " + name), 1u);

    const std::string track = "no_such_track.mp3";
    EXPECT_FALSE(audio().preloadMusic(track));
    audio().playMusic(track, true);
    EXPECT_FALSE(audio().isMusicPlaying());
    EXPECT_EQ(countMissing(track), 1u);
    EXPECT_EQ(hearAfterReset().loudFrames, 0);
}

TEST_F(AudioEngineTest, DamagedFileIsLoggedOnceButNotMissing) {
    openWithTap();
    // Starts like a wave file but cannot be decoded. The file is there, so it must be logged
    // without being listed as missing.
    std::ofstream(path("broken.wav")) << "RIFF this is not a wave file at all";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(audio().playEffect("broken.wav"), AudioEngine::kNoSound);
    EXPECT_EQ(countLogLines("broken.wav"), 1u);
    EXPECT_EQ(countMissing("broken.wav"), 0u);

    audio().playMusic("broken.wav", false);
    EXPECT_FALSE(audio().isMusicPlaying());
    EXPECT_EQ(countMissing("broken.wav"), 0u);
}

TEST_F(AudioEngineTest, MusicPlaysPausesAndStopReleasesIt) {
    openWithTap();
    // Resolved to match the links isFileOpen reads, and taken while the file exists, as canonical
    // requires.
    const fs::path songPath = fs::canonical(path("song.wav"));
    audio().playMusic("song.wav", true);
    EXPECT_TRUE(audio().isMusicPlaying());
    // 30000 frames are more than the 22050 of the track, so this many loud frames need a second
    // round.
    EXPECT_GT(hearAfterReset(30000).loudFrames, 20000);  // longer than the track: it loops

    audio().pauseMusic();
    // A paused track still counts as playing; only stopping or reaching the end changes that.
    EXPECT_TRUE(audio().isMusicPlaying());
    EXPECT_TRUE(audio().isMusicPaused());
    EXPECT_EQ(hearAfterReset().loudFrames, 0);
    audio().resumeMusic();
    EXPECT_FALSE(audio().isMusicPaused());
    EXPECT_GT(hearAfterReset().loudFrames, 0);

    ASSERT_TRUE(isFileOpen(songPath)) << "expected the track to be streamed from its file";
    audio().stopMusic();
    EXPECT_FALSE(audio().isMusicPlaying());
    // Stopping must close the file as well as silence the track.
    EXPECT_FALSE(isFileOpen(songPath));
    EXPECT_EQ(hearAfterReset().loudFrames, 0);
}

TEST_F(AudioEngineTest, MusicVolumeAndEndOfATrack) {
    openWithTap();
    audio().setMusicVolume(0.0f);
    audio().playMusic("song.wav", false);
    EXPECT_EQ(hearAfterReset().loudFrames, 0);
    audio().setMusicVolume(0.5f);
    // Kept short so that it ends within the track: about 10240 frames have gone by, and this takes
    // 4096 more of the 22050.
    const MixStats half = hearAfterReset(2048);
    EXPECT_NEAR(half.peakLeft, kSineAmplitude * 32767 * 0.5, 300);

    // Played once, the track ends by itself and no longer counts as playing.
    EXPECT_TRUE(waitFor([] { return !audio().isMusicPlaying(); }));
    audio().pauseMusic();  // pausing what has ended leaves it ended
    EXPECT_FALSE(audio().isMusicPlaying());
    EXPECT_FALSE(audio().isMusicPaused());
}

TEST_F(AudioEngineTest, NewTrackReplacesTheCurrentOne) {
    openWithTap();
    writeSineWav(path("other.wav"), 0.5, 550.0);
    const fs::path songPath = fs::canonical(path("song.wav"));
    // Preloaded first, so playing another track in between must not spoil the later switch to this
    // one.
    ASSERT_TRUE(audio().preloadMusic("other.wav"));
    audio().playMusic("song.wav", true);
    audio().playMusic("other.wav", true);
    EXPECT_TRUE(audio().isMusicPlaying());
    // The replaced track must give up its file, not just fall silent.
    EXPECT_FALSE(isFileOpen(songPath));
    EXPECT_GT(hearAfterReset().loudFrames, 0);
    audio().playMusic("other.wav", true);  // the same track again just restarts it
    EXPECT_TRUE(audio().isMusicPlaying());
}

TEST_F(AudioEngineTest, Mp3EffectsAndMusicPlay) {
    // The shell's exit status tells whether the encoder is installed; the test is skipped where it
    // is not.
    if (std::system("command -v lame >/dev/null 2>&1") != 0) GTEST_SKIP() << "no lame encoder";
    const std::string command = "lame --quiet -b 128 '" + path("song.wav").string() + "' '" +
                                path("song.mp3").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    openWithTap();

    // The track is 22050 frames long, and the check allows 2 percent, or 441 frames per half
    // second doubled to 882.
    const MixStats effect = playToEnd("song.mp3");
    // The encoder pads both ends; the decoder should drop the padding again (gapless).
    EXPECT_NEAR(effect.span(), 0.5 * kRate, 0.02 * kRate);
    // Lossy coding changes the peak, so this is a loose lower bound under the 16383 of the source.
    EXPECT_GT(effect.peakLeft, 10000);

    audio().playMusic("song.mp3", true);
    EXPECT_TRUE(audio().isMusicPlaying());
    EXPECT_GT(hearAfterReset().loudFrames, 4000);
    audio().stopMusic();
    EXPECT_FALSE(audio().isMusicPlaying());
}

TEST_F(AudioEngineTest, WithoutADeviceEverythingIsSafeAndSilent) {
    // Overrides the fixture's driver for this test only; as a local it is undone before TearDown
    // runs.
    EnvVar impossible("SDL_AUDIODRIVER", "none-such");
    EXPECT_FALSE(audio().init());
    EXPECT_FALSE(audio().isDeviceOpen());

    EXPECT_FALSE(audio().preloadEffect("beep.wav"));
    EXPECT_EQ(audio().playEffect("beep.wav", true, 0.5f, 2.0f, -1.0f), AudioEngine::kNoSound);
    EXPECT_FALSE(audio().isEffectPlaying(1));
    audio().stopEffect(1);
    audio().pauseAllEffects();
    audio().resumeAllEffects();
    audio().stopAllEffects();
    audio().unloadEffect("beep.wav");
    audio().setEffectsVolume(0.25f);
    // A volume is stored even when there is no device to apply it to.
    EXPECT_FLOAT_EQ(audio().getEffectsVolume(), 0.25f);  // remembered for the lifecycle

    EXPECT_FALSE(audio().preloadMusic("song.wav"));
    audio().playMusic("song.wav", true);
    EXPECT_FALSE(audio().isMusicPlaying());
    EXPECT_FALSE(audio().isMusicPaused());
    audio().pauseMusic();
    audio().resumeMusic();
    audio().stopMusic();
    audio().setMusicVolume(0.3f);
    EXPECT_FLOAT_EQ(audio().getMusicVolume(), 0.3f);
    // Tried again after all the calls above; it must fail again without adding to the single log
    // line counted next.
    EXPECT_FALSE(audio().init());

    EXPECT_EQ(countLogLines("audio:"), 1u);
    EXPECT_EQ(countMissing("beep.wav"), 0u);  // no device is not a missing file

    // Asset checks still work headless.
    const std::string name = "missing_without_device.wav";
    // The file is looked up even though nothing can play, so a missing name is still recorded.
    EXPECT_EQ(audio().playEffect(name), AudioEngine::kNoSound);
    EXPECT_EQ(countMissing(name), 1u);
}

TEST_F(AudioEngineTest, VolumesAreClampedAndSurviveShutdown) {
    audio().setEffectsVolume(3.0f);
    // Values are held between 0 and 1: 3 becomes 1 and -1 becomes 0.
    EXPECT_FLOAT_EQ(audio().getEffectsVolume(), 1.0f);
    audio().setEffectsVolume(-1.0f);
    EXPECT_FLOAT_EQ(audio().getEffectsVolume(), 0.0f);
    audio().setMusicVolume(0.3f);
    // The volumes are read back after this with the device closed, so they must not be stored in
    // the mixer alone.
    audio().shutdown();
    EXPECT_FLOAT_EQ(audio().getMusicVolume(), 0.3f);
    EXPECT_FLOAT_EQ(audio().getEffectsVolume(), 0.0f);
}

}  // namespace
