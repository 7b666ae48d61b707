// An effect recipe: a handful of layers, each an oscillator or noise source shaped by pitch and
// gain curves, filters and a few modulations, placed once, repeated, scattered or played as a
// short run of notes. The text form is described in assets/sounds/README.md.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sound {

// A value over a layer's time: a constant, a ramp over the whole layer, or breakpoints in
// seconds. Frequencies glide in equal musical steps (log), everything else linearly.
struct Curve {
    std::vector<std::pair<double, double>> points{{0.0, 0.0}};
    bool relative = false;  // times are fractions of the layer length (a ramp)
    bool logarithmic = false;

    static Curve constant(double v, bool logarithmic = false) {
        Curve c;
        c.points = {{0.0, v}};
        c.logarithmic = logarithmic;
        return c;
    }
    double at(double t, double length) const;
};

enum class Wave { Sine, Triangle, Square, Saw, Pulse, Noise, Pink, Brown, StepNoise };

enum class FilterKind { LowPass, HighPass, BandPass };

struct Filter {
    FilterKind kind = FilterKind::LowPass;
    Curve cutoff;
    double q = 0.707;
};

struct Formant {
    Curve centre;
    double q = 5.0;
    double gain = 1.0;
};

struct Note {
    double hz = 0.0;  // 0 is a rest
    double seconds = 0.0;
};

struct Layer {
    int line = 0;
    Wave wave = Wave::Sine;
    double pulseWidth = 0.5;
    double start = 0.0;
    double duration = -1.0;  // until the end of the sound
    Curve pitch = Curve::constant(440.0, true);
    Curve gain = Curve::constant(1.0);
    double attack = 0.003;
    double decay = 0.0;  // time constant of an exponential fall; 0 = none
    double release = 0.01;
    double vibratoRate = 0.0, vibratoSemitones = 0.0, vibratoDelay = 0.0;
    double tremoloRate = 0.0, tremoloDepth = 0.0;
    double fmRatio = 0.0;
    Curve fmIndex = Curve::constant(0.0);
    double drive = 0.0;
    std::vector<Formant> formants;  // in parallel
    std::vector<Filter> filters;    // in series, after the formants
    double echoSeconds = 0.0, echoFeedback = 0.0;
    int repeatCount = 1;
    double repeatEvery = 0.0, repeatGain = 1.0, repeatSemitones = 0.0, repeatStretch = 1.0;
    int scatterCount = 0;
    double scatterSpan = 0.0, scatterGainLow = 1.0, scatterGainHigh = 1.0;
    double scatterPitchLow = 1.0, scatterPitchHigh = 1.0;
    std::vector<Note> notes;
    double noteHold = 1.0;  // each note sounds for this many times its step
    double level = 1.0;
    uint64_t seed = 1;
};

struct Recipe {
    std::string source;  // the file name, for messages
    double length = 1.0;
    double fadeIn = 0.002;
    double fadeOut = 0.02;
    double levelDb = 0.0;  // nudges the common loudness for this sound
    uint64_t seed = 1;
    std::vector<Layer> layers;
};

// Throws SourceError ("file:line: what is wrong") on any mistake, so a broken recipe stops the
// build instead of producing a wrong sound.
Recipe parseRecipe(const std::string& text, const std::string& source);

}  // namespace sound
