/*
 * Converts between gain and decibels, measures loudness and corrects audio in place. The level
 * report drives normalise, which applies one gain to the whole file, while the high-pass and the
 * fades work on the samples without measuring. Samples are interleaved, so channel c of frame f
 * sits at f * channels + c.
 */
#include "Level.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sound {

// The floor avoids the logarithm of zero and matches the defaults in LevelReport, so empty and
// silent audio read alike.
double toDb(double gain) {
    return gain > 1e-10 ? 20.0 * std::log10(gain) : -200.0;
}
double fromDb(double db) {
    return std::pow(10.0, db / 20.0);
}

LevelReport measureLevel(const Audio& audio, double windowSeconds) {
    LevelReport report;
    const size_t frames = audio.getFrameCount();
    if (frames == 0) return report;
    const auto channels = static_cast<size_t>(audio.channels);
    // Per-frame energy, summed over the channels and averaged.
    std::vector<double> energy(frames, 0.0);
    double peak = 0.0;
    double total = 0.0;
    for (size_t f = 0; f < frames; ++f) {
        for (size_t c = 0; c < channels; ++c) {
            const double v = audio.samples[f * channels + c];
            peak = std::max(peak, std::abs(v));
            energy[f] += v * v / static_cast<double>(channels);
        }
        total += energy[f];
    }
    report.peakDb = toDb(peak);
    report.rmsDb = toDb(std::sqrt(total / static_cast<double>(frames)));

    // Audio shorter than the window is measured as one window, and the lower bound of 1 keeps the
    // division below valid.
    const size_t window =
        std::clamp<size_t>(static_cast<size_t>(windowSeconds * audio.sampleRate), 1, frames);
    double running = 0.0;
    double loudest = 0.0;
    for (size_t f = 0; f < frames; ++f) {
        running += energy[f];
        // Dropping the frame that leaves the window makes this one pass; rounding can leave a tiny
        // negative sum, hence the max before the root.
        if (f >= window) running -= energy[f - window];
        if (f + 1 >= window) loudest = std::max(loudest, running);
    }
    report.loudestWindowDb = toDb(std::sqrt(std::max(0.0, loudest) / static_cast<double>(window)));
    return report;
}

void normalise(Audio& audio, const LevelTarget& target, double extraDb) {
    const LevelReport level = measureLevel(audio, target.windowSeconds);
    // Without this, near-silence would be raised by well over 100 dB.
    if (level.peakDb < -120.0) return;
    const double byLoudness = target.loudestWindowRmsDb + extraDb - level.loudestWindowDb;
    const double byPeak = target.peakCeilingDb - level.peakDb;
    // The smaller gain wins: a window at -20 dB aiming for -16 asks for +4, but a peak at -3 under
    // a -1.5 ceiling allows only +1.5.
    const double gain = fromDb(std::min(byLoudness, byPeak));
    for (float& v : audio.samples)
        v = static_cast<float>(v * gain);
}

void removeDc(Audio& audio, double cutoffHz) {
    const double r = std::exp(-2.0 * std::numbers::pi * cutoffHz / audio.sampleRate);
    const auto channels = static_cast<size_t>(audio.channels);
    for (size_t c = 0; c < channels; ++c) {
        double lastIn = 0.0;
        double lastOut = 0.0;
        for (size_t i = c; i < audio.samples.size(); i += channels) {
            const double in = audio.samples[i];
            // A constant input cancels in the difference, and what remains in lastOut shrinks by r
            // each frame.
            const double out = in - lastIn + r * lastOut;
            lastIn = in;
            lastOut = out;
            audio.samples[i] = static_cast<float>(out);
        }
    }
}

void fadeEdges(Audio& audio, double fadeInSeconds, double fadeOutSeconds) {
    const size_t frames = audio.getFrameCount();
    const auto channels = static_cast<size_t>(audio.channels);
    const auto fadeIn = std::min(frames, static_cast<size_t>(fadeInSeconds * audio.sampleRate));
    const auto fadeOut = std::min(frames, static_cast<size_t>(fadeOutSeconds * audio.sampleRate));
    for (size_t f = 0; f < fadeIn; ++f) {
        const double g = static_cast<double>(f) / static_cast<double>(fadeIn);
        for (size_t c = 0; c < channels; ++c)
            audio.samples[f * channels + c] *= static_cast<float>(g);
    }
    for (size_t k = 0; k < fadeOut; ++k) {
        const size_t f = frames - 1 - k;
        // Counted back from the last frame, which gets gain 0; a fade of 4 frames ends 0.75, 0.5,
        // 0.25, 0.
        const double g = static_cast<double>(k) / static_cast<double>(fadeOut);
        for (size_t c = 0; c < channels; ++c)
            audio.samples[f * channels + c] *= static_cast<float>(g);
    }
}

}  // namespace sound
