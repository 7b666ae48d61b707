/*
 * Turns a song into the bytes of a single-track MIDI file. Set-up messages and the notes of each
 * pass are first gathered as events at absolute ticks, in whatever order the song's sections and
 * instruments give them. Sorting then puts them in playing order, and only after that can the gaps
 * between neighbours be written as delta times. The track is built before the file header because
 * its chunk states its own length.
 */
#include "Midi.h"

#include <algorithm>
#include <cmath>

namespace sound {
namespace {

struct TimedEvent {
    int tick = 0;
    int order = 0;  // at the same tick: set-up, then note-offs, then note-ons
    std::vector<uint8_t> bytes;
};

// Splits the value into 7-bit groups, collected lowest first and written highest first, with the
// top bit set on all but the last byte. 200 becomes 0x81 0x48.
void putVarLength(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t buffer[5];
    int count = 0;
    buffer[count++] = value & 0x7F;
    while ((value >>= 7) != 0)
        buffer[count++] = static_cast<uint8_t>(0x80 | (value & 0x7F));
    while (count > 0)
        out.push_back(buffer[--count]);
}

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// Data bytes must stay below 128, since a set top bit marks a status byte.
uint8_t byte(int v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 127));
}

// Shifts off-beat eighths later for a shuffle feel; straight when swing is 0.5.
int swung(int tick, double swing) {
    const int beat = kTicksPerQuarter;
    const int half = beat / 2;
    const int within = tick % beat;
    const double split = swing * beat;
    // Stretches one half of the beat and squeezes the other, leaving the beats themselves in
    // place. If a beat had 480 ticks, swing 0.6 would move tick 240 to 288 and tick 360 to 384.
    const double moved =
        within <= half ? within * split / half : split + (within - half) * (beat - split) / half;
    return tick - within + static_cast<int>(std::lround(moved));
}

void addSetup(std::vector<TimedEvent>& events, const Song& song) {
    const int micros = song.getMicrosPerQuarter();
    events.push_back({0,
                      0,
                      {0xFF, 0x51, 0x03, static_cast<uint8_t>(micros >> 16),
                       static_cast<uint8_t>(micros >> 8), static_cast<uint8_t>(micros)}});
    // The time signature stores its lower number as a power of two: 2 gives 1, 4 gives 2, and
    // anything else is written as 3, an eighth.
    const int unitPower = song.beatUnit == 2 ? 1 : song.beatUnit == 4 ? 2 : 3;
    events.push_back(
        {0, 0, {0xFF, 0x58, 0x04, byte(song.beatsPerBar), static_cast<uint8_t>(unitPower), 24, 8}});
    for (const Instrument& ins : song.instruments) {
        const auto ch = static_cast<uint8_t>(ins.channel - 1);
        events.push_back({0, 0, {static_cast<uint8_t>(0xC0 | ch), byte(ins.program)}});
        const std::pair<int, int> controls[] = {
            {7, ins.volume}, {10, ins.pan}, {11, 127}, {91, ins.reverb}, {93, ins.chorus}};
        for (const auto& [number, value] : controls) {
            events.push_back({0, 0, {static_cast<uint8_t>(0xB0 | ch), byte(number), byte(value)}});
        }
    }
}

}  // namespace

std::vector<uint8_t> buildMidi(const Song& song, int passes) {
    std::vector<TimedEvent> events;
    addSetup(events, song);
    // Tick 0 is the first beat, so the loop cut can be worked out from the tempo alone.
    int sectionStart = 0;
    // sectionStart runs on across passes, so each pass begins exactly one song length after the
    // previous one.
    for (int pass = 0; pass < passes; ++pass) {
        for (const std::string& name : song.order) {
            const Section& section = song.sections.at(name);
            for (const Instrument& ins : song.instruments) {
                const auto found = section.notes.find(ins.name);
                if (found == section.notes.end()) continue;
                const auto ch = static_cast<uint8_t>(ins.channel - 1);
                for (const NoteEvent& note : found->second) {
                    const int on = sectionStart + note.tick;
                    // Drum hits get a fixed quarter of a beat whatever their written length; other
                    // notes are shortened or lengthened by the instrument's gate.
                    const int sounding =
                        ins.isDrums() ? kTicksPerQuarter / 4
                                      : std::max(1, static_cast<int>(note.length * ins.gate));
                    const int start = swung(on, song.swing);
                    // The end is swung too, so it moves with the notes around it. It must fall
                    // after the start, because at an equal tick the note-off would sort first and
                    // leave the note sounding.
                    const int end = std::max(start + 1, swung(on + sounding, song.swing));
                    events.push_back(
                        {start,
                         2,
                         {static_cast<uint8_t>(0x90 | ch), byte(note.key), byte(note.velocity)}});
                    events.push_back(
                        {end, 1, {static_cast<uint8_t>(0x80 | ch), byte(note.key), 0}});
                }
            }
            sectionStart += section.ticks;
        }
    }
    const double ticksPerSecond = kTicksPerQuarter * 1e6 / song.getMicrosPerQuarter();
    const int endTick =
        sectionStart + static_cast<int>(std::lround(song.tailSeconds * ticksPerSecond));
    // Order 3 places the end-of-track marker behind any note-off at the same tick.
    events.push_back({endTick, 3, {0xFF, 0x2F, 0x00}});

    // Offs before ons let a repeated key sound again instead of being cut at once; stability keeps
    // set-up messages in the order they were added.
    std::stable_sort(events.begin(), events.end(), [](const TimedEvent& a, const TimedEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::vector<uint8_t> track;
    int last = 0;
    for (const TimedEvent& e : events) {
        putVarLength(track, static_cast<uint32_t>(e.tick - last));
        track.insert(track.end(), e.bytes.begin(), e.bytes.end());
        last = e.tick;
    }

    // Header chunk: length 6, format 0, one track, then the ticks per quarter with the high byte
    // first.
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
    file.push_back(static_cast<uint8_t>(kTicksPerQuarter >> 8));
    file.push_back(static_cast<uint8_t>(kTicksPerQuarter & 0xFF));
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    putU32(file, static_cast<uint32_t>(track.size()));
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

}  // namespace sound
