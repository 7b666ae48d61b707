/*
 * Renders a recipe by mixing many short mono voices into one buffer. Each layer is first unrolled
 * into a list of placed notes, scattered grains and repeats; each of those gets its own
 * oscillator, filters and envelope, and is added to the buffer at its start time. Phase and filter
 * memory carry over from sample to sample, so a voice must be computed in order. Offset, level and
 * edge fades are handled once, on the finished mix.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Level.h"

namespace sound {
namespace {

constexpr int kSampleRate = 44100;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Small, fast and the same on every machine (std's distributions are not).
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double signedUnit() { return unit() * 2.0 - 1.0; }
    double between(double low, double high) { return low + (high - low) * unit(); }

private:
    uint64_t state_;
};

// Topology-preserving state-variable filter; its cutoff may change every sample.
class VariableFilter {
public:
    struct Outputs {
        double low, band, high;
    };
    Outputs step(double in, double cutoffHz, double q) {
        // tan() runs off to infinity at half the sample rate, so the cutoff stops at 0.45 of the
        // rate, 19845 Hz.
        const double fc = std::clamp(cutoffHz, 10.0, kSampleRate * 0.45);
        const double g = std::tan(std::numbers::pi * fc / kSampleRate);
        const double k = 1.0 / q;
        const double high = (in - (k + g) * s1_ - s2_) / (1.0 + g * (k + g));
        const double band = g * high + s1_;
        const double low = g * band + s2_;
        s1_ = g * high + band;
        s2_ = g * band + low;
        return {low, band * k, high};  // band scaled to unity gain at the centre
    }

private:
    double s1_ = 0.0, s2_ = 0.0;
};

// Softens the jumps of the sharp waves so high notes do not alias.
double polyBlep(double t, double dt) {
    // t is the phase and dt its step per sample, both in cycles. Only samples next to the wrap are
    // changed: the correction rises to 1 just before it and starts at -1 just after, so a saw
    // passes through 0 there instead of leaping from 1 to -1. With dt 0 neither branch runs and
    // nothing is divided by zero.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

double wrap(double phase) {
    return phase - std::floor(phase);
}

struct Instance {
    double start = 0.0;
    double duration = 0.0;
    double pitchFactor = 1.0;
    double gain = 1.0;
    double fixedHz = 0.0;  // a note of a "notes" run; 0 = follow the pitch curve
    uint64_t seed = 0;
};

class Voice {
public:
    // Keeps a reference to the layer, which must outlive the voice.
    Voice(const Layer& layer, const Instance& instance)
        : layer_(layer),
          instance_(instance),
          random_(instance.seed),
          formantFilters_(layer.formants.size()),
          filters_(layer.filters.size()) {}

    // Call once per voice, since phases and filter memory are not reset. The envelope comes after
    // the filters so that it also fades their ringing; the echo comes last, so the result can be
    // longer than the instance.
    std::vector<float> render() {
        const auto count = static_cast<size_t>(instance_.duration * kSampleRate);
        std::vector<float> out(count);
        for (size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / kSampleRate;
            out[i] = static_cast<float>(shape(source(t), t) * envelope(t));
        }
        addEcho(out);
        return out;
    }

private:
    double frequency(double t) const {
        double hz =
            instance_.fixedHz > 0.0 ? instance_.fixedHz : layer_.pitch.at(t, instance_.duration);
        hz *= instance_.pitchFactor;
        if (layer_.vibratoRate > 0.0 && t >= layer_.vibratoDelay) {
            const double fadeIn = std::min(1.0, (t - layer_.vibratoDelay) / 0.05);
            const double semis =
                layer_.vibratoSemitones * fadeIn * std::sin(kTwoPi * layer_.vibratoRate * t);
            hz *= std::pow(2.0, semis / 12.0);
        }
        return hz;
    }

    double source(double t) {
        const double hz = frequency(t);
        const double dt = std::min(0.5, hz / kSampleRate);
        const double before = phase_;
        // The phase is summed step by step rather than computed as hz * t, so a gliding pitch does
        // not make it jump.
        phase_ = wrap(phase_ + dt);
        double shifted = before;
        if (layer_.fmRatio > 0.0) {
            modPhase_ = wrap(modPhase_ + hz * layer_.fmRatio / kSampleRate);
            const double index = layer_.fmIndex.at(t, instance_.duration);
            // The index is in radians and the phase in cycles, hence the division: an index of 4
            // swings the phase by up to 0.64 of a cycle.
            shifted = wrap(before + index * std::sin(kTwoPi * modPhase_) / kTwoPi);
        }
        switch (layer_.wave) {
            case Wave::Sine:
                return std::sin(kTwoPi * shifted);
            case Wave::Triangle:
                return 1.0 - 4.0 * std::abs(shifted - 0.5);
            case Wave::Saw:
                return 2.0 * shifted - 1.0 - polyBlep(shifted, dt);
            case Wave::Square:
            case Wave::Pulse: {
                const double width = layer_.wave == Wave::Square ? 0.5 : layer_.pulseWidth;
                double v = shifted < width ? 1.0 : -1.0;
                v += polyBlep(shifted, dt);
                // Shifts the phase so that the falling edge lands on 0: with width 0.25, a phase
                // of 0.25 gives wrap(1.0) = 0. Subtracted because this edge goes down.
                v -= polyBlep(wrap(shifted + 1.0 - width), dt);
                return v;
            }
            case Wave::Noise:
                return random_.signedUnit();
            case Wave::Pink:
                return pink(random_.signedUnit());
            case Wave::Brown:
                brown_ = brown_ * 0.995 + random_.signedUnit() * 0.1;
                return std::clamp(brown_ * 3.0, -1.0, 1.0);
            case Wave::StepNoise:
                // A phase that got smaller has wrapped, so one new value is drawn per cycle and
                // the pitch sets the step rate.
                if (phase_ < before) held_ = random_.signedUnit();
                return held_;
        }
        return 0.0;
    }

    // Paul Kellet's economy pink filter.
    double pink(double white) {
        pinkState_[0] = 0.99765 * pinkState_[0] + white * 0.0990460;
        pinkState_[1] = 0.96300 * pinkState_[1] + white * 0.2965164;
        pinkState_[2] = 0.57000 * pinkState_[2] + white * 1.0526913;
        return (pinkState_[0] + pinkState_[1] + pinkState_[2] + white * 0.1848) * 0.25;
    }

    double shape(double x, double t) {
        // Dividing by tanh(drive) keeps full scale in place: 1 still maps to 1, while quieter
        // input is pushed up.
        if (layer_.drive > 0.0) x = std::tanh(layer_.drive * x) / std::tanh(layer_.drive);
        // Formants run side by side on the same input and their sum replaces it; the filters below
        // run in a chain, each on the output of the one before.
        if (!layer_.formants.empty()) {
            double sum = 0.0;
            for (size_t k = 0; k < layer_.formants.size(); ++k) {
                const Formant& f = layer_.formants[k];
                sum += f.gain *
                       formantFilters_[k].step(x, f.centre.at(t, instance_.duration), f.q).band;
            }
            x = sum;
        }
        for (size_t k = 0; k < layer_.filters.size(); ++k) {
            const Filter& f = layer_.filters[k];
            const auto o = filters_[k].step(x, f.cutoff.at(t, instance_.duration), f.q);
            x = f.kind == FilterKind::LowPass    ? o.low
                : f.kind == FilterKind::HighPass ? o.high
                                                 : o.band;
        }
        return x;
    }

    double envelope(double t) const {
        const double length = instance_.duration;
        double env = layer_.gain.at(t, length) * instance_.gain * layer_.level;
        if (layer_.attack > 0.0 && t < layer_.attack) env *= t / layer_.attack;
        if (layer_.decay > 0.0) env *= std::exp(-t / layer_.decay);
        // A release longer than the instance is cut to fit, so the fade then starts at once.
        const double release = std::min(layer_.release, length);
        if (release > 0.0 && t > length - release) env *= std::max(0.0, (length - t) / release);
        if (layer_.tremoloDepth > 0.0) {
            env *=
                1.0 - layer_.tremoloDepth * (0.5 - 0.5 * std::cos(kTwoPi * layer_.tremoloRate * t));
        }
        return env;
    }

    void addEcho(std::vector<float>& out) const {
        if (layer_.echoFeedback <= 0.0 || out.empty()) return;
        const auto delay = static_cast<size_t>(layer_.echoSeconds * kSampleRate);
        // Number of repeats until the echo has fallen to a thousandth. Feedback 0.4 gives about
        // 7.5, so a delay of 2205 samples makes the buffer about 16600 samples longer.
        const double repeats = std::log(0.001) / std::log(layer_.echoFeedback);
        out.resize(out.size() + static_cast<size_t>(repeats * static_cast<double>(delay)), 0.0f);
        // Reads samples that already hold their own echo; going upwards is what makes one pass
        // produce repeats of repeats.
        for (size_t i = delay; i < out.size(); ++i) {
            out[i] += static_cast<float>(layer_.echoFeedback * out[i - delay]);
        }
    }

    const Layer& layer_;
    const Instance instance_;
    Random random_;
    std::vector<VariableFilter> formantFilters_;
    std::vector<VariableFilter> filters_;
    double phase_ = 0.0, modPhase_ = 0.0, brown_ = 0.0, held_ = 0.0;
    double pinkState_[3] = {0.0, 0.0, 0.0};
};

// Builds one base pattern, then copies it for every repeat. A layer with notes ignores its scatter
// settings.
std::vector<Instance> placeInstances(const Layer& layer, double soundLength) {
    const double duration = layer.duration > 0.0 ? layer.duration : soundLength - layer.start;
    Random random(layer.seed * 31 + 17);
    std::vector<Instance> base;
    if (!layer.notes.empty()) {
        double at = layer.start;
        for (const Note& note : layer.notes) {
            // A rest has hz 0: it adds no instance but still moves the time on. noteHold changes
            // how long a note sounds, not when the next one starts, so notes may overlap.
            if (note.hz > 0.0)
                base.push_back({at, note.seconds * layer.noteHold, 1.0, 1.0, note.hz});
            at += note.seconds;
        }
    } else if (layer.scatterCount > 0) {
        const double lowLog = std::log(layer.scatterPitchLow);
        const double highLog = std::log(layer.scatterPitchHigh);
        for (int i = 0; i < layer.scatterCount; ++i) {
            Instance inst;
            inst.start = layer.start + random.unit() * layer.scatterSpan;
            inst.duration = duration;
            inst.gain = random.between(layer.scatterGainLow, layer.scatterGainHigh);
            // Drawn evenly in log pitch, so that equal intervals are equally likely: between 0.5
            // and 2, half the range lies below 1.
            inst.pitchFactor = std::exp(random.between(lowLog, highLog));
            base.push_back(inst);
        }
    } else {
        base.push_back({layer.start, duration, 1.0, 1.0, 0.0});
    }

    std::vector<Instance> all;
    double offset = 0.0;
    double every = layer.repeatEvery;
    for (int r = 0; r < layer.repeatCount; ++r) {
        for (Instance inst : base) {
            inst.start += offset;
            inst.gain *= std::pow(layer.repeatGain, r);
            inst.pitchFactor *= std::pow(2.0, r * layer.repeatSemitones / 12.0);
            all.push_back(inst);
        }
        // The gap itself is scaled after each repeat: 0.1 s with a stretch of 0.5 puts the copies
        // at 0, 0.1, 0.15 and 0.175 s.
        offset += every;
        every *= layer.repeatStretch;
    }
    for (size_t i = 0; i < all.size(); ++i)
        all[i].seed = layer.seed * 1000003 + i;
    return all;
}

}  // namespace

Audio renderRecipe(const Recipe& recipe) {
    Audio audio;
    audio.sampleRate = kSampleRate;
    audio.channels = 1;
    audio.samples.assign(static_cast<size_t>(recipe.length * kSampleRate), 0.0f);
    for (const Layer& layer : recipe.layers) {
        for (const Instance& inst : placeInstances(layer, recipe.length)) {
            // The start check also keeps first within the buffer, so the subtraction for count
            // below cannot wrap below zero.
            if (inst.start >= recipe.length || inst.duration <= 0.0) continue;
            Voice voice(layer, inst);
            const std::vector<float> rendered = voice.render();
            const auto first = static_cast<size_t>(inst.start * kSampleRate);
            const size_t count = std::min(rendered.size(), audio.samples.size() - first);
            for (size_t i = 0; i < count; ++i)
                audio.samples[first + i] += rendered[i];
        }
    }
    // The offset goes before the fades, since shifting the samples afterwards would lift the faded
    // ends off zero.
    removeDc(audio);
    normalise(audio, LevelTarget{}, recipe.levelDb);
    fadeEdges(audio, recipe.fadeIn, recipe.fadeOut);
    return audio;
}

}  // namespace sound
