/*
 * Turns recipe text into a Recipe and works out the value of a curve at a given time. Each
 * tokenised line gets its own RecipeReader, a cursor from which the parse functions pull words,
 * numbers and curves, writing the results straight into the Recipe or its newest Layer. Position
 * decides meaning: lines before the first 'layer' set up the whole sound, later ones belong to the
 * latest layer, so 'level' and 'seed' exist in both places. Rules that span several lines of a
 * layer are checked once that layer is complete, when the next one starts or the text ends.
 */
#include "Recipe.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Text.h"

namespace sound {

// Needs at least one point, with times in ascending order. Before the first point and after the
// last the end values are held, so a curve never extrapolates.
double Curve::at(double t, double length) const {
    // A ramp stores its times as 0 and 1, and the layer length stretches them to seconds. The
    // floor keeps the times ascending even when the length is zero or negative.
    const double scale = relative ? std::max(length, 1e-9) : 1.0;
    const auto time = [&](size_t i) { return points[i].first * scale; };
    if (points.size() == 1 || t <= time(0)) return points.front().second;
    if (t >= time(points.size() - 1)) return points.back().second;
    size_t i = 1;
    // Cannot run past the end, because the check above has already returned for any t at or after
    // the last point. Two inner points may share a time to make a jump: exactly at that time the
    // earlier value still holds, just after it the later one does.
    while (time(i) < t)
        ++i;
    const double t0 = time(i - 1), t1 = time(i);
    const double u = t1 > t0 ? (t - t0) / (t1 - t0) : 1.0;
    const double v0 = points[i - 1].second, v1 = points[i].second;
    // Equal ratios in equal times: halfway from 440 to 880 Hz, u is 0.5 and the result is 440 *
    // 2^0.5, about 622 Hz, not 660. The ratio needs both ends above zero, so otherwise the linear
    // formula below is used.
    if (logarithmic && v0 > 0.0 && v1 > 0.0) return v0 * std::pow(v1 / v0, u);
    return v0 + (v1 - v0) * u;
}

namespace {

// Reads one recipe line at a time; every complaint names the file and the line.
class RecipeReader {
public:
    // Keeps references only, so the line and the source name must outlive the reader.
    RecipeReader(const SourceLine& line, const std::string& source)
        : line_(line), source_(source) {}

    const std::string& keyword() const { return line_.tokens[0]; }
    bool hasMore() const { return pos_ < line_.tokens.size(); }
    // Valid only while hasMore() is true; there is no bounds check here.
    const std::string& peek() const { return line_.tokens[pos_]; }

    [[noreturn]] void fail(const std::string& message) const {
        failAt(source_, line_.number, message);
    }

    // Takes the next token and moves on. The argument says what was expected and appears only in
    // the error message.
    std::string word(const char* what) {
        if (!hasMore()) fail("'" + keyword() + "' needs " + what);
        return line_.tokens[pos_++];
    }

    // Both limits are allowed values. The message quotes the token as it was written, next to the
    // permitted range.
    double number(const char* what, double low, double high) {
        const std::string token = word(what);
        const auto v = parseNumber(token);
        if (!v) fail("'" + token + "' is not a number (" + what + ")");
        if (*v < low || *v > high) {
            fail(std::string(what) + " " + token + " is outside " + format(low) + " to " +
                 format(high));
        }
        return *v;
    }

    // A frequency may be written in hertz or as a note name ("a4").
    std::optional<double> valueToken(const std::string& token, bool frequency) const {
        if (frequency) {
            if (const auto key = parseNoteKey(token)) return keyToHz(*key);
        }
        return parseNumber(token);
    }

    // Reads one of three forms: a constant "440", a ramp "440 -> 880", or breakpoints "0:440
    // 0.5:880" with times in seconds. The first token decides: a colon in it means breakpoints.
    // Limits apply to each value, never to the times.
    Curve curve(const char* what, bool frequency, double low, double high) {
        Curve c;
        c.logarithmic = frequency;
        // A new Curve already holds a point of value 0 at time 0, which would otherwise become the
        // first breakpoint.
        c.points.clear();
        const auto checked = [&](const std::string& token) {
            const auto v = valueToken(token, frequency);
            if (!v) fail("'" + token + "' is not a value for " + what);
            if (*v < low || *v > high) {
                fail(std::string(what) + " " + token + " is outside " + format(low) + " to " +
                     format(high));
            }
            return *v;
        };
        if (!hasMore()) fail("'" + keyword() + "' needs " + what);
        if (peek().find(':') != std::string::npos) {
            // Stops at the first token without a colon, so options such as "q 2" can follow the
            // breakpoints on the same line.
            while (hasMore() && peek().find(':') != std::string::npos) {
                const std::string token = word(what);
                const auto colon = token.find(':');
                const auto t = parseNumber(token.substr(0, colon));
                if (!t || *t < 0.0) fail("'" + token + "' needs a time before ':'");
                // Curve::at searches forwards and relies on this order. Equal times pass, which
                // allows a sudden jump.
                if (!c.points.empty() && *t < c.points.back().first) {
                    fail("breakpoint times must not go backwards at '" + token + "'");
                }
                c.points.emplace_back(*t, checked(token.substr(colon + 1)));
            }
            return c;
        }
        const double first = checked(word(what));
        // The arrow has to be a token of its own, with spaces around it.
        if (hasMore() && peek() == "->") {
            ++pos_;
            const double last = checked(word(what));
            c.relative = true;
            c.points = {{0.0, first}, {1.0, last}};
            return c;
        }
        c.points = {{0.0, first}};
        return c;
    }

    // Optional "name value" pairs after the main arguments.
    bool option(const char* name) {
        if (hasMore() && peek() == name) {
            ++pos_;
            return true;
        }
        return false;
    }

    // Called after a line has been parsed, so that leftover words are reported instead of being
    // silently ignored.
    void done() const {
        if (hasMore()) fail("unexpected '" + peek() + "' after '" + keyword() + "'");
    }

private:
    static std::string format(double v) {
        std::string s = std::to_string(v);
        // The decimal point stops the trimming from reaching the whole part: 20000.000000 becomes
        // "20000." and then "20000", while 0.010000 becomes "0.01".
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }

    const SourceLine& line_;
    const std::string& source_;
    size_t pos_ = 1;
};

constexpr double kMaxHz = 20000.0;
constexpr double kMaxSeconds = 30.0;

// Returns the wave but writes the width directly into the layer. 'width' is accepted after any
// wave name.
Wave parseWave(RecipeReader& r, Layer& layer) {
    static const std::map<std::string, Wave> kWaves = {
        {"sine", Wave::Sine}, {"triangle", Wave::Triangle}, {"square", Wave::Square},
        {"saw", Wave::Saw},   {"pulse", Wave::Pulse},       {"noise", Wave::Noise},
        {"pink", Wave::Pink}, {"brown", Wave::Brown},       {"stepnoise", Wave::StepNoise}};
    const std::string name = r.word("a wave name");
    const auto found = kWaves.find(name);
    if (found == kWaves.end()) {
        r.fail("unknown wave '" + name +
               "' (sine, triangle, square, saw, pulse, noise, pink, brown, stepnoise)");
    }
    if (r.option("width")) layer.pulseWidth = r.number("pulse width", 0.01, 0.99);
    return found->second;
}

void parseFilter(RecipeReader& r, Layer& layer, FilterKind kind) {
    Filter f;
    f.kind = kind;
    f.cutoff = r.curve("a cutoff frequency", true, 10.0, kMaxHz);
    if (r.option("q")) f.q = r.number("q", 0.1, 50.0);
    // Filters add up in the order of their lines, and since they run in series that order is part
    // of the sound.
    layer.filters.push_back(f);
}

void parseFormant(RecipeReader& r, Layer& layer) {
    Formant f;
    f.centre = r.curve("a formant frequency", true, 10.0, kMaxHz);
    // These options are tried once each in this order, so 'q' has to come before 'gain'. Written
    // the other way round, 'q' is left over and done() rejects the line.
    if (r.option("q")) f.q = r.number("q", 0.1, 50.0);
    if (r.option("gain")) f.gain = r.number("formant gain", 0.0, 10.0);
    layer.formants.push_back(f);
}

void parseRepeat(RecipeReader& r, Layer& layer) {
    layer.repeatCount = static_cast<int>(r.number("a count", 1, 400));
    if (!r.option("every")) r.fail("'repeat' needs 'every <seconds>'");
    layer.repeatEvery = r.number("an interval", 0.0, kMaxSeconds);
    // Options may come in any order, and one given twice keeps its last value. A turn of the loop
    // either consumes tokens or fails, so it cannot spin.
    while (r.hasMore()) {
        if (r.option("gain")) {
            layer.repeatGain = r.number("repeat gain", 0.0, 4.0);
        } else if (r.option("pitch")) {
            layer.repeatSemitones = r.number("semitones", -48.0, 48.0);
        } else if (r.option("stretch")) {
            layer.repeatStretch = r.number("stretch", 0.1, 10.0);
        } else {
            r.fail("unknown repeat option '" + r.peek() + "' (gain, pitch, stretch)");
        }
    }
}

void parseScatter(RecipeReader& r, Layer& layer) {
    layer.scatterCount = static_cast<int>(r.number("a count", 1, 2000));
    if (!r.option("over")) r.fail("'scatter' needs 'over <seconds>'");
    layer.scatterSpan = r.number("a span", 0.0, kMaxSeconds);
    while (r.hasMore()) {
        if (r.option("gain")) {
            layer.scatterGainLow = r.number("lowest gain", 0.0, 4.0);
            // The low value just read becomes the lower limit for the high one, so "gain 0.5 0.2"
            // is refused and low never exceeds high. The pitch factors below work the same way.
            layer.scatterGainHigh = r.number("highest gain", layer.scatterGainLow, 4.0);
        } else if (r.option("pitch")) {
            layer.scatterPitchLow = r.number("lowest pitch factor", 0.05, 20.0);
            layer.scatterPitchHigh = r.number("highest pitch factor", layer.scatterPitchLow, 20.0);
        } else {
            r.fail("unknown scatter option '" + r.peek() + "' (gain, pitch)");
        }
    }
}

// Reads a run of <note>:<seconds> tokens and appends them, so several 'notes' lines in one layer
// form one longer run.
void parseNotes(RecipeReader& r, Layer& layer) {
    if (!r.hasMore()) r.fail("'notes' needs notes such as c5:0.1");
    while (r.hasMore()) {
        const std::string token = r.word("a note");
        const auto colon = token.find(':');
        if (colon == std::string::npos) r.fail("'" + token + "' should be <note>:<seconds>");
        const std::string name = token.substr(0, colon);
        const auto seconds = parseNumber(token.substr(colon + 1));
        if (!seconds || *seconds <= 0.0 || *seconds > kMaxSeconds) {
            r.fail("'" + token + "' needs a length in seconds after ':'");
        }
        // Starts as a rest, since hz is 0. A written pitch must be at least 10 Hz, so only the
        // name "r" can leave it at 0.
        Note note{0.0, *seconds};
        if (name != "r") {
            const auto hz = r.valueToken(name, true);
            if (!hz || *hz < 10.0 || *hz > kMaxHz) r.fail("'" + name + "' is not a note");
            note.hz = *hz;
        }
        layer.notes.push_back(note);
    }
}

// Handles one setting of the current layer. Filters, formants and notes accumulate, while other
// settings overwrite what an earlier line or the defaults put there.
void parseLayerLine(RecipeReader& r, Layer& layer) {
    const std::string& k = r.keyword();
    if (k == "wave") {
        layer.wave = parseWave(r, layer);
    } else if (k == "at") {
        layer.start = r.number("a start time", 0.0, kMaxSeconds);
    } else if (k == "for") {
        layer.duration = r.number("a duration", 0.001, kMaxSeconds);
    } else if (k == "pitch") {
        // A lower limit above zero keeps pitch glides logarithmic; Curve::at would turn linear if
        // either end were 0. Gain may reach 0 because it is interpolated linearly anyway.
        layer.pitch = r.curve("a frequency", true, 1.0, kMaxHz);
    } else if (k == "gain") {
        layer.gain = r.curve("a gain", false, 0.0, 4.0);
    } else if (k == "attack") {
        layer.attack = r.number("an attack time", 0.0, kMaxSeconds);
    } else if (k == "decay") {
        layer.decay = r.number("a decay time", 0.0, kMaxSeconds);
    } else if (k == "release") {
        layer.release = r.number("a release time", 0.0, kMaxSeconds);
    } else if (k == "vibrato") {
        layer.vibratoRate = r.number("a rate", 0.0, 200.0);
        layer.vibratoSemitones = r.number("a depth in semitones", 0.0, 24.0);
        if (r.option("delay")) layer.vibratoDelay = r.number("a delay", 0.0, kMaxSeconds);
    } else if (k == "tremolo") {
        layer.tremoloRate = r.number("a rate", 0.0, 500.0);
        layer.tremoloDepth = r.number("a depth", 0.0, 1.0);
    } else if (k == "fm") {
        layer.fmRatio = r.number("a frequency ratio", 0.0, 32.0);
        layer.fmIndex = r.curve("a modulation index", false, 0.0, 100.0);
    } else if (k == "drive") {
        layer.drive = r.number("a drive amount", 0.0, 100.0);
    } else if (k == "lowpass") {
        parseFilter(r, layer, FilterKind::LowPass);
    } else if (k == "highpass") {
        parseFilter(r, layer, FilterKind::HighPass);
    } else if (k == "bandpass") {
        parseFilter(r, layer, FilterKind::BandPass);
    } else if (k == "formant") {
        parseFormant(r, layer);
    } else if (k == "echo") {
        layer.echoSeconds = r.number("an echo time", 0.001, 2.0);
        layer.echoFeedback = r.number("a feedback", 0.0, 0.95);
    } else if (k == "repeat") {
        parseRepeat(r, layer);
    } else if (k == "scatter") {
        parseScatter(r, layer);
    } else if (k == "notes") {
        parseNotes(r, layer);
    } else if (k == "hold") {
        layer.noteHold = r.number("a hold factor", 0.05, 20.0);
    } else if (k == "level") {
        layer.level = r.number("a level", 0.0, 10.0);
    } else if (k == "seed") {
        layer.seed = static_cast<uint64_t>(r.number("a seed", 0, 1e9));
    } else {
        r.fail("unknown layer setting '" + k + "'");
    }
    r.done();
}

// Handles settings of the whole sound. It is reached only while there are no layers, so length and
// seed are final before the first layer uses them. Here 'level' is in dB, whereas a layer's
// 'level' runs from 0 to 10.
void parseSoundLine(RecipeReader& r, Recipe& recipe) {
    const std::string& k = r.keyword();
    if (k == "length") {
        recipe.length = r.number("a length in seconds", 0.01, kMaxSeconds);
    } else if (k == "fade") {
        recipe.fadeIn = r.number("a fade-in time", 0.0, 5.0);
        recipe.fadeOut = r.number("a fade-out time", 0.0, 5.0);
    } else if (k == "level") {
        recipe.levelDb = r.number("a level in dB", -24.0, 6.0);
    } else if (k == "seed") {
        recipe.seed = static_cast<uint64_t>(r.number("a seed", 0, 1e9));
    } else {
        r.fail("unknown setting '" + k + "' (before the first 'layer': length, fade, level, seed)");
    }
    r.done();
}

// Runs after all lines of the layer are read, so the order of its settings does not matter. Errors
// point at the 'layer' line, as the conflict belongs to no single setting.
void checkLayer(const Layer& layer, const Recipe& recipe) {
    if (layer.start >= recipe.length) {
        failAt(recipe.source, layer.line, "layer starts after the end of the sound");
    }
    if (layer.scatterCount > 0 && !layer.notes.empty()) {
        failAt(recipe.source, layer.line, "a layer can scatter or play notes, not both");
    }
}

}  // namespace

Recipe parseRecipe(const std::string& text, const std::string& source) {
    Recipe recipe;
    recipe.source = source;
    for (const SourceLine& line : tokenise(text)) {
        RecipeReader reader(line, source);
        if (reader.keyword() == "layer") {
            if (!recipe.layers.empty()) checkLayer(recipe.layers.back(), recipe);
            Layer layer;
            layer.line = line.number;
            // Gives each layer a different default seed: with recipe seed 1 the first layer gets
            // 7920 and the second 7921. A 'seed' line inside the layer replaces it.
            layer.seed = recipe.seed * 7919 + recipe.layers.size() + 1;
            recipe.layers.push_back(layer);
            continue;  // anything after "layer" on its line is a label
        }
        if (recipe.layers.empty()) {
            parseSoundLine(reader, recipe);
        } else {
            parseLayerLine(reader, recipe.layers.back());
        }
    }
    if (recipe.layers.empty()) failAt(source, 1, "a recipe needs at least one 'layer'");
    // The loop checks a layer only when another one follows, so the last one is checked here.
    checkLayer(recipe.layers.back(), recipe);
    return recipe;
}

}  // namespace sound
