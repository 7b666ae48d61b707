#include "Finish.h"

#include <algorithm>
#include <cmath>

#include "Level.h"
#include "Text.h"

namespace sound {
namespace {

Audio framesOf(const Audio& source, size_t first, size_t count) {
    Audio out;
    out.sampleRate = source.sampleRate;
    out.channels = source.channels;
    const auto ch = static_cast<size_t>(source.channels);
    const auto begin = source.samples.begin() + static_cast<std::ptrdiff_t>(first * ch);
    out.samples.assign(begin, begin + static_cast<std::ptrdiff_t>(count * ch));
    return out;
}

// Subtracting a constant keeps a loop seamless, unlike a filter that would start from rest.
void removeMean(Audio& audio) {
    const auto ch = static_cast<size_t>(audio.channels);
    const size_t frames = audio.getFrameCount();
    if (frames == 0) return;
    for (size_t c = 0; c < ch; ++c) {
        double sum = 0.0;
        for (size_t f = 0; f < frames; ++f)
            sum += audio.samples[f * ch + c];
        const auto mean = static_cast<float>(sum / static_cast<double>(frames));
        for (size_t f = 0; f < frames; ++f)
            audio.samples[f * ch + c] -= mean;
    }
}

}  // namespace

size_t getLoopFrames(const Song& song, int sampleRate) {
    return static_cast<size_t>(std::lround(song.ticksToSeconds(song.getTotalTicks()) * sampleRate));
}

Audio cutLoop(const Audio& rendered, size_t loopFrames, double crossfadeSeconds) {
    Audio loop = framesOf(rendered, loopFrames, loopFrames);
    const auto ch = static_cast<size_t>(rendered.channels);
    const size_t blend =
        std::min(loopFrames / 4, static_cast<size_t>(crossfadeSeconds * rendered.sampleRate));
    for (size_t j = 0; j < blend; ++j) {
        const double w = static_cast<double>(j + 1) / static_cast<double>(blend);
        // Frame `at` of the loop is frame loopFrames + at of the render; frame `at` of the
        // render is the same moment of the first pass, which leads straight into the loop start.
        const size_t at = loopFrames - blend + j;
        for (size_t c = 0; c < ch; ++c) {
            const double ours = loop.samples[at * ch + c];
            const double leadIn = rendered.samples[at * ch + c];
            loop.samples[at * ch + c] = static_cast<float>(ours * (1.0 - w) + leadIn * w);
        }
    }
    return loop;
}

Audio trimOnce(const Audio& rendered, size_t musicFrames, double tailSeconds) {
    const size_t wanted = musicFrames + static_cast<size_t>(tailSeconds * rendered.sampleRate);
    size_t frames = std::min(rendered.getFrameCount(), wanted);
    // Drop what has died away below hearing (relative to the loudest moment) at the end.
    const auto ch = static_cast<size_t>(rendered.channels);
    const double quiet = fromDb(measureLevel(rendered).peakDb - 70.0);
    while (frames > musicFrames) {
        bool silent = true;
        for (size_t c = 0; c < ch; ++c) {
            silent = silent && std::abs(rendered.samples[(frames - 1) * ch + c]) < quiet;
        }
        if (!silent) break;
        --frames;
    }
    Audio once = framesOf(rendered, 0, frames);
    const double fadeSeconds = std::min(
        1.0, static_cast<double>(frames - std::min(frames, musicFrames)) / rendered.sampleRate);
    fadeEdges(once, 0.0, std::max(0.01, fadeSeconds));
    return once;
}

Audio finishSong(const Song& song, const Audio& source) {
    // Some sound-font voices carry a slowly wandering offset. Filtering the whole render before
    // the cut keeps the filter's state continuous across the loop point.
    Audio rendered = source;
    removeDc(rendered, 20.0);
    const size_t loopFrames = getLoopFrames(song, rendered.sampleRate);
    Audio out;
    if (song.loop) {
        if (rendered.getFrameCount() < 2 * loopFrames) {
            throw SourceError(song.source + ": the render holds " +
                              std::to_string(rendered.getFrameCount()) +
                              " frames, two passes need " + std::to_string(2 * loopFrames));
        }
        out = cutLoop(rendered, loopFrames, 0.03);
    } else {
        if (rendered.getFrameCount() < loopFrames) {
            throw SourceError(song.source + ": the render is shorter than the music");
        }
        out = trimOnce(rendered, loopFrames, song.tailSeconds);
    }
    removeMean(out);
    normalise(out, LevelTarget{-16.0, -1.5, 1.0});
    return out;
}

}  // namespace sound
