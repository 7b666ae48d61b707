// Reading and writing the WAV files the sound tools pass between each other and to lame.
#pragma once

#include <string>
#include <vector>

namespace sound {

// Samples in [-1, 1], interleaved when there is more than one channel.
struct Audio {
    int sampleRate = 44100;
    int channels = 1;
    std::vector<float> samples;

    size_t getFrameCount() const { return samples.size() / static_cast<size_t>(channels); }
    double getSeconds() const { return static_cast<double>(getFrameCount()) / sampleRate; }
};

// Writes 16-bit PCM with a plain 44-byte header: nothing in it depends on the time or the host.
// Returns false with a message in error when the file cannot be written.
bool writeWav(const std::string& path, const Audio& audio, std::string& error);

// Reads 16-bit PCM or 32-bit float WAV; unknown chunks (such as a renderer's peak chunk) are
// skipped.
bool readWav(const std::string& path, Audio& audio, std::string& error);

}  // namespace sound
