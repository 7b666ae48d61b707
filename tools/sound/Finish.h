// Turns the synthesiser's render of a song into the finished music file.
#pragma once

#include <cstddef>

#include "Song.h"
#include "Wav.h"

namespace sound {

// Cuts one loop from the second of two rendered passes: it starts with the first pass's ring-out
// already sounding, and its last moments blend into what came just before the cut, so playing
// it over and over has no seam.
Audio cutLoop(const Audio& rendered, size_t loopFrames, double crossfadeSeconds);

// A tune played once: keeps the ring-out after the last bar, fades the very end and drops the
// silence after it.
Audio trimOnce(const Audio& rendered, size_t musicFrames, double tailSeconds);

// The whole finishing step for a song: loop or once, then the common music level. Throws
// SourceError when the render does not fit the song.
Audio finishSong(const Song& song, const Audio& source);

size_t getLoopFrames(const Song& song, int sampleRate);

}  // namespace sound
