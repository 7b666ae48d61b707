// A tune as note data: instruments, sections of bars per instrument, and the order the
// sections play in. The text form is described in assets/music/README.md.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace sound {

constexpr int kTicksPerQuarter = 480;
constexpr int kTicksPerWhole = 4 * kTicksPerQuarter;
constexpr int kDrumChannel = 10;

struct Instrument {
    std::string name;
    int channel = 1;  // 1..16 as musicians count them; 10 is the drum kit
    int program = 0;  // General MIDI program 0..127 (on the drum channel: the kit)
    int volume = 100;
    int pan = 64;
    int reverb = 40;
    int chorus = 0;
    int velocity = 90;
    double gate = 0.9;  // share of each note's length that it sounds
    int transpose = 0;

    bool isDrums() const { return channel == kDrumChannel; }
};

struct NoteEvent {
    int tick = 0;  // from the start of its section
    int length = 0;
    int key = 60;
    int velocity = 90;
};

struct Section {
    std::string name;
    int line = 0;
    int ticks = 0;
    std::map<std::string, std::vector<NoteEvent>> notes;  // by instrument name
};

struct Song {
    std::string source;
    double tempo = 120.0;  // quarter notes per minute
    int beatsPerBar = 4;   // of beatUnit notes
    int beatUnit = 4;
    bool loop = false;
    double tailSeconds = 2.5;
    double swing = 0.5;  // where the off-beat eighth falls inside a beat (0.5 = straight)
    std::vector<Instrument> instruments;
    std::map<std::string, Section> sections;
    std::vector<std::string> order;

    int getBarTicks() const { return kTicksPerWhole * beatsPerBar / beatUnit; }
    int getMicrosPerQuarter() const;
    int getTotalTicks() const;  // one pass through the play order
    double ticksToSeconds(double ticks) const;
};

// Throws SourceError ("file:line: what is wrong") on any mistake.
Song parseSong(const std::string& text, const std::string& source);

}  // namespace sound
