// Synthesises the game's sound clips as 16-bit mono 22050 Hz WAV files.
//
//   make_clips [OUTPUT_DIR]     (default: content/audio)
//
// Everything is generated from fixed seeds, so a run reproduces the committed files byte for
// byte. Loops are rendered circularly (note tails and filter state wrap round to the start),
// so they repeat without a click.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTau = 2 * kPi;

using Samples = std::vector<float>;

// Returns silence, rounded to the nearest sample: 0.4 s gives 8820 zeros. Several instruments add
// into the buffer with +=, so they rely on the zeros.
Samples make(double seconds) {
    return Samples(static_cast<size_t>(std::lround(seconds * kRate)), 0);
}
double timeOf(size_t i) {
    return static_cast<double>(i) / kRate;
}
size_t indexOf(double seconds) {
    return static_cast<size_t>(std::lround(seconds * kRate));
}
// Note 69 is 440 Hz and 12 steps double it, so 81 is 880 Hz. Fractions are allowed; padChord uses
// them to detune.
double midiHz(double note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12);
}

class Rng {
public:
    // The xorshift below would stay at zero for ever if its state were zero; the added 1 keeps
    // seed 0 from giving that. The product wraps at 32 bits.
    explicit Rng(uint32_t seed) : state_(seed * 2654435761u + 1) {}
    double uniform() {  // [0, 1)
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // Drops the low 8 bits and divides the remaining 24 by 2^24, so the largest result is
        // 16777215/16777216, just under 1.
        return (state_ >> 8) * (1.0 / 16777216.0);
    }
    double bipolar() { return uniform() * 2 - 1; }
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }

private:
    uint32_t state_;
};

// Second-order filter (the usual cookbook forms).
class Biquad {
public:
    static Biquad lowPass(double hz, double q = 0.7071) {
        Biquad f;
        f.setLowPass(hz, q);
        return f;
    }
    static Biquad highPass(double hz, double q = 0.7071) {
        Biquad f;
        f.setHighPass(hz, q);
        return f;
    }
    static Biquad bandPass(double hz, double q) {
        Biquad f;
        f.setBandPass(hz, q);
        return f;
    }
    // Replaces the coefficients but keeps the sample history, as the other setters do, so a filter
    // can be retuned between samples without restarting. The gain at 0 Hz is 1.
    void setLowPass(double hz, double q) {
        const auto [cw, alpha] = prepare(hz, q);
        set((1 - cw) / 2, 1 - cw, (1 - cw) / 2, 1 + alpha, -2 * cw, 1 - alpha);
    }
    // The three input weights add up to zero, so a constant offset is removed, while the gain near
    // half the sample rate is 1. The finish functions use this to centre a clip.
    void setHighPass(double hz, double q) {
        const auto [cw, alpha] = prepare(hz, q);
        set((1 + cw) / 2, -(1 + cw), (1 + cw) / 2, 1 + alpha, -2 * cw, 1 - alpha);
    }
    // Peak gain 1 at the centre.
    void setBandPass(double hz, double q) {
        const auto [cw, alpha] = prepare(hz, q);
        set(alpha, 0, -alpha, 1 + alpha, -2 * cw, 1 - alpha);
    }
    // Works from the last two inputs and outputs, kept in double so that rounding to float does
    // not feed back into the filter. A default-built filter has b0_ at 1 and the rest at 0, and
    // passes its input through.
    float operator()(double x) {
        const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return static_cast<float>(y);
    }

private:
    struct Prepared {
        double cw, alpha;
    };
    static Prepared prepare(double hz, double q) {
        // The clamp keeps the frequency between 10 Hz and 10804.5 Hz, below half the sample rate.
        // There sin(w) is positive, so with a positive q alpha is too, and the divisor 1 + alpha
        // cannot reach zero.
        const double w = kTau * std::clamp(hz, 10.0, kRate * 0.49) / kRate;
        return {std::cos(w), std::sin(w) / (2 * q)};
    }
    // Divides everything by a0 once, so the per-sample formula needs no division.
    void set(double b0, double b1, double b2, double a0, double a1, double a2) {
        b0_ = b0 / a0;
        b1_ = b1 / a0;
        b2_ = b2 / a0;
        a1_ = a1 / a0;
        a2_ = a2 / a0;
    }
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Starts at 1 at t = 0 and falls to about 0.37 after one tau and 0.0025 after six, which is why
// many short sounds get a buffer of tau * 6. Before zero it gives 0, so a caller who wants full
// level there must clamp t first.
double decay(double t, double tau) {
    return t < 0 ? 0 : std::exp(-t / tau);
}
// Linear attack, held until `length`, then a linear release.
double held(double t, double attack, double length, double release) {
    // With attack 0.01, length 0.25 and release 0.35, t = 0.005 gives 0.5, t = 0.1 gives 1, t =
    // 0.425 gives 0.5, and from 0.6 on it is 0. The release comes after `length`, so the note's
    // buffer needs room for both.
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    if (t < length) return 1;
    return std::max(0.0, 1 - (t - length) / release);
}

// Takes one draw per sample from the shared generator, so moving or resizing a call changes every
// later draw from that generator and with it the clip.
Samples whiteNoise(double seconds, Rng& rng) {
    Samples x = make(seconds);
    for (auto& s : x) s = static_cast<float>(rng.bipolar());
    return x;
}

// Sum of harmonics 1/h^tilt below `ceiling` Hz: a band-limited saw-like tone at `phase`.
double harmonics(double phase, double hz, double tilt, double ceiling = 9000) {
    // `hz` only decides how many harmonics fit; the pitch itself comes from `phase`, which lets
    // callers glide without jumps. At 405 Hz under 9000 there are 22, as 23 * 405 is 9315. `hz`
    // must be positive or the loop would not end.
    double s = 0;
    for (int h = 1; h * hz < ceiling; ++h) s += std::sin(h * phase) / std::pow(h, tilt);
    return s;
}

// Mixes `voice` into a loop at `start`; whatever runs past the end lands at the beginning.
void addWrapped(Samples& loop, const Samples& voice, size_t start, double gain = 1) {
    // The index is taken modulo the loop length, so a voice as long as the loop may start
    // anywhere, as the echoes in musicLoop do. The loop must not be empty.
    for (size_t i = 0; i < voice.size(); ++i) {
        loop[(start + i) % loop.size()] += static_cast<float>(voice[i] * gain);
    }
}

// Mixes `voice` into a one-shot at `start`, dropping what runs past the end.
void addAt(Samples& out, const Samples& voice, size_t start, double gain = 1) {
    // A start at or past the end adds nothing.
    for (size_t i = 0; i < voice.size() && start + i < out.size(); ++i) {
        out[start + i] += static_cast<float>(voice[i] * gain);
    }
}

// Filters a loop twice and keeps the second pass, so the filter state at the start is the
// state at the end: no seam. `f(x, i)` may vary with i.
template <class F>
void filterLoop(Samples& x, F&& f) {
    // The first pass only brings the filter into the state it has at the loop's end. Results go to
    // a separate buffer because the second pass must read the unfiltered input again. `f` sees i
    // run from 0 twice, so any modulation by i has to complete whole cycles in the loop.
    Samples out(x.size());
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < x.size(); ++i) {
            const float y = f(x[i], i);
            if (pass == 1) out[i] = y;
        }
    }
    x = std::move(out);
}

// One pass in place, starting from whatever state the filter has. That suits one-shots, whose
// start need not match their end.
template <class F>
void filterOnce(Samples& x, F&& f) {
    for (size_t i = 0; i < x.size(); ++i) x[i] = f(x[i], i);
}

void normalize(Samples& x, double peak) {
    float top = 0;
    for (float s : x) top = std::max(top, std::abs(s));
    // A silent buffer is left as it is, since dividing by its zero peak would fill it with invalid
    // values.
    if (top > 0) {
        for (auto& s : x) s = static_cast<float>(s * peak / top);
    }
}

// The last step of a loop. The offset is filtered out before scaling because the filter changes
// the peak; going through filterLoop keeps the seam closed.
void finishLoop(Samples& x, double peak) {
    Biquad dc = Biquad::highPass(25);
    filterLoop(x, [&](float s, size_t) { return dc(s); });
    normalize(x, peak);
}

// The last step of a one-shot: remove the offset, fade the ends, then scale, since both earlier
// steps can change the peak.
void finishOneShot(Samples& x, double peak) {
    Biquad dc = Biquad::highPass(25);
    filterOnce(x, [&](float s, size_t) { return dc(s); });
    // The fades last 22 and 331 samples. Both ramps start from 0, so the first and last samples
    // are exactly 0 and the clip neither starts nor stops with a click. Only the fade-out is
    // limited to the clip's size, so a clip needs at least 22 samples.
    const size_t in = indexOf(0.001), out = std::min(x.size(), indexOf(0.015));
    for (size_t i = 0; i < in; ++i) x[i] *= static_cast<float>(i) / in;
    for (size_t i = 0; i < out; ++i) x[x.size() - 1 - i] *= static_cast<float>(i) / out;
    normalize(x, peak);
}

// ---- Instruments -------------------------------------------------------------------------

Samples kickDrum() {
    Samples x = make(0.4);
    double phase = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = timeOf(i);
        // The pitch drops from 158 Hz towards 48 Hz. Phase is summed sample by sample because
        // multiplying a changing frequency by t would give the wrong pitch. The second term of the
        // output is a click of a few milliseconds that marks the hit.
        phase += kTau * (48 + 110 * decay(t, 0.035)) / kRate;
        x[i] = static_cast<float>(std::sin(phase) * decay(t, 0.16) + 0.2 * decay(t, 0.002));
    }
    return x;
}

Samples snareDrum(Rng& rng) {
    Samples x = make(0.3);
    Biquad hp = Biquad::highPass(1400), lp = Biquad::lowPass(6500);
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = timeOf(i);
        // Noise between about 1400 and 6500 Hz makes the rattle; the 185 Hz tone under it fades
        // sooner, leaving the rattle as the tail.
        x[i] = static_cast<float>(0.7 * lp(hp(rng.bipolar())) * decay(t, 0.07) +
                                  0.5 * std::sin(kTau * 185 * t) * decay(t, 0.045));
    }
    return x;
}

Samples hiHat(Rng& rng, double tau) {
    // The length follows the decay: tau 0.018 gives a closed hat of 0.108 s, tau 0.09 an open one
    // of 0.54 s.
    Samples x = make(tau * 6);
    Biquad hp = Biquad::highPass(7000);
    for (size_t i = 0; i < x.size(); ++i) x[i] = hp(rng.bipolar()) * decay(timeOf(i), tau);
    return x;
}

// A picked string (Karplus-Strong), damped after `seconds`.
Samples pluckedString(double hz, double seconds, Rng& rng, double loss = 0.996) {
    Samples y = make(seconds + 0.05);
    // At 440 Hz one cycle is 50.11 samples, so the delay is 49.61 and the averaging below supplies
    // the other half sample. Without the correction the string would sound flat.
    const double period = kRate / hz - 0.5;  // the two-point average adds half a sample
    // One sample more than the rounded-up period, so that the first computed sample can look back
    // by period + 1 without going below index 0. For 440 Hz that is 51 samples.
    const size_t burst = static_cast<size_t>(std::ceil(period)) + 1;
    double lp = 0, mean = 0;
    for (size_t i = 0; i < burst && i < y.size(); ++i) {
        // Smooths the noise a little, for a softer pick. The burst is the string's whole energy;
        // nothing is added later.
        lp += 0.55 * (rng.bipolar() - lp);
        y[i] = static_cast<float>(lp);
        mean += lp / burst;
    }
    // The feedback passes a constant almost unchanged, so an offset left in the burst would linger
    // under the note.
    for (size_t i = 0; i < burst && i < y.size(); ++i) y[i] -= static_cast<float>(mean);
    // Reads between samples by linear interpolation, which allows a fractional period. `back` lies
    // more than one sample behind i at the pitches used, so y[k + 1] has already been written.
    auto at = [&](double pos) {
        if (pos < 0) return 0.0;
        const size_t k = static_cast<size_t>(pos);
        const double f = pos - k;
        return y[k] * (1 - f) + y[k + 1] * f;
    };
    for (size_t i = burst; i < y.size(); ++i) {
        const double back = i - period;
        // The mean of two neighbours dulls high harmonics faster than low ones, as on a real
        // string, and `loss` sets how fast the whole note fades.
        y[i] = static_cast<float>(loss * 0.5 * (at(back) + at(back - 1)));
    }
    for (size_t i = 0; i < y.size(); ++i)
        y[i] *= static_cast<float>(held(timeOf(i), 0.0005, seconds, 0.05));
    return y;
}

Samples bassNote(double hz, double seconds) {
    Samples x = make(seconds + 0.06);
    static constexpr double kAmp[] = {1, 0.55, 0.3, 0.16, 0.08, 0.04};
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = timeOf(i);
        double s = 0;
        // Harmonic h fades with tau 0.6 / h, so the sixth is down to 0.1 s and the note grows
        // rounder as it rings. The bound 6 must match the entries in kAmp.
        for (int h = 1; h <= 6; ++h)
            s += kAmp[h - 1] * std::sin(kTau * h * hz * t) * decay(t, 0.6 / h);
        x[i] = static_cast<float>(s * held(t, 0.004, seconds, 0.05));
    }
    return x;
}

// A soft whistle-like lead with a little vibrato once the note has settled.
Samples leadNote(double hz, double seconds) {
    Samples x = make(seconds + 0.1);
    double phase = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = timeOf(i);
        // Vibrato of half a percent at 5.5 Hz, faded in over the first quarter second so that the
        // attack is in tune.
        const double vibrato = 0.005 * std::sin(kTau * 5.5 * t) * std::min(1.0, t / 0.25);
        phase += kTau * hz * (1 + vibrato) / kRate;
        const double s = std::sin(phase) + 0.22 * std::sin(2 * phase) + 0.1 * std::sin(3 * phase);
        x[i] =
            static_cast<float>(s * held(t, 0.015, seconds, 0.09) * (0.75 + 0.25 * decay(t, 0.12)));
    }
    return x;
}

// Two slightly detuned soft saws per note, slow attack and release.
Samples padChord(const std::vector<double>& notes, double seconds) {
    // The extra 0.4 s holds the release. Voices are summed without scaling, so the level grows
    // with the number of notes and callers mix the chord at a very low gain.
    Samples x = make(seconds + 0.4);
    for (double note : notes) {
        for (double detune : {-0.06, 0.06}) {
            // A shift of 0.06 semitone each way turns 440 Hz into about 438.5 and 441.5, which
            // beat slowly against each other, about three times a second.
            const double hz = midiHz(note + detune);
            for (size_t i = 0; i < x.size(); ++i) {
                const double t = timeOf(i);
                x[i] += static_cast<float>(harmonics(kTau * hz * t, hz, 1.6, 3000) *
                                           held(t, 0.3, seconds, 0.4));
            }
        }
    }
    return x;
}

// A struck bell or mallet: two-operator FM with a fading index.
Samples bell(double hz, double seconds, double ratio = 3.5, double index = 2.5) {
    Samples x = make(seconds);
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = timeOf(i);
        // The modulation fades with tau 0.15, so the strike is bright and the ring close to a pure
        // tone. With ratio 3.5 the overtones are not multiples of `hz`, which makes the sound
        // metallic. The 2 ms ramp below softens the start.
        const double mod = index * decay(t, 0.15) * std::sin(kTau * hz * ratio * t);
        x[i] = static_cast<float>(std::sin(kTau * hz * t + mod) * decay(t, seconds * 0.3) *
                                  std::min(1.0, t / 0.002));
    }
    return x;
}

// A brassy tone whose brightness opens and closes like a plunger mute.
Samples brassNote(double hz, double seconds, double vibratoDepth, double droop) {
    Samples x = make(seconds + 0.08);
    double phase = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = timeOf(i);
        const double vib = vibratoDepth * std::sin(kTau * 6 * t) * std::min(1.0, t / 0.3);
        // The pitch sags over the last 40% of the note. For 0.95 s and a droop of 0.03 it starts
        // at 0.57 s and is 3% flat at 0.95 s. A droop of 0 keeps the pitch level.
        const double fall = droop * std::max(0.0, (t - seconds * 0.6) / (seconds * 0.4));
        const double f = hz * (1 + vib - fall);
        phase += kTau * f / kRate;
        // The cutoff rises from 350 Hz to 1850 Hz halfway through the note and returns. A harmonic
        // at the cutoff is halved below, and those above it fall off steeply.
        const double cutoff = 350 + 1500 * std::sin(kPi * std::min(1.0, t / seconds));
        double s = 0;
        for (int h = 1; h * f < 8000; ++h) {
            const double r = h * f / cutoff;
            s += std::sin(h * phase) / h / (1 + r * r * r * r);
        }
        x[i] = static_cast<float>(s * held(t, 0.02, seconds, 0.07));
    }
    return x;
}

// ---- Clips -------------------------------------------------------------------------------

// A short knock: two decaying tones and a burst of noise.
struct Knock {
    // Filled by position in click() and tick(), so reordering fields would silently swap values.
    // Lengths and taus are in seconds. Since `peak` sets the final level, only the ratios between
    // the gains and the noise matter.
    double seconds;
    unsigned seed;
    double hz1, gain1, tau1, hz2, gain2, tau2, noise, noiseTau, peak;
};

Samples knock(const Knock& k) {
    Samples x = make(k.seconds);
    Rng rng(k.seed);
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = timeOf(i);
        x[i] = static_cast<float>(k.gain1 * std::sin(kTau * k.hz1 * t) * decay(t, k.tau1) +
                                  k.gain2 * std::sin(kTau * k.hz2 * t) * decay(t, k.tau2) +
                                  k.noise * rng.bipolar() * decay(t, k.noiseTau));
    }
    finishOneShot(x, k.peak);
    return x;
}

Samples click() {
    return knock({0.05, 11, 2400, 0.7, 0.0035, 950, 0.5, 0.007, 0.3, 0.0012, 0.6});
}

// Idle rumble of a four-cylinder: one pressure pulse per firing, two banks slightly
// unequal. A whole number of firings per loop keeps it seamless; the game raises its pitch.
Samples engineLoop() {
    constexpr int kFirings = 44;  // per second, and the loop is one second
    Samples body = make(1.0), exhaust = make(1.0);
    Rng rng(3);
    double jitter[kFirings];
    // Gives each firing a strength between 0.8 and 1.2, with odd ones cut to 82% for the weaker
    // bank. 44 is even, so the alternation carries on correctly across the loop point.
    for (int k = 0; k < kFirings; ++k) jitter[k] = (0.8 + 0.4 * rng.uniform()) * (k % 2 ? 0.82 : 1);
    for (size_t i = 0; i < body.size(); ++i) {
        // c counts firings: at t = 0.5 it is 22, so firing 22 begins there. Its fraction drives
        // the pulse, which falls to about a thousandth before the next one starts.
        const double c = timeOf(i) * kFirings;
        const int k = static_cast<int>(c) % kFirings;
        const double pulse = std::exp(-(c - std::floor(c)) * 7) * jitter[k];
        body[i] = static_cast<float>(pulse);
        // The same pulse gates noise, so the rasp comes in step with the firings.
        exhaust[i] = static_cast<float>(pulse * rng.bipolar());
    }
    // The two parts are filtered separately, a resonant low-pass for the body and a mid band for
    // the rasp, then joined and rounded off with tanh.
    Biquad chamber = Biquad::lowPass(320, 1.8), rasp = Biquad::bandPass(1100, 1.2);
    filterLoop(body, [&](float s, size_t) { return chamber(s); });
    filterLoop(exhaust, [&](float s, size_t) { return rasp(s); });
    Samples x(body.size());
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(std::tanh(1.5 * (body[i] + 0.35 * exhaust[i])));
    finishLoop(x, 0.7);
    return x;
}

// A light country tune: C G Am F, 100 bpm, four bars. Drums, bass, strummed guitar, a pad
// and a whistled lead with an echo.
Samples musicLoop() {
    constexpr double kBeat = 0.6, kEighth = kBeat / 2, kBar = kBeat * 4;
    // Four bars of 2.4 s make a loop of 9.6 s. Everything is mixed with addWrapped, so notes near
    // the end ring on over the start.
    Samples mix = make(kBar * 4);
    Rng rng(7);

    // Each drum is rendered once and reused, so repeated hits differ only in gain. The snare and
    // the two hats share the generator with the guitar below; changing their order or length
    // changes the strings too.
    const Samples kick = kickDrum(), snare = snareDrum(rng);
    const Samples hat = hiHat(rng, 0.018), openHat = hiHat(rng, 0.09);
    for (int bar = 0; bar < 4; ++bar) {
        const double b = bar * kBar;
        for (int beat : {0, 2}) addWrapped(mix, kick, indexOf(b + beat * kBeat), 0.55);
        if (bar == 3) addWrapped(mix, kick, indexOf(b + 3.5 * kBeat), 0.4);
        for (int beat : {1, 3}) addWrapped(mix, snare, indexOf(b + beat * kBeat), 0.38);
        for (int e = 0; e < 8; ++e) {
            // The last eighth of the loop gets the open hat. It starts at 9.3 s and lasts 0.54 s,
            // so its tail wraps over the first beat.
            const bool open = bar == 3 && e == 7;
            addWrapped(mix, open ? openHat : hat, indexOf(b + e * kEighth), e % 2 ? 0.1 : 0.16);
        }
    }

    // Holds MIDI notes: `root` for the bass, `strings` from low to high for the guitar, `pad` for
    // the sustained chord.
    struct Chord {
        int root;
        std::vector<double> strings;
        std::vector<double> pad;
    };
    const Chord chords[] = {
        {36, {48, 52, 55, 60, 64}, {60, 64, 67}},  // C
        {43, {43, 50, 55, 59, 62}, {59, 62, 67}},  // G
        {45, {45, 52, 57, 60, 64}, {60, 64, 69}},  // Am
        {41, {41, 48, 53, 57, 60}, {60, 65, 69}},  // F
    };
    struct Step {
        int eighth;
        bool down;
    };
    constexpr Step kStrum[] = {{0, true}, {2, true}, {3, false}, {5, false}, {6, true}, {7, false}};
    struct BassStep {
        int eighth, interval;
        double length;  // eighths
    };
    // Intervals are semitones above the chord root: 0 is the root, 7 the fifth and 12 the octave.
    constexpr BassStep kBass[] = {{0, 0, 1.5}, {3, 0, 1}, {4, 7, 2}, {6, 0, 1}, {7, 12, 0.8}};
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& chord = chords[bar];
        const double b = bar * kBar;
        for (size_t s = 0; s < std::size(kStrum); ++s) {
            const Step step = kStrum[s];
            // A strum rings until the next one, and the last until the bar ends at eighth 8. The
            // strum at eighth 3 is followed by one at 5, so it rings for 0.6 s.
            const int next = s + 1 < std::size(kStrum) ? kStrum[s + 1].eighth : 8;
            const double ring = (next - step.eighth) * kEighth;
            std::vector<double> notes = chord.strings;
            if (!step.down) {
                // An upstroke leaves out the two lowest strings and plays from high to low: C
                // becomes 64, 60, 55. Every chord therefore needs at least two strings.
                notes.erase(notes.begin(), notes.begin() + 2);
                std::reverse(notes.begin(), notes.end());
            }
            for (size_t n = 0; n < notes.size(); ++n) {
                // Strings start 12 ms apart, and the same delay is taken off their length, so the
                // whole strum is damped together. The fifth string is 48 ms late, well inside the
                // shortest ring of 0.3 s.
                const double at = b + step.eighth * kEighth + n * 0.012;
                addWrapped(mix, pluckedString(midiHz(notes[n]), ring - n * 0.012, rng), indexOf(at),
                           step.down ? 0.2 : 0.13);
            }
        }
        for (const BassStep& step : kBass) {
            addWrapped(mix, bassNote(midiHz(chord.root + step.interval), step.length * kEighth),
                       indexOf(b + step.eighth * kEighth), 0.32);
        }
        // The pad outlasts its bar by a 0.4 s release, which overlaps the next chord's slow attack
        // and blends the two.
        addWrapped(mix, padChord(chord.pad, kBar), indexOf(b), 0.035);
    }

    struct Note {
        int pitch;  // 0: rest
        int eighths;
    };
    // Each row adds up to 8 eighths, so the tune fills the four bars exactly. Keep the total at
    // 32: more would wrap onto the opening notes.
    constexpr Note kMelody[] = {
        {67, 1}, {72, 1}, {76, 2}, {74, 1}, {72, 1}, {76, 2},           // C
        {74, 1}, {71, 1}, {67, 2}, {71, 1}, {74, 1}, {79, 2},           // G
        {76, 1}, {72, 1}, {69, 2}, {72, 1}, {76, 1}, {81, 1}, {79, 1},  // Am
        {77, 2}, {76, 1}, {72, 1}, {69, 1}, {72, 1}, {74, 2},           // F
    };
    Samples lead = make(kBar * 4);
    int at = 0;
    for (const Note& n : kMelody) {
        // A rest renders nothing but still moves `at` forward. Notes hold for 90% of their time,
        // which separates them.
        if (n.pitch)
            addWrapped(lead, leadNote(midiHz(n.pitch), n.eighths * kEighth * 0.9),
                       indexOf(at * kEighth));
        at += n.eighths;
    }
    // The lead is rendered once and mixed three times, dry and then 0.9 s and 1.8 s later at
    // falling gain. Echoes of the last bar land in the first.
    addWrapped(mix, lead, 0, 0.16);
    addWrapped(mix, lead, indexOf(3 * kEighth), 0.05);
    addWrapped(mix, lead, indexOf(6 * kEighth), 0.02);

    finishLoop(mix, 0.7);
    return mix;
}

// Gusts: noise through a band that drifts, louder and brighter in the gusts, over a low
// roar. Every modulation completes whole cycles in the loop.
Samples windLoop() {
    constexpr double kLength = 4;
    Rng rng(21);
    // `howl` starts as a copy of the same noise as `band`; the low roar gets noise of its own.
    Samples band = whiteNoise(kLength, rng), howl = band, low = whiteNoise(kLength, rng);
    auto gust = [](double t) {
        // Stays between 0.1 and 1, with one and two cycles in the 4 s loop. The band centre below
        // has one and three cycles and stays between 230 and 720 Hz.
        return 0.55 + 0.3 * std::sin(kTau * t / kLength + 0.5) +
               0.15 * std::sin(kTau * 2 * t / kLength + 2);
    };
    auto centre = [](double t) {
        return 350 + 250 * (0.5 + 0.5 * std::sin(kTau * t / kLength)) +
               120 * std::sin(kTau * 3 * t / kLength + 1.3);
    };
    Biquad bp, whistle, rumble = Biquad::lowPass(150);
    filterLoop(band, [&](float s, size_t i) {
        // Retuned at each sample, before the filter is used, so its default pass-through
        // coefficients have no effect.
        bp.setBandPass(centre(timeOf(i)), 1.2);
        return static_cast<float>(bp(s) * gust(timeOf(i)));
    });
    filterLoop(howl, [&](float s, size_t i) {
        whistle.setBandPass(centre(timeOf(i)) * 2.5, 9);
        // A narrow band 2.5 times higher makes the whistle. Cubing the gust confines it to the
        // peaks: a gust of 0.5 leaves only 0.125.
        return static_cast<float>(whistle(s) * std::pow(gust(timeOf(i)), 3));
    });
    filterLoop(low, [&](float s, size_t) { return rumble(s); });
    Samples x(band.size());
    for (size_t i = 0; i < x.size(); ++i) x[i] = band[i] + 0.6f * howl[i] + 0.8f * low[i];
    finishLoop(x, 0.6);
    return x;
}

// Droplet pings, a few heavier drops and a steady hiss.
Samples drops(double seconds, int perSecond, double loHz, double hiHz, double loTau, double hiTau,
              double loud, Rng& rng) {
    Samples loop = make(seconds);
    // The count is for the whole loop: 4 s at 700 a second is 2800 drops, at random places rather
    // than an even rate.
    const int count = static_cast<int>(seconds * perSecond);
    for (int n = 0; n < count; ++n) {
        const size_t start = static_cast<size_t>(rng.uniform() * loop.size());
        const double hz = rng.range(loHz, hiHz), tau = rng.range(loTau, hiTau);
        // Cubing the draw makes most drops quiet and a few loud: a draw of 0.5 gives 0.205 of
        // `loud`, while draws near 1 approach 1.08.
        const double amp = loud * (0.08 + std::pow(rng.uniform(), 3));
        Samples drop = make(tau * 6);
        for (size_t i = 0; i < drop.size(); ++i) {
            const double t = timeOf(i);
            // The extra factor on the phase grows from 1 to 1.4 over the drop. That bends the
            // pitch upwards, up to 1.8 times `hz` at the very end, where the drop has faded out.
            drop[i] = static_cast<float>(std::sin(kTau * hz * t * (1 + 0.4 * t / tau / 6)) *
                                         decay(t, tau));
        }
        addWrapped(loop, drop, start, amp);
    }
    return loop;
}

Samples rainLoop() {
    constexpr double kLength = 4;
    Rng rng(31);
    Samples hiss = whiteNoise(kLength, rng), rumble = whiteNoise(kLength, rng);
    Biquad hp = Biquad::highPass(2000), lp = Biquad::lowPass(9000), low = Biquad::lowPass(300);
    filterLoop(hiss, [&](float s, size_t) { return lp(hp(s)); });
    filterLoop(rumble, [&](float s, size_t) { return low(s); });
    // 2800 short high pings form the patter and 160 lower, longer ones stand out of it. drops()
    // already wraps its tails, so neither needs a pass through filterLoop.
    const Samples fine = drops(kLength, 700, 2500, 6000, 0.0015, 0.0045, 0.5, rng);
    const Samples heavy = drops(kLength, 40, 700, 1500, 0.006, 0.012, 0.9, rng);
    Samples x(hiss.size());
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.25f * hiss[i] + 0.3f * rumble[i] + fine[i] + heavy[i];
    finishLoop(x, 0.6);
    return x;
}

// A wailing siren: up and down twice a loop, tuned so the loop holds whole cycles.
Samples siren() {
    constexpr double kLength = 3, kWail = 1.5;
    Samples x = make(kLength);
    // Sweeps from 650 Hz up to 1200 Hz and back every 1.5 s, starting and ending at the bottom.
    auto hz = [](double t) { return 650 + 550 * (0.5 - 0.5 * std::cos(kTau * t / kWail)); };
    double cycles = 0;
    for (size_t i = 0; i < x.size(); ++i) cycles += hz(timeOf(i)) / kRate;
    // The sweep averages 925 Hz, about 2775 cycles in 3 s. Scaling the pitch to a whole number of
    // them makes the phase at the end meet the phase at the start, without an audible change of
    // pitch.
    const double tune = std::round(cycles) / cycles;
    double phase = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        // tanh squares off the sine for a harsher tone, and the low-pass below takes the edge off
        // again.
        x[i] = static_cast<float>(std::tanh(2.5 * std::sin(phase)) + 0.2 * std::sin(2 * phase));
        phase += kTau * hz(timeOf(i)) * tune / kRate;
    }
    Biquad lp = Biquad::lowPass(4000);
    filterLoop(x, [&](float s, size_t) { return lp(s); });
    finishLoop(x, 0.6);
    return x;
}

Samples waterSpray() {
    constexpr double kLength = 3;
    Rng rng(41);
    Samples jet = whiteNoise(kLength, rng), gush = whiteNoise(kLength, rng);
    Biquad hp = Biquad::highPass(900), lp = Biquad::lowPass(6000),
           body = Biquad::bandPass(400, 0.7);
    filterLoop(jet, [&](float s, size_t i) {
        const double t = timeOf(i);
        // 7 Hz and 13 Hz make 21 and 39 whole cycles in 3 s. A new length or rate has to keep the
        // products whole, or the loop will jump at its seam.
        const double flutter = 1 + 0.12 * std::sin(kTau * 7 * t) + 0.08 * std::sin(kTau * 13 * t);
        return static_cast<float>(lp(hp(s)) * flutter);
    });
    filterLoop(gush, [&](float s, size_t) { return body(s); });
    const Samples spatter = drops(kLength, 200, 3000, 7000, 0.001, 0.003, 0.3, rng);
    Samples x(jet.size());
    for (size_t i = 0; i < x.size(); ++i) x[i] = jet[i] + 0.4f * gush[i] + spatter[i];
    finishLoop(x, 0.6);
    return x;
}

// Tyres sliding on tarmac: a rubbery squeal that wavers in pitch over a rough hiss.
Samples skidLoop() {
    constexpr double kLength = 2;
    Rng rng(43);
    Samples hiss = whiteNoise(kLength, rng), squeal = whiteNoise(kLength, rng);
    Biquad hp = Biquad::highPass(1500), lp = Biquad::lowPass(7000);
    filterLoop(hiss, [&](float s, size_t) { return lp(hp(s)); });
    Biquad tone = Biquad::bandPass(1400, 18);
    filterLoop(squeal, [&](float s, size_t i) {
        const double t = timeOf(i);
        // The centre wavers between 1170 and 1630 Hz at most, in one and three cycles per loop.
        // The high q of 18 turns the noise into something close to a tone.
        tone.setBandPass(
            1400 + 160 * std::sin(kTau * t / kLength) + 70 * std::sin(kTau * 3 * t / kLength), 18);
        return tone(s);
    });
    // So narrow a band lets through little of the noise; bringing it to a peak of 1 makes the 0.8
    // in the mix below mean something.
    normalize(squeal, 1);
    Samples x(hiss.size());
    for (size_t i = 0; i < x.size(); ++i) x[i] = 0.25f * hiss[i] + 0.8f * squeal[i];
    finishLoop(x, 0.55);
    return x;
}

// A wheel through water: a dull whoosh and a spatter of drops falling back.
Samples splash() {
    Samples x = make(1.2);
    Rng rng(47);
    Biquad body = Biquad::lowPass(900), bright = Biquad::bandPass(2500, 0.9);
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = timeOf(i);
        x[i] = static_cast<float>(0.9 * body(rng.bipolar()) * held(t, 0.01, 0.25, 0.35) +
                                  0.35 * bright(rng.bipolar()) * decay(t, 0.12));
    }
    const Samples spatter = drops(1.2, 60, 1500, 5000, 0.002, 0.006, 0.5, rng);
    for (size_t i = 0; i < x.size(); ++i) {
        // The drops fade in between 0.1 and 0.4 s, at half level by 0.25 s, and die away from 0.3
        // s on. The max is needed because decay() returns 0 for negative times, which would mute
        // them before 0.3 s.
        x[i] += static_cast<float>(spatter[i] * std::clamp((timeOf(i) - 0.1) / 0.3, 0.0, 1.0) *
                                   decay(std::max(0.0, timeOf(i) - 0.3), 0.35));
    }
    finishOneShot(x, 0.8);
    return x;
}

// A low roar, sharp crackles and the odd pop.
Samples fireCrackle() {
    constexpr double kLength = 4;
    Rng rng(51);
    Samples roar = whiteNoise(kLength, rng), crackle = make(kLength), pops = make(kLength);
    Biquad lp = Biquad::lowPass(350);
    // The two flicker rates, 0.75 and 1.25 Hz, complete 3 and 5 cycles in the 4 s loop.
    filterLoop(roar, [&](float s, size_t i) {
        const double t = timeOf(i);
        return static_cast<float>(
            lp(s) * (0.5 + 0.2 * std::sin(kTau * 0.75 * t) + 0.1 * std::sin(kTau * 1.25 * t + 1)));
    });
    // 120 crackles in the loop, each a noise burst of a few milliseconds; the 12 pops further down
    // are longer and pitched by a filter of their own.
    for (int n = 0; n < kLength * 30; ++n) {
        const double tau = rng.range(0.0004, 0.0015);
        Samples c = make(tau * 6);
        for (size_t i = 0; i < c.size(); ++i)
            c[i] = static_cast<float>(rng.bipolar() * decay(timeOf(i), tau));
        addWrapped(crackle, c, static_cast<size_t>(rng.uniform() * crackle.size()),
                   0.2 + 0.8 * std::pow(rng.uniform(), 2));
    }
    for (int n = 0; n < kLength * 3; ++n) {
        Samples p = make(0.1);
        Biquad bp = Biquad::bandPass(rng.range(600, 1100), 3);
        for (size_t i = 0; i < p.size(); ++i)
            p[i] = static_cast<float>(bp(rng.bipolar()) * decay(timeOf(i), 0.015));
        addWrapped(pops, p, static_cast<size_t>(rng.uniform() * pops.size()), rng.range(0.6, 1.0));
    }
    Biquad hp = Biquad::highPass(1500);
    // The crackles are filtered after they are placed, so one circular pass covers those that wrap
    // round the end.
    filterLoop(crackle, [&](float s, size_t) { return hp(s); });
    Samples x(roar.size());
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 1.8f * roar[i] + 0.9f * crackle[i] + 1.5f * pops[i];
    finishLoop(x, 0.65);
    return x;
}

// "Baa": a buzzy voice through vowel formants, with the quick trill of a bleat.
Samples sheep() {
    Samples x = make(1.1);
    Rng rng(61);
    Biquad f1, f2 = Biquad::bandPass(1250, 7), f3 = Biquad::bandPass(2600, 8);
    double phase = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = timeOf(i);
        // Swings between 0 and 1 at 23 Hz and drives two things at once: the pitch rises by up to
        // 2.5% and the voiced part drops to half its level.
        const double trill = 0.5 + 0.5 * std::sin(kTau * 23 * t);
        const double hz = 310 * (1 + 0.06 * decay(t, 0.1)) * (1 - 0.05 * t) * (1 + 0.025 * trill);
        phase += kTau * hz / kRate;
        const double voice =
            harmonics(phase, hz, 1.1) * (1 - 0.5 * trill * trill) + 0.15 * rng.bipolar();
        // The lowest formant opens from 400 to 700 Hz in the first 60 ms, while the other two stay
        // fixed. It is set before f1 is first used.
        f1.setBandPass(400 + 300 * std::min(1.0, t / 0.06), 6);  // lips opening: "b"
        const double s = f1(voice) + 0.7 * f2(voice) + 0.35 * f3(voice);
        x[i] = static_cast<float>(s * held(t, 0.03, 0.75, 0.3));
    }
    finishOneShot(x, 0.8);
    return x;
}

Samples stoneImpact(Rng& rng) {
    Samples x = make(0.25);
    // Drawn anew for each stone from the caller's generator, so no two impacts in a fall need
    // sound alike.
    Biquad clack = Biquad::bandPass(rng.range(900, 1800), 4);
    const double thudHz = rng.range(110, 160);
    double phase = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = timeOf(i);
        // The thud sinks from its starting pitch to half of it.
        phase += kTau * thudHz * (0.5 + 0.5 * decay(t, 0.03)) / kRate;
        const double n = rng.bipolar();
        x[i] = static_cast<float>(std::sin(phase) * decay(t, 0.04) +
                                  0.8 * clack(n) * decay(t, 0.02) + 0.3 * n * decay(t, 0.002));
    }
    return x;
}

Samples stoneFall() {
    Samples x = make(1.8);
    Rng rng(71);
    double t = 0.01, amp = 1;
    // Impacts come 0.06 to 0.2 s apart, each step scaled to 80% of the one before. The last starts
    // before 1.5 s and lasts 0.25 s, so it fits in the 1.8 s clip uncut.
    while (t < 1.5) {
        addAt(x, stoneImpact(rng), indexOf(t), amp * rng.range(0.6, 1.0));
        t += rng.range(0.06, 0.2);
        amp *= 0.8;
    }
    Biquad gravel = Biquad::bandPass(2500, 0.8);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] +=
            static_cast<float>(0.12 * gravel(rng.bipolar()) * std::max(0.0, 1 - timeOf(i) / 1.6));
    }
    finishOneShot(x, 0.85);
    return x;
}

// A small flock taking off: wing claps fading into the distance, and some chirps.
Samples birds() {
    Samples x = make(3.0);
    Rng rng(81);
    for (int bird = 0; bird < 3; ++bird) {
        // Birds start 0.12 s apart and beat 8, 9.5 and 11 times a second, so their claps drift
        // against one another.
        const double start = 0.12 * bird, rate = 8 + 1.5 * bird;
        for (double t = start; t < start + 1.7; t += 1 / rate * rng.range(0.9, 1.1)) {
            Samples flap = make(0.12);
            Biquad bp = Biquad::bandPass(700 + 300 * bird, 1.0);
            for (size_t i = 0; i < flap.size(); ++i) {
                const double u = timeOf(i);
                flap[i] = static_cast<float>(bp(rng.bipolar()) * std::min(1.0, u / 0.01) *
                                             decay(u, 0.035));
            }
            // Divides by 1.8 while the loop stops at 1.7, which keeps the base positive. Past 1.8
            // it would be negative, and a negative number to the power 1.5 is not a number.
            addAt(x, flap, indexOf(t), std::pow(1 - (t - start) / 1.8, 1.5));
        }
    }
    for (int n = 0; n < 8; ++n) {
        const double at = rng.range(0.3, 2.6), length = rng.range(0.05, 0.09);
        const double from = rng.range(3000, 4000), to = from + rng.range(-800, 1200);
        Samples chirp = make(length);
        double phase = 0;
        for (size_t i = 0; i < chirp.size(); ++i) {
            const double u = timeOf(i) / length;
            // Glides evenly from `from` to `to` with a 3% warble at 40 Hz. The half-sine envelope
            // below starts at zero and returns close to it, so chirps do not click.
            phase += kTau * (from + (to - from) * u) *
                     (1 + 0.03 * std::sin(kTau * 40 * timeOf(i))) / kRate;
            chirp[i] = static_cast<float>(std::sin(phase) * std::sin(kPi * u));
        }
        addAt(x, chirp, indexOf(at), 0.3);
    }
    finishOneShot(x, 0.7);
    return x;
}

Samples coin() {
    Samples x = make(0.45);
    auto tone = [](double hz, double t) {
        const double p = kTau * hz * t;
        return std::sin(p) + 0.3 * std::sin(3 * p) + 0.15 * std::sin(5 * p);
    };
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = timeOf(i);
        // Two notes: about 988 Hz at a steady level for 70 ms, then about 1319 Hz, whose fade is
        // counted from the change.
        x[i] = static_cast<float>(t < 0.07 ? tone(midiHz(83), t)
                                           : tone(midiHz(88), t) * decay(t - 0.07, 0.12));
    }
    finishOneShot(x, 0.6);
    return x;
}

// The countdown's last seconds: a dry wooden tick, lower and longer than the button click.
Samples tick() {
    return knock({0.08, 13, 1750, 0.8, 0.012, 3900, 0.35, 0.004, 0.2, 0.0015, 0.55});
}

Samples horn() {
    Samples x = make(0.9);
    Biquad lp = Biquad::lowPass(3500), resonance = Biquad::bandPass(2400, 2);
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = timeOf(i);
        // Two tones, 405 and 507 Hz, with 22 and 17 harmonics below the default ceiling. The pitch
        // is constant, so phase can come straight from t.
        const double s = harmonics(kTau * 405 * t, 405, 1) + harmonics(kTau * 507 * t, 507, 1);
        x[i] = static_cast<float>(std::tanh(1.5 * (0.6 * lp(s) + 0.8 * resonance(s))) *
                                  held(t, 0.01, 0.75, 0.08));
    }
    finishOneShot(x, 0.75);
    return x;
}

Samples gunshot() {
    Samples x = make(0.7);
    Rng rng(91);
    Biquad body = Biquad::lowPass(1000), tail = Biquad::lowPass(500);
    double phase = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = timeOf(i);
        const double n = rng.bipolar();
        phase += kTau * (40 + 25 * decay(t, 0.02)) / kRate;
        // One noise value feeds three layers that fade ever more slowly, in 12, 60 and 250 ms, and
        // get duller as they do. The shot thus goes from crack to rumble. The sine adds a thump
        // that sinks from 65 to 40 Hz.
        const double s = n * decay(t, 0.012) + 0.9 * body(n) * decay(t, 0.06) +
                         0.8 * std::sin(phase) * decay(t, 0.08) + 0.5 * tail(n) * decay(t, 0.25);
        x[i] = static_cast<float>(std::tanh(2 * s));
    }
    finishOneShot(x, 0.9);
    return x;
}

Samples explosion() {
    Samples x = make(2.8);
    Rng rng(101);
    Biquad rumble = Biquad::lowPass(300), crack = Biquad::highPass(2000),
           swell = Biquad::lowPass(3);
    double phase = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = timeOf(i);
        phase += kTau * (30 + 40 * decay(t, 0.15)) / kRate;
        // Heavily smoothed noise makes the rumble swell and sink irregularly. It is multiplied by
        // 30 because so low a cutoff leaves very little of the signal.
        const double wobble = 0.7 + 0.3 * swell(rng.bipolar() * 30);
        double s = 0.6 * crack(rng.bipolar()) * decay(t, 0.01) + std::sin(phase) * decay(t, 0.5) +
                   1.4 * rumble(rng.bipolar()) * decay(t, 0.9) * wobble;
        // Scatters single-sample crackles, about 44 a second on average, weakening to nothing at
        // 1.5 s. From then on the test stops early and takes no draw.
        if (t < 1.5 && rng.uniform() < 0.002) s += rng.bipolar() * 0.8 * (1 - t / 1.5);
        x[i] = static_cast<float>(std::tanh(1.5 * s));
    }
    finishOneShot(x, 0.9);
    return x;
}

// Level complete: a rising arpeggio into a bright held chord.
Samples success() {
    Samples x = make(2.3);
    constexpr double kStep = 0.11;
    const int run[] = {72, 76, 79};
    for (int n = 0; n < 3; ++n) addAt(x, bell(midiHz(run[n]), 0.5), indexOf(n * kStep), 0.5);
    // The chord enters one step after the third note, at 0.33 s. Its bells last 1.9 s and so end
    // at 2.23 s, inside the clip.
    const double chordAt = 3 * kStep;
    for (int note : {72, 76, 79, 84}) addAt(x, bell(midiHz(note), 1.9), indexOf(chordAt), 0.35);
    addAt(x, padChord({60, 64, 67, 72}, 1.2), indexOf(chordAt), 0.06);
    addAt(x, bassNote(midiHz(48), 1.2), indexOf(chordAt), 0.5);
    for (int n = 0; n < 2; ++n)
        addAt(x, bell(midiHz(91 + 5 * n), 0.6, 2, 1), indexOf(chordAt + 0.25 + 0.1 * n), 0.15);
    finishOneShot(x, 0.8);
    return x;
}

// Level failed: the sad trombone, three steps down and a long wobbling last note.
Samples fail() {
    Samples x = make(2.3);
    // The first three notes start every 0.42 s and last 0.44 s with their tail, so they just
    // overlap. The last one ends at 2.29 s, within the 2.3 s buffer.
    const struct {
        int note;
        double at, length, vibrato, droop;
    } notes[] = {{67, 0, 0.36, 0, 0},
                 {66, 0.42, 0.36, 0, 0},
                 {65, 0.84, 0.36, 0, 0},
                 {64, 1.26, 0.95, 0.02, 0.03}};
    for (const auto& n : notes)
        addAt(x, brassNote(midiHz(n.note), n.length, n.vibrato, n.droop), indexOf(n.at));
    finishOneShot(x, 0.75);
    return x;
}

bool writeWav(const std::filesystem::path& path, const Samples& x) {
    std::ofstream out(path, std::ios::binary);
    // Shifts the bytes out lowest first, so the file is little-endian, as WAV requires, on any
    // host.
    auto u32 = [&](uint32_t v) {
        for (int b = 0; b < 4; ++b) out.put(static_cast<char>((v >> (8 * b)) & 0xff));
    };
    auto u16 = [&](uint16_t v) {
        out.put(static_cast<char>(v & 0xff));
        out.put(static_cast<char>(v >> 8));
    };
    const uint32_t bytes = static_cast<uint32_t>(x.size() * 2);
    out.write("RIFF", 4);
    // The size field leaves out the 8 bytes before its end: 44 bytes of header plus the data, less
    // 8.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    // Bytes per second, then bytes per sample, then bits per sample; all three follow from 16-bit
    // mono and must change together.
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (float s : x) {
        // Scaling by 32767 maps 1 and -1 to 32767 and -32767. The clamp comes first because a
        // larger value would wrap round in the 16-bit cast.
        const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        u16(static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
    // If the file could not be opened, the writes above did nothing and this gives false.
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir = argc > 1 ? argv[1] : "content/audio";
    // The error is not checked here; a folder that cannot be made shows up as a failed write of
    // the first clip.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Name without extension and the function that renders it. A new clip needs just a row here.
    const struct {
        const char* name;
        Samples (*make)();
    } clips[] = {
        {"click", click},
        {"engine_loop", engineLoop},
        {"music_loop", musicLoop},
        {"wind_loop", windLoop},
        {"rain_loop", rainLoop},
        {"siren", siren},
        {"water_spray", waterSpray},
        {"skid_loop", skidLoop},
        {"splash", splash},
        {"fire_crackle", fireCrackle},
        {"sheep", sheep},
        {"stone_fall", stoneFall},
        {"birds", birds},
        {"coin", coin},
        {"tick", tick},
        {"horn", horn},
        {"gunshot", gunshot},
        {"explosion", explosion},
        {"success", success},
        {"fail", fail},
    };
    size_t total = 0;
    for (const auto& clip : clips) {
        const Samples x = clip.make();
        const auto path = dir / (std::string(clip.name) + ".wav");
        // Stops at the first failure; clips written before it stay on disk.
        if (!writeWav(path, x)) {
            std::fprintf(stderr, "make_clips: cannot write %s\n", path.c_str());
            return 1;
        }
        // 44 bytes of header and two per sample, matching what writeWav puts out.
        total += 44 + x.size() * 2;
        std::printf("%-14s %6.2f s\n", clip.name, static_cast<double>(x.size()) / kRate);
    }
    std::printf("%zu clips, %.2f MB in %s\n", std::size(clips), total / 1e6, dir.c_str());
    return 0;
}
