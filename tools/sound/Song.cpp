/*
 * Parses song text into a Song and converts its musical time to ticks and seconds. SongParser
 * walks the tokenised lines once, collecting instruments, sections and the play order; inside a
 * section, a line that starts with an instrument name adds notes to that instrument's part. Parts
 * run side by side, each with its own position, and closeSection checks that they end together on
 * a bar line before the section is stored. Definitions must come before use: instruments before
 * their notes, sections before the 'play' line that names them.
 */
#include "Song.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Text.h"

namespace sound {

int Song::getMicrosPerQuarter() const {
    // MIDI stores tempo as whole microseconds per quarter note: 120 gives 500000, and 140 gives
    // 428571 after rounding.
    return static_cast<int>(std::lround(60e6 / tempo));
}

int Song::getTotalTicks() const {
    int total = 0;
    // A section counts once for each time it is played. at() throws on an unknown name, but the
    // parser only puts defined sections into the order.
    for (const std::string& name : order)
        total += sections.at(name).ticks;
    return total;
}

// Uses the rounded microseconds rather than the tempo itself, so times agree with the tempo as
// MIDI can store it. At tempo 120, 960 ticks are 960 / 480 * 500000 / 1e6 = 1 second.
double Song::ticksToSeconds(double ticks) const {
    return ticks / kTicksPerQuarter * getMicrosPerQuarter() / 1e6;
}

namespace {

// Short drum names and their MIDI keys. The map is built on the first call and shared by later
// ones.
const std::map<std::string, int>& drumKeys() {
    static const std::map<std::string, int> keys = {
        {"k", 36},   {"k2", 35},  {"s", 38},   {"s2", 40},  {"ss", 37},  {"cl", 39},
        {"h", 42},   {"ph", 44},  {"o", 46},   {"c", 49},   {"c2", 57},  {"sp", 55},
        {"cn", 52},  {"r", 51},   {"rb", 53},  {"t1", 50},  {"t2", 48},  {"t3", 47},
        {"t4", 45},  {"t5", 43},  {"tb", 54},  {"cb", 56},  {"sh", 82},  {"ma", 70},
        {"cgh", 62}, {"cgo", 63}, {"cgl", 64}, {"bgh", 60}, {"bgl", 61}, {"wb", 76},
        {"wbl", 77}, {"tri", 81}, {"trm", 80}, {"vs", 58},  {"gu", 73},  {"cla", 75}};
    return keys;
}

// Holds the state of one parse. current_, positions_ and bases_ describe the open section and are
// reset when a new one starts, while song_ gathers the finished parts.
class SongParser {
public:
    SongParser(const std::string& text, const std::string& source) : lines_(tokenise(text)) {
        song_.source = source;
    }

    Song parse() {
        for (const SourceLine& line : lines_) {
            // Lets the short form of fail() name the current line. The pointer stays valid because
            // lines_ does not change during parsing.
            line_ = &line;
            parseLine(line.tokens);
        }
        // A section at the end of the text has no following keyword to close it.
        closeSection();
        // Passes the line number explicitly, because line_ is still null when the text has no
        // lines.
        if (song_.order.empty()) fail(lines_.empty() ? 1 : lines_.back().number, "no 'play' line");
        return song_;
    }

private:
    [[noreturn]] void fail(int line, const std::string& message) const {
        failAt(song_.source, line, message);
    }
    [[noreturn]] void fail(const std::string& message) const { fail(line_->number, message); }

    // Reads token i as a number within the limits, both included. A missing token is reported
    // under the line's first word. The message prints the limits as whole numbers, so callers with
    // fractional limits add a check of their own.
    double number(const std::vector<std::string>& t, size_t i, double low, double high,
                  const char* what) const {
        if (i >= t.size()) fail("'" + t[0] + "' needs " + what);
        const auto v = parseNumber(t[i]);
        if (!v || *v < low || *v > high) {
            fail("'" + t[i] + "' is not " + what + " (" + std::to_string(static_cast<int>(low)) +
                 " to " + std::to_string(static_cast<int>(high)) + ")");
        }
        return *v;
    }

    // Keywords are tried before instrument names, so an instrument called "tempo" or "play" could
    // be defined but never given notes. 'instrument', 'section' and 'play' end the open section;
    // the other settings leave it open.
    void parseLine(const std::vector<std::string>& t) {
        const std::string& k = t[0];
        if (k == "tempo") {
            song_.tempo = number(t, 1, 20, 400, "a tempo");
            noMore(t, 2);
        } else if (k == "meter") {
            parseMeter(t);
        } else if (k == "loop") {
            if (t.size() != 2 || (t[1] != "yes" && t[1] != "no")) fail("'loop' is yes or no");
            song_.loop = t[1] == "yes";
        } else if (k == "tail") {
            song_.tailSeconds = number(t, 1, 0, 20, "a tail in seconds");
            noMore(t, 2);
        } else if (k == "swing") {
            song_.swing = number(t, 1, 0, 1, "a swing share");
            // A second, narrower check, because number() would print these limits as 0 and 0.
            if (song_.swing < 0.4 || song_.swing > 0.75) fail("swing should be 0.4 to 0.75");
            noMore(t, 2);
        } else if (k == "instrument") {
            closeSection();
            parseInstrument(t);
        } else if (k == "section") {
            closeSection();
            if (t.size() != 2) fail("'section' needs one name");
            if (song_.sections.count(t[1])) fail("section '" + t[1] + "' is defined twice");
            // Opens a fresh section. Clearing the maps restarts each instrument at tick 0 with a
            // quarter note as its default length.
            current_ = Section{t[1], line_->number, 0, {}};
            inSection_ = true;
            positions_.clear();
            bases_.clear();
        } else if (k == "play") {
            closeSection();
            if (t.size() < 2) fail("'play' needs section names");
            // Adds to the order, so several 'play' lines continue one another and a name may
            // appear more than once.
            for (size_t i = 1; i < t.size(); ++i) {
                if (!song_.sections.count(t[i])) fail("unknown section '" + t[i] + "'");
                song_.order.push_back(t[i]);
            }
        } else if (inSection_) {
            parseTrackLine(t);
        } else {
            fail("unknown setting '" + k + "'");
        }
    }

    void noMore(const std::vector<std::string>& t, size_t used) const {
        if (t.size() > used) fail("unexpected '" + t[used] + "'");
    }

    void parseMeter(const std::vector<std::string>& t) {
        if (t.size() != 2) fail("'meter' needs one value such as 4/4");
        const auto slash = t[1].find('/');
        const auto beats = parseNumber(t[1].substr(0, slash));
        // Without a slash there is no unit, and the test below rejects the value. The allowed
        // units 2, 4 and 8 divide a whole note evenly, so a bar is a whole number of ticks: 6/8
        // gives 1920 * 6 / 8 = 1440.
        const auto unit =
            slash == std::string::npos ? std::nullopt : parseNumber(t[1].substr(slash + 1));
        if (!beats || !unit || *beats < 1 || *beats > 16 ||
            (*unit != 2 && *unit != 4 && *unit != 8)) {
            fail("'" + t[1] + "' is not a meter such as 4/4, 3/4 or 6/8");
        }
        song_.beatsPerBar = static_cast<int>(*beats);
        song_.beatUnit = static_cast<int>(*unit);
    }

    void parseInstrument(const std::vector<std::string>& t) {
        if (t.size() < 2) fail("'instrument' needs a name");
        Instrument ins;
        ins.name = t[1];
        if (findInstrument(ins.name)) fail("instrument '" + ins.name + "' is defined twice");
        // Settings are name and value pairs after the instrument's name, in any order. Those left
        // out keep the defaults of Instrument.
        for (size_t i = 2; i < t.size(); i += 2) {
            const std::string& key = t[i];
            if (key == "channel") {
                ins.channel = static_cast<int>(number(t, i + 1, 1, 16, "a channel"));
            } else if (key == "program") {
                ins.program = static_cast<int>(number(t, i + 1, 0, 127, "a program"));
            } else if (key == "volume") {
                ins.volume = static_cast<int>(number(t, i + 1, 0, 127, "a volume"));
            } else if (key == "pan") {
                ins.pan = static_cast<int>(number(t, i + 1, 0, 127, "a pan"));
            } else if (key == "reverb") {
                ins.reverb = static_cast<int>(number(t, i + 1, 0, 127, "a reverb send"));
            } else if (key == "chorus") {
                ins.chorus = static_cast<int>(number(t, i + 1, 0, 127, "a chorus send"));
            } else if (key == "velocity") {
                ins.velocity = static_cast<int>(number(t, i + 1, 1, 127, "a velocity"));
            } else if (key == "gate") {
                ins.gate = number(t, i + 1, 0, 1, "a gate share");
                // The range check lets 0 through, but a gate of 0 would leave the notes without
                // any sounding time.
                if (ins.gate <= 0.0) fail("gate must be above 0");
            } else if (key == "transpose") {
                ins.transpose = static_cast<int>(number(t, i + 1, -48, 48, "semitones"));
            } else {
                fail("unknown instrument setting '" + key + "'");
            }
        }
        // Runs after all settings are read and covers the default channel too: two instruments
        // that both leave out 'channel' collide on channel 1.
        for (const Instrument& other : song_.instruments) {
            if (other.channel == ins.channel) {
                fail("instruments '" + other.name + "' and '" + ins.name + "' share channel " +
                     std::to_string(ins.channel));
            }
        }
        song_.instruments.push_back(ins);
    }

    // Returns null when the name is unknown. The pointer refers into the vector, so it must not be
    // kept across a later push_back.
    const Instrument* findInstrument(const std::string& name) const {
        for (const Instrument& ins : song_.instruments) {
            if (ins.name == name) return &ins;
        }
        return nullptr;
    }

    // "[ a b ]x3" repeats the group; groups may nest.
    std::vector<std::string> expandGroups(const std::vector<std::string>& t, size_t& i,
                                          bool nested) const {
        std::vector<std::string> out;
        while (i < t.size()) {
            const std::string& token = t[i++];
            if (token == "[") {
                const std::vector<std::string> inner = expandGroups(t, i, true);
                // The nested call returns only after consuming the closing token, so it is the one
                // just before i. Its count starts after the two characters "]x".
                const std::string& close = t[i - 1];
                const auto times = parseNumber(close.substr(2));
                if (!times || *times < 1 || *times > 64) fail("'" + close + "' needs a count");
                for (int n = 0; n < static_cast<int>(*times); ++n) {
                    out.insert(out.end(), inner.begin(), inner.end());
                }
            } else if (token.rfind("]x", 0) == 0) {
                // Only a call made for an open '[' may meet a closing token.
                if (!nested) fail("'" + token + "' without a matching '['");
                return out;
            } else {
                out.push_back(token);
            }
        }
        if (nested) fail("'[' without a closing ']xN'");
        return out;
    }

    int parseDuration(const std::string& text, const std::string& token) {
        // text is what follows the pitch: "", "/8", "/4.", "/8*3", "*2"
        int base = lastBase_;
        size_t pos = 0;
        // A written length replaces the carried one; without it the instrument's last length
        // stands. With 1920 ticks to a whole note, "/8" is 240.
        if (pos < text.size() && text[pos] == '/') {
            size_t end = ++pos;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
                ++end;
            const auto n = parseNumber(text.substr(pos, end - pos));
            // The length must divide 1920 without a remainder, so "/7" is refused. Testing for
            // less than 1 first keeps zero out of the remainder.
            if (!n || *n < 1 || kTicksPerWhole % static_cast<int>(*n) != 0) {
                fail("'" + token + "': the length must be /1, /2, /3, /4, /6, /8, /12, /16, ...");
            }
            base = kTicksPerWhole / static_cast<int>(*n);
            pos = end;
            if (pos < text.size() && text[pos] == '.') {
                // A dot adds half the length: "/4." is 480 * 3 / 2 = 720 ticks.
                base = base * 3 / 2;
                ++pos;
            }
            // Saved before '*' is applied, so the dot carries over to the next note but the
            // multiplier does not. After "c4/8*3", which lasts 720 ticks, a plain "d4" lasts 240.
            lastBase_ = base;
        }
        int length = base;
        if (pos < text.size() && text[pos] == '*') {
            const auto k = parseNumber(text.substr(pos + 1));
            if (!k || *k < 1 || *k > 64 || *k != std::floor(*k)) {
                fail("'" + token + "': '*' needs a whole count");
            }
            length = base * static_cast<int>(*k);
            pos = text.size();
        }
        // Anything left unread is an error, such as the x in "/8x".
        if (pos != text.size()) fail("cannot read the length of '" + token + "'");
        return length;
    }

    // Splits a chord such as "c4+e4+g4" into MIDI keys. Drum instruments look up drum names and
    // ignore transpose; the others read note names and shift them.
    std::vector<int> parsePitches(const std::string& text, const std::string& token,
                                  const Instrument& ins) const {
        std::vector<int> keys;
        size_t start = 0;
        // The <= lets an empty last part through to the lookup, so a drum chord with a trailing
        // '+' is reported rather than quietly shortened.
        while (start <= text.size()) {
            const size_t plus = text.find('+', start);
            const std::string part =
                text.substr(start, plus == std::string::npos ? plus : plus - start);
            if (ins.isDrums()) {
                const auto found = drumKeys().find(part);
                if (found == drumKeys().end())
                    fail("unknown drum '" + part + "' in '" + token + "'");
                keys.push_back(found->second);
            } else {
                const auto key = parseNoteKey(part);
                if (!key) fail("'" + part + "' in '" + token + "' is not a note such as c4 or f#5");
                const int shifted = *key + ins.transpose;
                // Checked after transposing, because a valid written note can still be shifted out
                // of range.
                if (shifted < 0 || shifted > 127) fail("'" + token + "' is out of the MIDI range");
                keys.push_back(shifted);
            }
            if (plus == std::string::npos) break;
            start = plus + 1;
        }
        return keys;
    }

    // Adds one line of notes to an instrument's part in the open section. Further lines for the
    // same instrument continue where the last one stopped, while other instruments keep their own
    // positions.
    void parseTrackLine(const std::vector<std::string>& t) {
        const Instrument* ins = findInstrument(t[0]);
        if (!ins) fail("unknown instrument or setting '" + t[0] + "'");
        size_t i = 1;
        const std::vector<std::string> tokens = expandGroups(t, i, false);
        // References into the maps, so the changes below persist. A first mention creates the
        // entry, starting at tick 0 with no notes.
        int& position = positions_[ins->name];
        std::vector<NoteEvent>& notes = current_.notes[ins->name];
        // A length carries on from the instrument's previous note, also across its lines.
        const auto base = bases_.find(ins->name);
        lastBase_ = base == bases_.end() ? kTicksPerQuarter : base->second;
        for (const std::string& token : tokens) {
            if (token == "|") {
                // A bar line takes no time; it only asserts that the bars so far are full. At 4/4
                // the position must be a multiple of 1920.
                if (position % song_.getBarTicks() != 0) {
                    fail("bar line after " + describe(position) + ": the bar is not full");
                }
                continue;
            }
            std::string body = token;
            int velocity = ins->velocity;
            // A final '!' accents and '?' softens, within MIDI's range of 1 to 127: from a
            // velocity of 90 they give 115 and 60. The mark is removed before the length is read,
            // so it goes last, as in "c4/8!".
            if (body.back() == '!') velocity = std::min(127, velocity + 25);
            if (body.back() == '?') velocity = std::max(1, velocity - 30);
            if (body.back() == '!' || body.back() == '?') body.pop_back();
            const size_t split = body.find_first_of("/*");
            const std::string pitch = body.substr(0, split);
            const int length =
                parseDuration(split == std::string::npos ? "" : body.substr(split), token);
            if (pitch.empty()) fail("'" + token + "' has no note");
            if (pitch == "_") {
                // "_" ties: notes that end exactly here grow by its length, which includes all
                // notes of a chord of equal length. After a rest nothing matches, and it simply
                // adds silence. Positions restart with each section, so a tie cannot reach back
                // into the previous one.
                for (NoteEvent& n : notes) {
                    if (n.tick + n.length == position) n.length += length;
                }
            } else if (pitch != "r") {
                // The notes of a chord share tick, length and velocity, and the position moves on
                // only once, after the last of them.
                for (int key : parsePitches(pitch, token, *ins)) {
                    notes.push_back({position, length, key, velocity});
                }
            }
            position += length;
        }
        bases_[ins->name] = lastBase_;
    }

    // Bars count from 1. In 4/4, tick 2400 reads "bar 2 + 480/1920 of the bar".
    std::string describe(int ticks) const {
        const int bar = song_.getBarTicks();
        return "bar " + std::to_string(ticks / bar + 1) + " + " + std::to_string(ticks % bar) +
               "/" + std::to_string(bar) + " of the bar";
    }

    // Does nothing when no section is open, so callers need not check first. Errors name the line
    // where the section began, since line_ has already moved on.
    void closeSection() {
        if (!inSection_) return;
        inSection_ = false;
        int longest = 0;
        for (const auto& [name, pos] : positions_)
            longest = std::max(longest, pos);
        // Rests count as length, so a section of rests passes, while one with no note lines or
        // only bar lines does not.
        if (longest == 0) fail(current_.line, "section '" + current_.name + "' has no notes");
        if (longest % song_.getBarTicks() != 0) {
            fail(current_.line, "section '" + current_.name + "' does not end on a bar line");
        }
        // Parts must match exactly; a shorter one has to be filled with rests. Instruments with no
        // line in the section are not in the map and may simply be absent.
        for (const auto& [name, pos] : positions_) {
            if (pos != longest) {
                fail(current_.line, "in section '" + current_.name + "', '" + name + "' lasts " +
                                        std::to_string(pos / song_.getBarTicks()) +
                                        " bars and a bit, the longest part " +
                                        std::to_string(longest / song_.getBarTicks()));
            }
        }
        current_.ticks = longest;
        song_.sections[current_.name] = current_;
    }

    std::vector<SourceLine> lines_;
    const SourceLine* line_ = nullptr;
    Song song_;
    Section current_;
    bool inSection_ = false;
    std::map<std::string, int> positions_;
    std::map<std::string, int> bases_;
    // The length for a note that gives none. It is loaded from bases_ at the start of a track line
    // and stored back at its end, so instruments do not affect each other.
    int lastBase_ = kTicksPerQuarter;
};

}  // namespace

Song parseSong(const std::string& text, const std::string& source) {
    return SongParser(text, source).parse();
}

}  // namespace sound
