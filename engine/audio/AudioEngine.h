#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace eng {

// Sound effects and background music over SDL_mixer (44100 Hz stereo, 32 effect channels).
//
// Main thread only. No mixer callbacks are installed: what is playing is asked of the mixer
// when needed, so nothing here is touched from the audio thread.
//
// The device opens lazily on the first call that needs it (or through init()). When it cannot
// be opened (no audio device, no driver) one line is logged and sound is off until shutdown():
// every call stays safe, plays return kNoSound, volumes are still remembered.
//
// Names are resolved along FileUtils' search path. A name that resolves to no file is reported
// to MissingAssets as kind "sound" (with or without a device, so asset checks work headless);
// a file that exists but cannot be decoded is logged once and not counted as missing.
// Each effect is loaded once per name; later search path changes do not reload it.
class AudioEngine {
public:
    // Sound ids are positive and never reused within a run; kNoSound means nothing plays.
    static constexpr int kNoSound = -1;
    static constexpr int kEffectChannels = 32;

    static AudioEngine& getInstance();

    // Opens the device now; true when it is open. Failure is remembered until shutdown().
    bool init();
    // Stops everything, frees all sound data and closes the device. The next call opens it
    // again (with the environment of that moment). Volumes survive.
    void shutdown();
    bool isDeviceOpen() const { return deviceOpen_; }

    // Effects. gain 0..1 is multiplied by the effects volume; pitch > 0 (2 = an octave up and
    // half as long, 0.5 = an octave down and twice as long), clamped to 0.25..4 and rounded to
    // hundredths; pan -1 (left) .. 1 (right). When all channels are busy the oldest one-shot
    // effect is cut to make room.
    bool preloadEffect(const std::string& name);
    void unloadEffect(const std::string& name);
    int playEffect(const std::string& name, bool loop = false, float gain = 1.0f,
                   float pitch = 1.0f, float pan = 0.0f);
    bool isEffectPlaying(int soundId) const;  // paused effects count as playing
    void stopEffect(int soundId);             // stale or unknown ids are ignored
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    void setEffectsVolume(float volume);  // 0..1, applies to playing effects too
    float getEffectsVolume() const { return effectsVolume_; }

    // Music: one track at a time. Playing a track replaces the current one.
    bool preloadMusic(const std::string& name);
    void playMusic(const std::string& name, bool loop);
    void stopMusic();  // also releases the track's data
    // A started track that has neither finished nor been stopped; paused counts as playing.
    bool isMusicPlaying() const;
    bool isMusicPaused() const;
    void pauseMusic();
    void resumeMusic();
    void setMusicVolume(float volume);  // 0..1
    float getMusicVolume() const { return musicVolume_; }

    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

private:
    struct ChunkDeleter {
        void operator()(Mix_Chunk* chunk) const;
    };
    struct MusicDeleter {
        void operator()(Mix_Music* music) const;
    };
    using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkDeleter>;
    using MusicPtr = std::unique_ptr<Mix_Music, MusicDeleter>;

    // A copy of an effect resampled to another pitch; the mixer chunk points into samples.
    struct PitchedEffect {
        std::vector<uint8_t> samples;
        ChunkPtr chunk;
        uint64_t lastUse = 0;
    };
    using PitchKey = std::pair<std::string, int>;  // name, pitch in hundredths

    struct ChannelState {
        int soundId = kNoSound;
        float gain = 1.0f;
        bool loop = false;
    };

    AudioEngine() = default;
    ~AudioEngine();

    bool ensureDevice();
    bool openDevice();
    std::string resolve(const std::string& name) const;
    Mix_Chunk* findOrLoadEffect(const std::string& name);
    Mix_Chunk* findOrMakePitched(const std::string& name, Mix_Chunk* original, int pitchKey);
    void trimPitchCache();
    bool isChunkPlaying(const Mix_Chunk* chunk) const;
    int startOnChannel(Mix_Chunk* chunk, bool loop, float gain, float pan);
    int oldestOneShotChannel() const;
    int channelOf(int soundId) const;
    void applyChannelVolume(int channel) const;
    Mix_Music* findOrLoadMusic(const std::string& name);
    void releaseAll();

    bool deviceOpen_ = false;
    bool deviceFailed_ = false;
    float effectsVolume_ = 1.0f;
    float musicVolume_ = 1.0f;
    int nextSoundId_ = 1;
    uint64_t useClock_ = 0;

    std::map<std::string, ChunkPtr> effects_;
    std::map<PitchKey, PitchedEffect> pitched_;
    std::set<std::string> undecodable_;  // logged once, not retried
    std::vector<ChannelState> channels_;

    std::map<std::string, MusicPtr> preloadedMusic_;
    std::string currentMusicName_;
    MusicPtr currentMusic_;
    bool musicPaused_ = false;
};

}  // namespace eng
