/*
 * Plays sound effects and one music track at a time through SDL_mixer, whose functions are looked
 * up at run time. The device opens on init or on the first load that needs it, and a failure is
 * remembered until shutdown. An effect is decoded once and cached by name, resampled into a second
 * cache if another pitch is asked for, then started on a mixer channel under a fresh sound id.
 * Music moves from the preloaded set into a single current slot when played. All sound data has to
 * be released while the device is still open.
 */
#include "engine/audio/AudioEngine.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "engine/base/Log.h"
#include "engine/base/SystemLibrary.h"
#include "engine/store/FileUtils.h"

namespace eng {

namespace {

constexpr const char* kMixerLibrary = "libSDL2_mixer-2.0.so.0";
constexpr int kSampleRate = 44100;
constexpr int kOutputChannels = 2;
// At 44100 frames per second, one buffer holds about 23 ms of sound.
constexpr int kBufferFrames = 1024;
// These limits also bound the size of a resampled copy: at 0.25 it is four times as long as the
// original, at 4 a quarter.
constexpr float kMinPitch = 0.25f;
constexpr float kMaxPitch = 4.0f;
constexpr int kUnitPitch = 100;  // pitches are cached in hundredths
// The end screen counts up with a rising pitch, so a run makes a few dozen variants at most.
constexpr size_t kMaxPitchedEffects = 48;

// SDL2_mixer is opened with the sound device, not at launch: with its decoders and what they
// bring in (FluidSynth, JACK, GLib, libsndfile and more) it was a good part of the dynamic
// loader's work before the first frame. Every call below is made only once it is open.
struct MixerLibrary {
    // decltype takes each signature from the SDL_mixer header without calling or linking the
    // function. A new function needs a member here and a matching bind line in mixerLibrary().
    decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&::Mix_FreeMusic) FreeMusic = nullptr;
    decltype(&::Mix_GetChunk) GetChunk = nullptr;
    decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&::Mix_HaltMusic) HaltMusic = nullptr;
    decltype(&::Mix_Init) Init = nullptr;
    decltype(&::Mix_LoadMUS) LoadMUS = nullptr;
    decltype(&::Mix_LoadWAV) LoadWAV = nullptr;
    decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&::Mix_Pause) Pause = nullptr;
    decltype(&::Mix_PauseMusic) PauseMusic = nullptr;
    decltype(&::Mix_PlayChannel) PlayChannel = nullptr;
    decltype(&::Mix_PlayMusic) PlayMusic = nullptr;
    decltype(&::Mix_Playing) Playing = nullptr;
    decltype(&::Mix_PlayingMusic) PlayingMusic = nullptr;
    decltype(&::Mix_QuerySpec) QuerySpec = nullptr;
    decltype(&::Mix_QuickLoad_RAW) QuickLoad_RAW = nullptr;
    decltype(&::Mix_Quit) Quit = nullptr;
    decltype(&::Mix_Resume) Resume = nullptr;
    decltype(&::Mix_ResumeMusic) ResumeMusic = nullptr;
    decltype(&::Mix_SetPanning) SetPanning = nullptr;
    decltype(&::Mix_Volume) Volume = nullptr;
    decltype(&::Mix_VolumeMusic) VolumeMusic = nullptr;
};

const MixerLibrary* mixerLibrary() {
    // A function-local static runs this once, so the outcome is kept for the life of the process,
    // a null included. Retrying after a failed load gives the same null.
    static const MixerLibrary* opened = []() -> const MixerLibrary* {
        static SystemLibrary file(kMixerLibrary, "audio", "sound is off");
        static MixerLibrary library;
        file.bind(library.AllocateChannels, "Mix_AllocateChannels");
        file.bind(library.CloseAudio, "Mix_CloseAudio");
        file.bind(library.FreeChunk, "Mix_FreeChunk");
        file.bind(library.FreeMusic, "Mix_FreeMusic");
        file.bind(library.GetChunk, "Mix_GetChunk");
        file.bind(library.HaltChannel, "Mix_HaltChannel");
        file.bind(library.HaltMusic, "Mix_HaltMusic");
        file.bind(library.Init, "Mix_Init");
        file.bind(library.LoadMUS, "Mix_LoadMUS");
        file.bind(library.LoadWAV, "Mix_LoadWAV");
        file.bind(library.OpenAudio, "Mix_OpenAudio");
        file.bind(library.Pause, "Mix_Pause");
        file.bind(library.PauseMusic, "Mix_PauseMusic");
        file.bind(library.PlayChannel, "Mix_PlayChannel");
        file.bind(library.PlayMusic, "Mix_PlayMusic");
        file.bind(library.Playing, "Mix_Playing");
        file.bind(library.PlayingMusic, "Mix_PlayingMusic");
        file.bind(library.QuerySpec, "Mix_QuerySpec");
        file.bind(library.QuickLoad_RAW, "Mix_QuickLoad_RAW");
        file.bind(library.Quit, "Mix_Quit");
        file.bind(library.Resume, "Mix_Resume");
        file.bind(library.ResumeMusic, "Mix_ResumeMusic");
        file.bind(library.SetPanning, "Mix_SetPanning");
        file.bind(library.Volume, "Mix_Volume");
        file.bind(library.VolumeMusic, "Mix_VolumeMusic");
        // The table is handed out only when the library reports itself complete; otherwise
        // openDevice() sees null and sound stays off.
        return file.complete() ? &library : nullptr;
    }();
    return opened;
}

const MixerLibrary& mixer() {
    // Dereferences without a check, so callers must know the library is open. An open device, a
    // loaded chunk or track, or a non-empty channels_ each implies that.
    return *mixerLibrary();
}

float clampUnit(float value) {
    // std::clamp would let NaN through to the rounding later on. Infinity is treated the same way
    // and gives silence, not full volume.
    if (!std::isfinite(value)) return 0.0f;
    return std::clamp(value, 0.0f, 1.0f);
}

int toMixerVolume(float volume) {
    // MIX_MAX_VOLUME is 128, so 0.5 gives 64.
    return static_cast<int>(std::lround(clampUnit(volume) * MIX_MAX_VOLUME));
}

// Turns a pitch into a whole number that can serve as a cache key: 1.234 gives 123 and 10 is
// limited to 400. A pitch of 1.004 rounds to 100 and so plays the original. NaN and infinity count
// as normal pitch.
int pitchInHundredths(float pitch) {
    if (!std::isfinite(pitch)) pitch = 1.0f;
    pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
    return static_cast<int>(std::lround(pitch * kUnitPitch));
}

Uint8 panToLevel(float side) {
    // Called with 1 - pan for the left and 1 + pan for the right, so panning only turns down the
    // far side. A pan of 0.5 gives 128 and 255, and -1 gives 255 and 0.
    return static_cast<Uint8>(std::lround(255.0f * std::clamp(side, 0.0f, 1.0f)));
}

// Plays `in` faster or slower by reading it at `step` frames per output frame. 16-bit samples
// (what we ask the device for) are interpolated linearly; any other format falls back to the
// nearest frame, which is coarser but still right in length.
std::vector<uint8_t> resample(const uint8_t* in, size_t inBytes, Uint16 format, int channels,
                              double step) {
    const size_t sampleBytes = SDL_AUDIO_BITSIZE(format) / 8;
    // One frame holds a sample for every channel, so 16-bit stereo takes 4 bytes.
    const size_t frameBytes = sampleBytes * static_cast<size_t>(channels);
    // The division drops an incomplete frame at the end of the input.
    const size_t inFrames = inBytes / frameBytes;
    if (inFrames == 0) return {};
    // A step of 2 turns 1000 frames into 500, and 0.25 turns them into 4000. Very short input
    // still yields one frame, so only empty input gives an empty result.
    const size_t outFrames = std::max<size_t>(1, static_cast<size_t>(inFrames / step));
    std::vector<uint8_t> out(outFrames * frameBytes);

    const bool linear = format == AUDIO_S16SYS;
    for (size_t frame = 0; frame < outFrames; ++frame) {
        // Computed from the frame number each time and not summed up, so rounding errors do not
        // build up over a long sound.
        const double position = static_cast<double>(frame) * step;
        // The limit keeps the read inside the input whatever the rounding does.
        const size_t first = std::min(static_cast<size_t>(position), inFrames - 1);
        uint8_t* target = out.data() + frame * frameBytes;
        if (!linear) {
            std::memcpy(target, in + first * frameBytes, frameBytes);
            continue;
        }
        // The last frame has no successor and is blended with itself.
        const size_t second = std::min(first + 1, inFrames - 1);
        const double weight = position - static_cast<double>(first);
        for (int channel = 0; channel < channels; ++channel) {
            Sint16 a;
            Sint16 b;
            // Copied through memcpy because the input is a plain byte buffer, which promises no
            // alignment for 16-bit reads.
            std::memcpy(&a, in + first * frameBytes + channel * sampleBytes, sampleBytes);
            std::memcpy(&b, in + second * frameBytes + channel * sampleBytes, sampleBytes);
            // The subtraction is done in int, so even -32768 to 32767 does not overflow, and a
            // value between two samples fits a sample again. With 100 and 200 at weight 0.5 the
            // result is 150.
            const auto mixed = static_cast<Sint16>(std::lround(a + (b - a) * weight));
            std::memcpy(target + channel * sampleBytes, &mixed, sampleBytes);
        }
    }
    return out;
}

}  // namespace

void AudioEngine::ChunkDeleter::operator()(Mix_Chunk* chunk) const {
    mixer().FreeChunk(chunk);
}
void AudioEngine::MusicDeleter::operator()(Mix_Music* music) const {
    mixer().FreeMusic(music);
}

AudioEngine& AudioEngine::getInstance() {
    static AudioEngine engine;
    return engine;
}

AudioEngine::~AudioEngine() {
    // Harmless after an explicit shutdown(): the device is then marked closed and the containers
    // are empty, so no mixer call is made.
    shutdown();
}

// ---- device ----

bool AudioEngine::init() {
    return ensureDevice();
}

bool AudioEngine::ensureDevice() {
    if (deviceOpen_) return true;
    // Remembering the failure keeps every later sound from trying the device and logging again.
    // shutdown() clears it, so init() can then make a new attempt.
    if (deviceFailed_) return false;
    deviceOpen_ = openDevice();
    deviceFailed_ = !deviceOpen_;
    return deviceOpen_;
}

bool AudioEngine::openDevice() {
    // Has to come first, as every mixer() call below depends on it. Each later failure undoes what
    // was set up before it.
    if (!mixerLibrary()) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log("audio: no audio driver (%s); sound is off", SDL_GetError());
        return false;
    }
    if (mixer().OpenAudio(kSampleRate, AUDIO_S16SYS, kOutputChannels, kBufferFrames) != 0) {
        log("audio: cannot open the audio device (%s); sound is off", Mix_GetError());
        // Balances the SDL_InitSubSystem call above, since shutdown() only does so for a device
        // that did open.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // Mix_Init returns the decoders that are available. Lacking mp3 is only logged, because other
    // formats can still play.
    if ((mixer().Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) {
        log("audio: no mp3 decoder (%s); mp3 files will not play", Mix_GetError());
    }
    mixer().AllocateChannels(kEffectChannels);
    // Index i in channels_ describes mixer channel i, so both must have the same size.
    channels_.assign(kEffectChannels, ChannelState{});
    // Applies a music volume that was set while the device was closed and could only be stored.
    mixer().VolumeMusic(toMixerVolume(musicVolume_));
    return true;
}

void AudioEngine::shutdown() {
    if (deviceOpen_) {
        // Playback stops first so that nothing is reading the sound data while it is freed; -1
        // means all channels.
        mixer().HaltChannel(-1);
        mixer().HaltMusic();
    }
    releaseAll();
    if (deviceOpen_) {
        mixer().CloseAudio();
        mixer().Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    deviceOpen_ = false;
    deviceFailed_ = false;
}

// Sound data must go before the device closes.
void AudioEngine::releaseAll() {
    currentMusic_.reset();
    currentMusicName_.clear();
    musicPaused_ = false;
    preloadedMusic_.clear();
    pitched_.clear();
    effects_.clear();
    undecodable_.clear();
    // With no channel entries left, the loops over channels_ do nothing and make no mixer calls
    // once the device has closed.
    channels_.clear();
}

std::string AudioEngine::resolve(const std::string& name) const {
    std::string path = FileUtils::instance().fullPathFor(name);
    if (path.empty()) MissingAssets::report("sound", name);
    return path;
}

// ---- effects ----

bool AudioEngine::preloadEffect(const std::string& name) {
    return findOrLoadEffect(name) != nullptr;
}

Mix_Chunk* AudioEngine::findOrLoadEffect(const std::string& name) {
    // A cached effect returns before its path is resolved, so a name keeps its first sound until
    // unloadEffect() or shutdown().
    if (auto found = effects_.find(name); found != effects_.end()) return found->second.get();
    const std::string path = resolve(name);
    // The path is checked first, so a missing file does not cause the device to open.
    if (path.empty() || !ensureDevice() || undecodable_.count(name) != 0) return nullptr;

    ChunkPtr chunk(mixer().LoadWAV(path.c_str()));
    if (!chunk) {
        log("audio: cannot decode effect %s (%s)", path.c_str(), Mix_GetError());
        // Later calls skip the decoding and the log line, until unloadEffect() or shutdown()
        // forgets the name.
        undecodable_.insert(name);
        return nullptr;
    }
    // Taken before the move, which empties chunk. The cache owns the sound; callers only borrow
    // the pointer.
    Mix_Chunk* loaded = chunk.get();
    effects_.emplace(name, std::move(chunk));
    return loaded;
}

// Removes the effect at every pitch, as the variants are keyed by name and pitch. Forgetting a
// failed decode also lets the next play try the file again.
void AudioEngine::unloadEffect(const std::string& name) {
    // Freeing a chunk halts the channels that play it, so nothing reads freed samples.
    std::erase_if(pitched_, [&](const auto& entry) { return entry.first.first == name; });
    effects_.erase(name);
    undecodable_.erase(name);
}

int AudioEngine::playEffect(const std::string& name, bool loop, float gain, float pitch,
                            float pan) {
    Mix_Chunk* chunk = findOrLoadEffect(name);
    if (chunk == nullptr) return kNoSound;
    const int pitchKey = pitchInHundredths(pitch);
    // The unchanged pitch uses the original directly and takes no room in the pitch cache.
    if (pitchKey != kUnitPitch) chunk = findOrMakePitched(name, chunk, pitchKey);
    if (chunk == nullptr) return kNoSound;

    const int channel = startOnChannel(chunk, loop, gain, pan);
    if (channel < 0) return kNoSound;
    return channels_[channel].soundId;
}

Mix_Chunk* AudioEngine::findOrMakePitched(const std::string& name, Mix_Chunk* original,
                                          int pitchKey) {
    const PitchKey key{name, pitchKey};
    if (auto found = pitched_.find(key); found != pitched_.end()) {
        // A counter serves as the clock: a higher value means used more recently, which is what
        // trimPitchCache() compares.
        found->second.lastUse = ++useClock_;
        return found->second.chunk.get();
    }
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    // Asks for the format the device really got, which may differ from the one requested.
    // Mix_LoadWAV has already converted the samples to it.
    mixer().QuerySpec(&frequency, &format, &channels);
    // Pitch 150 gives a step of 1.5, so 3000 frames become 2000 and the sound is both higher and
    // shorter.
    const double step = static_cast<double>(pitchKey) / kUnitPitch;

    PitchedEffect variant;
    variant.samples = resample(original->abuf, original->alen, format, channels, step);
    if (variant.samples.empty()) return nullptr;
    // The chunk only points at our buffer; freeing it leaves the buffer to us.
    variant.chunk.reset(
        mixer().QuickLoad_RAW(variant.samples.data(), static_cast<Uint32>(variant.samples.size())));
    if (!variant.chunk) return nullptr;
    variant.lastUse = ++useClock_;
    // Trimmed before the insert, so the new variant cannot be the one dropped. With 48 cached, one
    // goes and the new one makes 48 again.
    trimPitchCache();
    Mix_Chunk* made = variant.chunk.get();
    // Moving a vector keeps its heap buffer, so the address the chunk holds stays right after the
    // move.
    pitched_.emplace(key, std::move(variant));
    return made;
}

// Drops the least recently used variants that are not sounding right now.
void AudioEngine::trimPitchCache() {
    while (pitched_.size() >= kMaxPitchedEffects) {
        auto oldest = pitched_.end();
        for (auto entry = pitched_.begin(); entry != pitched_.end(); ++entry) {
            // Freeing a chunk would cut off the channel playing it, so sounding variants are
            // passed over even if that leaves the cache above its limit.
            if (isChunkPlaying(entry->second.chunk.get())) continue;
            if (oldest == pitched_.end() || entry->second.lastUse < oldest->second.lastUse) {
                oldest = entry;
            }
        }
        if (oldest == pitched_.end()) return;  // all busy: grow for now
        pitched_.erase(oldest);
    }
}

bool AudioEngine::isChunkPlaying(const Mix_Chunk* chunk) const {
    for (int channel = 0; channel < static_cast<int>(channels_.size()); ++channel) {
        // The mixer can still report a channel's last chunk after it has ended, so the chunk only
        // counts while the channel is playing. The pointer is compared and not read.
        if (mixer().Playing(channel) != 0 && mixer().GetChunk(channel) == chunk) return true;
    }
    return false;
}

// Picks a free channel (or cuts the oldest one-shot), sets its volume and pan, then starts it,
// so the first mixed buffer already sounds as asked.
int AudioEngine::startOnChannel(Mix_Chunk* chunk, bool loop, float gain, float pan) {
    int channel = -1;
    for (int candidate = 0; candidate < static_cast<int>(channels_.size()); ++candidate) {
        // The mixer counts a paused channel as playing, so paused effects keep their channels.
        if (mixer().Playing(candidate) == 0) {
            channel = candidate;
            break;
        }
    }
    if (channel < 0) {
        channel = oldestOneShotChannel();
        // Every channel holds a loop, and loops are not cut, so the new sound is not played.
        if (channel < 0) return -1;
        mixer().HaltChannel(channel);
    }
    // Has to be set before applyChannelVolume(), which reads the gain from here. The fresh id
    // replaces the old one, so a caller holding the old id can no longer reach this channel.
    channels_[channel] = ChannelState{nextSoundId_++, clampUnit(gain), loop};
    applyChannelVolume(channel);
    // NaN or infinity plays centred.
    if (!std::isfinite(pan)) pan = 0.0f;
    // Both sides at full level removes the panning effect from the channel.
    mixer().SetPanning(channel, panToLevel(1.0f - pan), panToLevel(1.0f + pan));
    // The mixer counts repeats here: -1 repeats without end and 0 plays once.
    if (mixer().PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
        log("audio: cannot play an effect (%s)", Mix_GetError());
        // Clears the entry so that the id of a sound that did not start is not left on the
        // channel.
        channels_[channel] = ChannelState{};
        return -1;
    }
    return channel;
}

int AudioEngine::oldestOneShotChannel() const {
    int oldest = -1;
    for (int channel = 0; channel < static_cast<int>(channels_.size()); ++channel) {
        const ChannelState& state = channels_[channel];
        if (state.loop) continue;
        // Ids are handed out in rising order, so the lowest one belongs to the sound started
        // first.
        if (oldest < 0 || state.soundId < channels_[oldest].soundId) oldest = channel;
    }
    return oldest;
}

int AudioEngine::channelOf(int soundId) const {
    if (soundId <= 0) return -1;
    for (int channel = 0; channel < static_cast<int>(channels_.size()); ++channel) {
        // An entry keeps its id after the sound ends, so the id alone does not prove that it is
        // still sounding.
        if (channels_[channel].soundId == soundId && mixer().Playing(channel) != 0) return channel;
    }
    return -1;
}

void AudioEngine::applyChannelVolume(int channel) const {
    // The two factors multiply: an overall volume of 0.5 and a gain of 0.5 give 0.25, which is 32
    // of 128.
    mixer().Volume(channel, toMixerVolume(effectsVolume_ * channels_[channel].gain));
}

bool AudioEngine::isEffectPlaying(int soundId) const {
    return channelOf(soundId) >= 0;
}

void AudioEngine::stopEffect(int soundId) {
    const int channel = channelOf(soundId);
    // An id whose sound has ended or lost its channel finds no channel, so a late stop cannot hit
    // another sound.
    if (channel >= 0) mixer().HaltChannel(channel);
}

void AudioEngine::stopAllEffects() {
    if (deviceOpen_) mixer().HaltChannel(-1);
}

void AudioEngine::pauseAllEffects() {
    if (deviceOpen_) mixer().Pause(-1);
}

void AudioEngine::resumeAllEffects() {
    if (deviceOpen_) mixer().Resume(-1);
}

void AudioEngine::setEffectsVolume(float volume) {
    // Stored even while the device is closed; the loop then has no channels to visit, and effects
    // started later read the stored value.
    effectsVolume_ = clampUnit(volume);
    for (int channel = 0; channel < static_cast<int>(channels_.size()); ++channel) {
        applyChannelVolume(channel);
    }
}

// ---- music ----

bool AudioEngine::preloadMusic(const std::string& name) {
    return findOrLoadMusic(name) != nullptr;
}

Mix_Music* AudioEngine::findOrLoadMusic(const std::string& name) {
    // The current track has been moved out of the preloaded set, so it must be looked for here or
    // it would be loaded a second time.
    if (currentMusic_ && currentMusicName_ == name) return currentMusic_.get();
    if (auto found = preloadedMusic_.find(name); found != preloadedMusic_.end()) {
        return found->second.get();
    }
    const std::string path = resolve(name);
    if (path.empty() || !ensureDevice()) return nullptr;

    MusicPtr music(mixer().LoadMUS(path.c_str()));
    if (!music) {
        log("audio: cannot decode music %s (%s)", path.c_str(), Mix_GetError());
        return nullptr;
    }
    Mix_Music* loaded = music.get();
    preloadedMusic_.emplace(name, std::move(music));
    return loaded;
}

void AudioEngine::playMusic(const std::string& name, bool loop) {
    if (findOrLoadMusic(name) == nullptr) return;
    if (currentMusicName_ != name) {
        // Assigning currentMusic_ below frees the previous track, so it is halted first. That
        // track does not return to the preloaded set; playing it again loads it anew.
        mixer().HaltMusic();
        // Cannot come back empty: the lookup above succeeded and the name is not the current one,
        // so the track is in this map. Extracting it leaves the current slot as its only owner.
        auto preloaded = preloadedMusic_.extract(name);
        currentMusic_ = std::move(preloaded.mapped());
        currentMusicName_ = name;
    }
    musicPaused_ = false;
    // Asking for the current track again restarts it. Music takes a number of plays, so 1 means
    // once here, where an effect passes 0.
    if (mixer().PlayMusic(currentMusic_.get(), loop ? -1 : 1) != 0) {
        log("audio: cannot play music %s (%s)", name.c_str(), Mix_GetError());
    }
    mixer().VolumeMusic(toMixerVolume(musicVolume_));
}

void AudioEngine::stopMusic() {
    // Without an open device there is no current track, and mixer() may not be usable.
    if (!deviceOpen_) return;
    mixer().HaltMusic();
    currentMusic_.reset();
    currentMusicName_.clear();
    musicPaused_ = false;
}

// Our own pause flag: the mixer's stays set after a track ends, which would make a finished
// track look paused.
bool AudioEngine::isMusicPlaying() const {
    // The check on currentMusic_ also guards the mixer call, as a track exists only after the
    // device opened. A paused track counts as playing.
    return currentMusic_ && (musicPaused_ || mixer().PlayingMusic() != 0);
}

bool AudioEngine::isMusicPaused() const {
    return currentMusic_ && musicPaused_;
}

void AudioEngine::pauseMusic() {
    // A track that has ended is not marked as paused, which would make it look as if it were still
    // playing.
    if (!currentMusic_ || mixer().PlayingMusic() == 0) return;
    mixer().PauseMusic();
    musicPaused_ = true;
}

void AudioEngine::resumeMusic() {
    // The flag is set only while a track is loaded, so the mixer is known to be open past this
    // line.
    if (!musicPaused_) return;
    mixer().ResumeMusic();
    musicPaused_ = false;
}

void AudioEngine::setMusicVolume(float volume) {
    musicVolume_ = clampUnit(volume);
    // With the device closed the value is only stored, and openDevice() applies it later.
    if (deviceOpen_) mixer().VolumeMusic(toMixerVolume(musicVolume_));
}

}  // namespace eng
