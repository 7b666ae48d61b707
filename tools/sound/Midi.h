// Writes a song as a standard MIDI file (format 0) for the synthesiser to render.
#pragma once

#include <cstdint>
#include <vector>

#include "Song.h"

namespace sound {

// passes: how often the play order is written one after another (a looping tune is rendered
// twice so one clean loop can be cut from the second pass). The file ends tailSeconds after
// the last pass so the instruments can ring out.
std::vector<uint8_t> buildMidi(const Song& song, int passes);

}  // namespace sound
