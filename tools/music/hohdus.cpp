// The show's music: a small deterministic synthesiser that renders the whole track to a 16-bit
// stereo WAV file at 44.1 kHz, 120 beats per minute, beat 0 at the first sample.
//
//     c++ -std=c++20 -O2 -o hohdus hohdus.cpp && ./hohdus out.wav
//
// Sections (beats): 0 intro, 16 hello, 48 lissajous, 112 pages (breakdown, build from 128,
// drop at 144), 176 fractal (peak with the lead), 240 greets, 304 outro, silence at 330.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <algorithm>

namespace {

// The unit is samples per second. With the beat length below, a beat is 22050 samples.
constexpr double rate = 44100;
constexpr double beat_seconds = 0.5;
// The buffers last to this beat: 332 beats are 166 seconds or 7320600 samples.
constexpr double end_beat = 332;
constexpr double silent_beat = 330;
constexpr double two_pi = 2 * std::numbers::pi;
// The encoder's delay, which the make script trims from the start so that the decoded beats
// land on the grid; the first hit starts this late so that its attack survives the trim.
constexpr int codec_delay = 1105;

// Rounds to the nearest sample, halves upward for positive beats: a sixteenth is 5512.5 samples
// and gives 5513. Positions should be converted from their own beat rather than summed from
// rounded lengths, which would drift.
long sample_of(double beat)
{
    return std::lround(beat * beat_seconds * rate);
}
double beat_of(long sample)
{
    return double(sample) / rate / beat_seconds;
}
// Note 69 is 440 Hz and 12 notes double it, so note 81 is 880 Hz. Fractions are allowed, which
// glides and vibrato rely on.
double midi_hz(double note)
{
    return 440 * std::pow(2.0, (note - 69) / 12);
}

// ---- building blocks ----

// xorshift: the same noise on every run and every machine.
struct Random {
    // The seed must not be 0: the shifts would leave it at 0 and each call would return -1.
    std::uint32_t state;
    explicit Random(std::uint32_t seed)
        : state(seed)
    {}
    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Dividing by 2 to the 31st maps the 32-bit state to 0 to 2, and the subtraction centres
        // it on 0.
        return float(state) / 2147483648.0f - 1.0f;
    }
};

// Both channels start silent and keep the same length, which size() takes from the left one.
struct Stereo {
    std::vector<float> l, r;
    explicit Stereo(std::size_t n)
        : l(n)
        , r(n)
    {}
    std::size_t size() const { return l.size(); }
    void add(long i, float left, float right)
    {
        // Samples outside the track are dropped, so instruments may start before beat 0 or ring
        // past the end without checks of their own. The sign is tested before the cast, which
        // would turn a negative index into a huge one.
        if (i >= 0 && std::size_t(i) < l.size()) {
            l[std::size_t(i)] += left;
            r[std::size_t(i)] += right;
        }
    }
    void mono(long i, float v, float pan) // pan -1 left .. 1 right
    {
        // The two gains squared add up to 1, so the power stays level as a sound moves: in the
        // centre each side gets 0.707. A pan beyond -1 or 1 would take the root of a negative
        // number.
        add(i, v * std::sqrt(0.5f * (1 - pan)), v * std::sqrt(0.5f * (1 + pan)));
    }
};

// Band-limited saw and pulse: naive waves with their steps smoothed over one sample.
double blep(double t, double dt)
{
    // Just after the step the correction runs from -1 at t = 0 to 0 at t = dt. In the saw this
    // lifts the lowest value, -1, to 0, the middle of the jump.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    // Just before the step it runs from 0 up to 1, so the top of the saw comes down to the same
    // middle.
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

// Each wave is read at the current phase and then moves it on, so one oscillator should be read
// once per sample. The phase is a fraction of a cycle and may be set beforehand.
struct Osc {
    double phase = 0;
    double saw(double hz)
    {
        const double dt = hz / rate;
        const double v = 2 * phase - 1 - blep(phase, dt);
        advance(dt);
        return v;
    }
    double pulse(double hz, double width = 0.5)
    {
        const double dt = hz / rate;
        double v = phase < width ? 1 : -1;
        v += blep(phase, dt);
        // Shifts the phase so that the falling edge, at width, lands on 0 where blep expects a
        // step. Its sign is opposite to that of the rising edge.
        v -= blep(std::fmod(phase + 1 - width, 1.0), dt);
        advance(dt);
        return v + 1 - 2 * width; // without the DC of an uneven pulse
    }
    double sine(double hz)
    {
        const double v = std::sin(two_pi * phase);
        advance(hz / rate);
        return v;
    }
    void advance(double dt)
    {
        phase += dt;
        // Taking off the floor keeps the phase from 0 up to 1, even when it moves by more than a
        // cycle.
        phase -= std::floor(phase);
    }
};

// State-variable filter (trapezoidal): stable while its cutoff moves every sample.
struct Svf {
    // ic1 and ic2 carry the signal from sample to sample, so each channel and voice needs its own
    // filter. low, band and high hold the outputs of the latest run; callers read them right after
    // it.
    double ic1 = 0, ic2 = 0, low = 0, band = 0, high = 0;
    double run(double in, double hz, double q)
    {
        // The tangent grows without bound toward half the sample rate, so the cutoff is held
        // between 10 and 19845 Hz. Callers can multiply envelopes into it freely.
        const double g = std::tan(std::numbers::pi * std::clamp(hz, 10.0, rate * 0.45) / rate);
        // k is the damping: a higher q means less of it and a sharper peak at the cutoff. q must
        // be positive.
        const double k = 1 / q;
        const double a1 = 1 / (1 + g * (g + k)), a2 = g * a1, a3 = g * a2;
        const double v3 = in - ic2;
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        low = v2;
        band = v1;
        high = in - k * v1 - v2;
        return low;
    }
    double high_pass(double in, double hz, double q)
    {
        run(in, hz, q);
        return high;
    }
};

// decay is the time in seconds to fall to 0.37. After five of them 0.7 percent is left, which is
// why the instruments cut their loops at a few times the decay.
double env_exp(double t, double decay)
{
    return t < 0 ? 0 : std::exp(-t / decay);
}
// Clamped outside 0 to 1 and level at both ends, so that levels and cutoffs driven by it start and
// stop moving without a kink.
double smooth(double x)
{
    return x <= 0 ? 0 : x >= 1 ? 1 : x * x * (3 - 2 * x);
}
// A value moving from a to b (exponentially) while beat goes from b0 to b1.
double sweep(double beat, double b0, double b1, double a, double b)
{
    const double x = std::clamp((beat - b0) / (b1 - b0), 0.0, 1.0);
    // Equal times multiply by equal factors, so a and b must both be positive. From 250 to 2800
    // the halfway value is 837, not 1525.
    return a * std::pow(b / a, x);
}

// ---- harmony ----

using Chord = std::vector<int>; // MIDI notes, the root (bass) first

// Each chord has six notes because the arpeggio reads entries 1 to 5. The G sharp in E is what
// makes scale_step raise its G.
const Chord Am = {45, 57, 60, 64, 67, 71};
const Chord C = {48, 55, 60, 64, 67, 71};
const Chord G = {43, 55, 59, 62, 67, 69};
const Chord E = {40, 56, 59, 62, 64, 68};
const Chord Fmaj7 = {41, 57, 60, 64, 65, 69};
const Chord Em7 = {40, 55, 59, 62, 64, 67};
const Chord Dm7 = {38, 57, 60, 62, 65, 69};
const Chord Cmaj7 = {48, 55, 59, 60, 64, 67};
const Chord Am9 = {45, 55, 59, 60, 64, 71};

// One chord per bar.
struct Progression {
    double first_beat;
    std::vector<const Chord *> bars;
};

// Entries must stay in order of first_beat, since chord_at takes the last one that has begun. The
// bars point at the chords above, which live as long as the program.
const std::vector<Progression> progressions = {
    {0, {&Am, &Fmaj7, &C, &G, &Am, &Fmaj7, &C, &G, &Am, &Fmaj7, &C, &G}}, // intro, hello
    {48,
     {&Am, &Fmaj7, &C, &G, &Am, &Fmaj7, &C, &G, &Am, &Fmaj7, &C, &G, &Am, &Fmaj7, &C,
      &G}},                                             // lissajous
    {112, {&Fmaj7, &G, &Em7, &Am, &Fmaj7, &G, &E, &E}}, // breakdown, build
    {144, {&Am, &Fmaj7, &C, &E, &Am, &Fmaj7, &C, &E}},  // drop
    {176,
     {&Am, &Fmaj7, &C, &G, &Am, &Fmaj7, &C, &G, &Fmaj7, &G, &Em7, &Am, &Fmaj7, &G, &Am,
      &Am}}, // peak
    {240,
     {&Fmaj7, &Em7, &Dm7, &Cmaj7, &Fmaj7, &Em7, &Dm7, &E, &Fmaj7, &Em7, &Dm7, &Cmaj7, &Fmaj7, &G,
      &Am9, &Am9}},                                        // greets
    {304, {&Fmaj7, &Fmaj7, &Am9, &Am9, &Am9, &Am9, &Am9}}, // outro
};

const Chord &chord_at(double beat)
{
    const Progression *p = &progressions.front();
    for (const Progression &q : progressions)
        if (beat >= q.first_beat)
            p = &q;
    // Counts bars from the start of the progression and holds the last chord when they run out.
    // Beat 58 falls in the entry at 48, (58 - 48) / 4 gives bar 2, and the chord is C.
    const auto bar = std::size_t(std::max(0.0, beat - p->first_beat) / 4);
    return *p->bars[std::min(bar, p->bars.size() - 1)];
}

// A note some steps of the A-minor scale away from the chord's root (which is in the scale);
// G becomes G sharp where the chord has one.
int scale_step(const Chord &chord, int steps)
{
    const int root = chord[0];
    static const std::array<int, 7> above_a = {0, 2, 3, 5, 7, 8, 10}; // A B C D E F G
    // The root's distance above the nearest A below it, 0 to 11. The second remainder is for
    // negative values, which % leaves negative.
    const int from_a = ((root - 9) % 12 + 12) % 12;
    const auto index = int(std::find(above_a.begin(), above_a.end(), from_a) - above_a.begin());
    const int position = index + steps;
    // Rounds toward minus infinity, where plain division would round toward 0: position -1 gives
    // octave -1, and the table is then read at 6.
    const int octaves = position >= 0 ? position / 7 : (position - 6) / 7;
    // Goes down to the A and up again by the table. From the root 40 of the E chord, from_a is 7
    // and its index 4; two steps up is position 6, so the note is 40 - 7 + 10 = 43, a G, which
    // that chord raises to 44.
    const int note = root - from_a + above_a[std::size_t(position - octaves * 7)] + 12 * octaves;
    const bool raised = std::any_of(chord.begin(), chord.end(), [](int n) { return n % 12 == 8; });
    return note % 12 == 7 && raised ? note + 1 : note;
}

// ---- the score ----

struct Hit {
    double beat;
    float vel;
};
// Times are in beats and midi may be fractional. slide makes the pitch glide from the note before;
// mono_synth alone reads it.
struct Note {
    double beat, len;
    double midi;
    float vel;
    bool slide = false;
};

constexpr double swing = 0.06; // beats that every second sixteenth comes late

double step_beat(double bar_beat, int step, bool swung = true)
{
    // Step 3 of the bar at 16 comes at 16 + 0.75 + 0.06 = 16.81. Even steps are never moved, so
    // the beats themselves stay on the grid.
    return bar_beat + step * 0.25 + (swung && step % 2 ? swing : 0);
}

// compose fills these lists and render plays them. The bass and lead lists must be in order of
// time, because mono_synth walks through them once.
struct Score {
    std::vector<Hit> kick, boom, clap, snare, rim, hat, open_hat, shaker, ride, crash,
        reverse_crash;
    std::vector<std::pair<double, double>> risers; // begin, end beat
    std::vector<Note> bass, arp, lead, bell;
    std::vector<std::pair<double, const Chord *>> pads, keys; // begin beat, chord (one bar)
};

bool in(double beat, double a, double b)
{
    return beat >= a && beat < b;
}

void snare_roll(Score &s, double from, double to)
{
    // The small margin keeps rounding from adding a hit on the closing beat, which belongs to the
    // next section.
    for (double b = from; b < to - 1e-9;) {
        const double x = (b - from) / (to - from);
        s.snare.push_back({b, float(0.25 + 0.45 * x)});
        // Hits come every half beat in the first half, then every quarter, and every eighth of a
        // beat in the last quarter. From 46 to 48 that makes eight hits, the last at 47.875.
        b += x < 0.5 ? 0.5 : x < 0.75 ? 0.25 : 0.125;
    }
}

// Loops over bars count a bar by its first beat.
Score compose()
{
    Score s;
    // Converts the delay to beats, about 0.05, so that sample_of leads back to sample 1105.
    s.boom.push_back({double(codec_delay) / rate / beat_seconds, 1.0f});

    // Drums, bar by bar.
    for (double bar = 0; bar < 304; bar += 4) {
        // The ranges do not overlap and leave no gap, so exactly one of these is true for each
        // bar.
        const bool intro = bar < 16, hello = in(bar, 16, 48), liss = in(bar, 48, 112),
                   breakdown = in(bar, 112, 128), build = in(bar, 128, 144),
                   drop = in(bar, 144, 176), peak = in(bar, 176, 240), greets = bar >= 240;
        for (int step = 0; step < 16; ++step) {
            const double b = step_beat(bar, step);
            const double straight = step_beat(bar, step, false);
            if (intro) {
                // Hats enter at beat 8 and swell from 0.35 toward 0.85 at beat 16, with odd steps
                // at 0.6 of that. The first step of the bar at 12 has 0.35 + 0.5 * 4 / 8 = 0.6.
                if (bar >= 8)
                    s.hat.push_back({b, float((0.35 + 0.5 * (bar - 8 + step / 4.0) / 8) *
                                              (step % 2 ? 0.6 : 1))});
                continue;
            }
            if (breakdown)
                continue;
            if (build) {
                // Quarters, then eighths, then two beats of nothing before the drop.
                const double beat = straight;
                const bool on = beat < 140 ? step % 4 == 0 : beat < 142 && step % 2 == 0;
                // The kicks grow from 0.5 at beat 128 toward 0.8 at 142, where they stop.
                if (on)
                    s.kick.push_back({straight, float(0.5 + 0.3 * (beat - 128) / 14)});
                continue;
            }
            const bool groove = liss || drop || peak;
            if (greets) {
                if (step == 0 || step == 10)
                    s.kick.push_back({straight, step ? 0.6f : 0.8f});
                if (step == 4 || step == 12)
                    s.rim.push_back({b, 0.7f});
                s.shaker.push_back({b, step % 4 == 2 ? 0.55f : 0.3f});
                if (step % 4 == 2)
                    s.hat.push_back({b, 0.25f});
                continue;
            }
            if (step % 4 == 0)
                s.kick.push_back({straight, 1.0f});
            // In the hello section the claps wait until beat 32; the groove sections have them
            // from their first bar.
            if ((step == 4 || step == 12) && (groove || bar >= 32))
                s.clap.push_back({b, 0.85f});
            if (step % 4 == 2) {
                if (groove)
                    s.open_hat.push_back({b, 0.45f});
                else
                    s.hat.push_back({b, 0.7f});
            } else if (step % 2 == 1) {
                s.hat.push_back({b, hello ? 0.4f : 0.45f});
            }
            // The ride joins halfway through the lissajous section, at beat 80, and stays through
            // the drop and the peak.
            if ((peak || (liss && bar >= 80) || drop) && step % 2 == 0)
                s.ride.push_back({b, step % 4 == 0 ? 0.35f : 0.2f});
            // Bars start at multiples of 4, so a remainder of 4 picks every second bar for these
            // two quiet extra claps.
            if ((drop || peak) && (step == 7 || step == 14) && int(bar) % 8 == 4)
                s.clap.push_back({b, 0.35f});
        }
    }
    // Fills and transitions.
    snare_roll(s, 46, 48);
    snare_roll(s, 110, 112);
    snare_roll(s, 136, 144);
    snare_roll(s, 174, 176);
    snare_roll(s, 238, 240);
    s.risers = {{8, 16}, {40, 48}, {128, 144}, {168, 176}, {232, 240}};
    for (double b : {16.0, 48.0, 144.0, 176.0, 208.0, 240.0, 304.0})
        s.crash.push_back({b, b == 208 ? 0.6f : 0.9f});
    // These are the beats at which the swell ends, not where it starts; metal places the sound
    // before them.
    for (double b : {16.0, 48.0, 112.0, 144.0, 176.0, 240.0})
        s.reverse_crash.push_back({b, 0.6f});
    for (double b : {48.0, 112.0, 144.0, 176.0, 240.0, 304.0})
        s.boom.push_back({b, b == 112 || b == 304 ? 0.8f : 0.6f});

    // Pads and keys: one chord per bar.
    for (double bar = 0; bar < 328; bar += 4) {
        // chord_at returns a reference to one of the global chords, so the stored address stays
        // valid after compose returns.
        s.pads.push_back({bar, &chord_at(bar)});
        if (bar >= 240 && bar < 312)
            s.keys.push_back({bar, &chord_at(bar)});
    }

    // Bass.
    for (double bar = 16; bar < 304; bar += 4) {
        // The bass rests through the breakdown and the build and returns with the drop.
        if (in(bar, 112, 144))
            continue;
        const Chord &chord = chord_at(bar);
        const bool hello = bar < 48, liss = in(bar, 48, 112), drop = in(bar, 144, 176),
                   peak = in(bar, 176, 240), greets = bar >= 240;
        auto note = [&](int step, int steps, int len, float vel, bool slide = false) {
            // Sixteenths short, so that the line bounces; longer notes nearly tied.
            s.bass.push_back({step_beat(bar, step), len * 0.25 - (len == 1 ? 0.09 : 0.04),
                              double(scale_step(chord, steps)), vel, slide});
        };
        if (hello) {
            // Notes fall between the beats, where the kick is. In every second bar the last of
            // them jumps seven scale steps, an octave.
            for (int step : {2, 6, 10, 14})
                note(step, step == 14 && int(bar) % 8 == 4 ? 7 : 0, 2, 0.8f);
            note(15, 4, 1, 0.5f);
        } else if (liss || peak) {
            // The rolling bass between the kicks, with an octave call every other beat.
            for (int step = 0; step < 16; ++step) {
                if (step % 4 == 0)
                    continue;
                // The octave falls on steps 6 and 14, and in every second bar on 15 as well.
                const bool up = step % 8 == 6 || (step == 15 && int(bar / 4) % 2);
                note(step, up ? 7 : 0, 1, step % 4 == 2 ? 0.95f : 0.7f);
            }
        } else if (drop) {
            // Acid: slides, fifths and the octave.
            const int steps[16] = {0, -99, 7, 0, -99, 4, 7, -99, 0, 9, -99, 7, 4, -99, 2, 7};
            for (int step = 0; step < 16; ++step)
                if (steps[step] != -99)
                    note(step, steps[step], 1, step % 4 == 2 ? 1.0f : 0.65f,
                         step == 3 || step == 9 || step == 15);
        } else if (greets) {
            note(0, 0, 6, 0.6f);
            note(6, 0, 2, 0.4f);
            note(8, 4, 4, 0.5f);
            note(12, int(bar / 4) % 2 ? 2 : 7, 4, 0.45f, true);
        }
    }

    // Arpeggio: chord tones over two octaves in sixteenths.
    const int order[16] = {0, 1, 2, 3, 4, 3, 2, 1, 0, 2, 4, 5, 4, 2, 1, 2};
    for (double bar = 48; bar < 316; bar += 4) {
        // The arpeggio is silent in the first four bars of the greets and from beat 312.
        if (!in(bar, 48, 240) && !in(bar, 256, 312))
            continue;
        const Chord &chord = chord_at(bar);
        for (int step = 0; step < 16; ++step) {
            // From beat 240 only even steps play, which halves the speed to eighths.
            if (bar >= 240 && step % 2)
                continue;
            const int i = order[step];
            // Entry 0, the bass, is skipped. On Am, i = 0 gives 57 + 12 = 69 and i = 5 gives 57 +
            // 12 + 12 = 81.
            const int note = chord[std::size_t(1 + i % 5)] + (i >= 5 ? 12 : 0) + 12;
            const float vel = step % 4 == 0 ? 0.9f : step % 2 ? 0.55f : 0.7f;
            s.arp.push_back({step_beat(bar, step), 0.2, double(note), vel});
        }
    }

    // The lead over the peak: sixteen bars of (step, note, length in steps).
    struct Phrase {
        int bar, step, note, len;
    };
    // Bars count from beat 176, so {1, 8, 72, 4} starts at 176 + 4 + 2 = 182 and lasts one beat.
    // Rows must stay in order of time.
    const Phrase lead[] = {
        {0, 0, 76, 6},   {0, 6, 74, 2},   {0, 8, 72, 4},   {0, 12, 71, 2},  {0, 14, 72, 2},
        {1, 0, 69, 8},   {1, 8, 72, 4},   {1, 12, 77, 4},  {2, 0, 79, 6},   {2, 6, 76, 2},
        {2, 8, 74, 4},   {2, 12, 72, 4},  {3, 0, 74, 8},   {3, 8, 71, 4},   {3, 12, 67, 4},
        {4, 0, 69, 2},   {4, 2, 72, 2},   {4, 4, 76, 4},   {4, 8, 81, 6},   {4, 14, 79, 2},
        {5, 0, 77, 6},   {5, 6, 76, 2},   {5, 8, 72, 4},   {5, 12, 69, 4},  {6, 0, 79, 4},
        {6, 4, 76, 4},   {6, 8, 84, 6},   {6, 14, 83, 2},  {7, 0, 83, 8},   {7, 8, 81, 4},
        {7, 12, 79, 4},  {8, 0, 81, 6},   {8, 6, 79, 2},   {8, 8, 77, 4},   {8, 12, 76, 4},
        {9, 0, 74, 6},   {9, 6, 76, 2},   {9, 8, 79, 8},   {10, 0, 83, 6},  {10, 6, 81, 2},
        {10, 8, 79, 4},  {10, 12, 76, 4}, {11, 0, 81, 12}, {11, 12, 76, 2}, {11, 14, 79, 2},
        {12, 0, 81, 4},  {12, 4, 84, 4},  {12, 8, 81, 2},  {12, 10, 79, 2}, {12, 12, 77, 4},
        {13, 0, 79, 4},  {13, 4, 83, 4},  {13, 8, 86, 8},  {14, 0, 88, 8},  {14, 8, 86, 2},
        {14, 10, 84, 2}, {14, 12, 83, 4}, {15, 0, 81, 16},
    };
    for (const Phrase &p : lead) {
        const double b = 176 + p.bar * 4 + p.step * 0.25;
        // Notes of up to two steps slide. The gap of 0.03 beats is short enough for mono_synth to
        // treat such a note as tied to the one before.
        s.lead.push_back({b, p.len * 0.25 - 0.03, double(p.note), 0.8f, p.len <= 2});
    }

    // The bell over the greetings and the outro.
    const Phrase bell[] = {
        {0, 0, 84, 4},  {0, 4, 81, 4},   {0, 8, 76, 8},   {1, 0, 83, 4},  {1, 4, 79, 4},
        {1, 8, 74, 8},  {2, 0, 81, 4},   {2, 4, 77, 4},   {2, 8, 72, 8},  {3, 0, 83, 6},
        {3, 6, 79, 2},  {3, 8, 76, 8},   {4, 0, 84, 4},   {4, 4, 81, 2},  {4, 6, 84, 2},
        {4, 8, 88, 8},  {5, 0, 86, 4},   {5, 4, 83, 2},   {5, 6, 86, 2},  {5, 8, 88, 8},
        {6, 0, 81, 4},  {6, 4, 77, 4},   {6, 8, 74, 4},   {6, 12, 81, 4}, {7, 0, 80, 8},
        {7, 8, 83, 8},  {8, 0, 84, 4},   {8, 4, 81, 4},   {8, 8, 76, 8},  {9, 0, 83, 4},
        {9, 4, 79, 4},  {9, 8, 74, 8},   {10, 0, 81, 4},  {10, 4, 77, 4}, {10, 8, 72, 8},
        {11, 0, 83, 6}, {11, 6, 79, 2},  {11, 8, 76, 8},  {12, 0, 84, 4}, {12, 4, 81, 4},
        {12, 8, 77, 8}, {13, 0, 86, 4},  {13, 4, 83, 4},  {13, 8, 79, 8}, {14, 0, 88, 8},
        {14, 8, 84, 8}, {15, 0, 81, 16}, {16, 0, 88, 4},  {16, 4, 84, 4}, {16, 8, 81, 8},
        {18, 0, 76, 4}, {18, 4, 72, 4},  {18, 8, 69, 16},
    };
    for (const Phrase &p : bell)
        s.bell.push_back({240 + p.bar * 4 + p.step * 0.25, p.len * 0.25, double(p.note), 0.7f});
    return s;
}

// ---- instruments ----

struct Mix {
    // n has to be declared first, because members are initialised in order and the buffers take
    // their length from it. Together they hold 19 floats per sample, about 556 million bytes.
    std::size_t n = std::size_t(sample_of(end_beat));
    Stereo drums{n}, bass{n}, pads{n}, arp{n}, lead{n}, keys{n}, fx{n};
    Stereo reverb_send{n}, delay_send{n};
    std::vector<float> duck = std::vector<float>(n); // 1 right after a kick, falling to 0
};

void kick(Mix &m, long at, float vel, double decay = 0.15, double low = 48, Stereo *out = nullptr)
{
    Stereo &bus = out ? *out : m.drums;
    Osc osc;
    // Seeding from the position gives each kick its own click noise and still the same file on
    // each run.
    Random noise(0x1234u + std::uint32_t(at));
    Svf click;
    const long len = long(decay * 5 * rate);
    for (long i = 0; i < len; ++i) {
        const double t = i / rate;
        // The pitch drops from low + 160 to low within a few hundredths of a second: 208 Hz to 48
        // Hz with the default.
        const double hz = low + 120 * env_exp(t, 0.03) + 40 * env_exp(t, 0.005);
        // Full level for 20 ms, then the decay. The next line fades in over 2 ms.
        const double hold = t < 0.02 ? 1 : std::exp(-(t - 0.02) / decay);
        double v = osc.sine(hz) * (t < 0.002 ? t / 0.002 : 1) * hold;
        click.run(noise.next(), 3000, 0.7);
        v += click.band * 0.6 * env_exp(t, 0.003);
        bus.mono(at + i, float(std::tanh(1.8 * v) * vel * 0.9), 0);
    }
}

// Writes the dip that later makes room for the kick in the other buses.
void duck_after(Mix &m, long at, float depth)
{
    // The end is checked here because duck is indexed directly, without the guard that Stereo::add
    // gives.
    for (long i = 0; i < long(0.4 * rate) && std::size_t(at + i) < m.n; ++i) {
        const double t = i / rate;
        const double d = t < 0.005 ? t / 0.005 : std::exp(-(t - 0.005) / 0.09);
        float &slot = m.duck[std::size_t(at + i)];
        // The larger value wins where two kicks overlap, so the dip never exceeds the greatest
        // depth asked for; a sum could push the gains in render below 0.
        slot = std::max(slot, float(d * depth));
    }
}

void noise_hit(Stereo &bus, long at, float vel, double hz, double q, double decay,
               std::uint32_t seed, float pan, Stereo *send = nullptr, float send_level = 0,
               double body_hz = 0)
{
    Random noise(seed);
    Svf filter;
    Osc body;
    // Six decays let the noise die away, and the extra 30 ms give the shortest hits room for their
    // body tone.
    const long len = long(decay * 6 * rate) + long(0.03 * rate);
    for (long i = 0; i < len; ++i) {
        const double t = i / rate;
        filter.run(noise.next(), hz, q);
        double v = filter.band * env_exp(t, decay) * 1.5;
        // With body_hz left at 0 the hit is noise alone. Otherwise a tone falls quickly from 1.5
        // times body_hz to body_hz.
        if (body_hz > 0)
            v += body.sine(body_hz * (1 + 0.5 * env_exp(t, 0.01))) * env_exp(t, 0.05) * 0.7;
        const float out = float(v * vel);
        bus.mono(at + i, out, pan);
        if (send)
            send->mono(at + i, out * send_level, pan);
    }
}

void clap(Mix &m, long at, float vel, std::uint32_t seed)
{
    Random noise(seed);
    Svf band;
    const long len = long(0.6 * rate);
    for (long i = 0; i < len; ++i) {
        const double t = i / rate;
        double e = 0;
        // Three bursts 11 ms apart, then from 30 ms a longer tail. Taking the loudest instead of
        // the sum keeps the level from piling up where they overlap.
        for (double burst : {0.0, 0.011, 0.022})
            e = std::max(e, t >= burst ? std::exp(-(t - burst) / 0.005) : 0.0);
        e = std::max(e, t >= 0.03 ? 0.7 * std::exp(-(t - 0.03) / 0.11) : 0.0);
        band.run(noise.next(), 1300, 1.2);
        const float v = float(band.band * e * vel * 2.2);
        m.drums.mono(at + i, v, 0.05f);
        m.reverb_send.mono(at + i, v * 0.35f, 0);
    }
}

// Metallic cymbals: six square waves at inharmonic ratios, high-passed.
void metal(Stereo &bus, long at, float vel, double decay, double hp, float pan, double pitch = 1,
           Stereo *send = nullptr, float send_level = 0, bool reverse = false)
{
    static const double ratios[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    std::array<Osc, 6> osc;
    // Spread starting phases keep the six waves from all stepping on the first sample.
    for (std::size_t k = 0; k < 6; ++k)
        osc[k].phase = 0.17 * double(k);
    Svf band, high;
    Random noise(std::uint32_t(at) * 2654435761u + 7);
    // A reversed cymbal lasts exactly decay seconds, because its envelope has to reach 1 on its
    // last sample; a normal one rings for five decays.
    const long len = long((reverse ? decay : decay * 5) * rate);
    for (long i = 0; i < len; ++i) {
        const double t = i / rate;
        double v = 0;
        for (std::size_t k = 0; k < 6; ++k)
            v += osc[k].pulse(ratios[k] * 1.71 * pitch);
        v = v / 6 + 0.6 * noise.next();
        band.run(v, 9000 * pitch, 0.8);
        high.run(band.band, hp, 0.7);
        const double e = reverse ? std::pow(t / decay, 3.0) : env_exp(t, decay);
        const float out = float(high.high * e * vel);
        // Moves a reversed cymbal back by its whole length so that its peak meets the beat. With 2
        // seconds it starts four beats early.
        bus.mono(at + i - (reverse ? len : 0), out, pan);
        if (send)
            send->mono(at + i - (reverse ? len : 0), out * send_level, pan);
    }
}

void riser(Mix &m, long from, long to)
{
    // Separate noise for left and right, with the right filter 3 percent higher, makes the riser
    // wide.
    Random nl(0xabcdu + std::uint32_t(from)), nr(0x4321u + std::uint32_t(from));
    Svf fl, fr;
    for (long i = from; i < to; ++i) {
        const double x = double(i - from) / double(to - from);
        // Rises by equal ratios from 300 to 8000 Hz and passes 1549 Hz at the middle.
        const double hz = 300 * std::pow(8000.0 / 300, x);
        fl.run(nl.next(), hz, 2.5);
        fr.run(nr.next(), hz * 1.03, 2.5);
        const double a = 0.25 * x * x;
        m.fx.add(i, float(fl.band * a), float(fr.band * a));
        m.reverb_send.add(i, float(fl.band * a * 0.3), float(fr.band * a * 0.3));
    }
}

// A monophonic synth voice over a note list: legato slides, filter envelope, drive.
struct MonoParams {
    // The callers fill this by position, so the order of the members must not change without them.
    // glide is the share of the remaining distance covered per sample: 0.0008 takes about 1250
    // samples, or 28 ms, to close most of it.
    std::function<double(double)> cutoff;    // by beat
    std::function<double(double)> resonance; // by beat
    double env_amount, env_decay, drive, sub, detune_cents, vibrato, glide;
    bool saw;
};

void mono_synth(Stereo &bus, const std::vector<Note> &notes, const MonoParams &p, float level,
                Stereo *delay = nullptr, float delay_level = 0, Stereo *reverb = nullptr,
                float reverb_level = 0)
{
    if (notes.empty())
        return;
    // Oscillators, filters and envelopes live across the whole list, so pitch and phase run on
    // from note to note without clicks.
    Osc a, b, sub, vib;
    Svf f1, f2;
    std::size_t k = 0;
    double pitch = notes[0].midi, amp = 0, env = 0, note_time = 0;
    // Two beats past the last note leave time for the release.
    const long first = sample_of(notes.front().beat),
               last = sample_of(notes.back().beat + notes.back().len + 2);
    for (long i = first; i < last; ++i) {
        const double beat = beat_of(i);
        // A loop, not a single test, so that the voice catches up when several notes begin within
        // one sample.
        while (k + 1 < notes.size() && beat >= notes[k + 1].beat) {
            ++k;
            // A slide restarts the envelope only after a gap of more than 0.12 beats. A gap of
            // 0.04 is legato, while a swung sixteenth after a short one leaves 0.15 and is struck
            // again, though its pitch still glides.
            if (!notes[k].slide || beat - (notes[k - 1].beat + notes[k - 1].len) > 0.12) {
                env = 1;
                note_time = 0;
            }
        }
        const Note &n = notes[k];
        const bool gate = beat >= n.beat && beat < n.beat + n.len;
        const double target = n.midi;
        pitch += (target - pitch) * (n.slide ? p.glide : 1.0);
        // The level closes 2 percent of the distance per sample when rising and 0.4 percent when
        // falling, about 1 ms and 6 ms, which hides the switch of the gate.
        amp += ((gate ? n.vel : 0) - amp) * (gate ? 0.02 : 0.004);
        // The search above restarts the envelope only from the second note on, so the first is
        // started here.
        if (beat >= n.beat && note_time == 0 && k == 0)
            env = 1;
        note_time += 1 / rate;
        env *= std::exp(-1 / (p.env_decay * rate));
        // Vibrato is absent for the first 0.2 seconds of a note and full after 0.6. A legato slide
        // keeps note_time, so the vibrato carries on through it.
        const double vibrato = p.vibrato * smooth((note_time - 0.2) / 0.4) * vib.sine(5.5);
        const double hz = midi_hz(pitch + vibrato);
        const double detune = std::pow(2.0, p.detune_cents / 1200);
        double v = p.saw ? 0.5 * (a.saw(hz * detune) + b.saw(hz / detune))
                         : 0.5 * (a.pulse(hz * detune, 0.45) + b.saw(hz / detune));
        v += p.sub * sub.pulse(hz / 2);
        // The envelope and the velocity open the filter together: with an amount of 3 and velocity
        // 0.5, a fresh note starts at 4 times the base cutoff.
        const double cutoff = p.cutoff(beat) * (1 + p.env_amount * env * (0.5 + n.vel));
        const double q = p.resonance(beat);
        // Two filters in series make the slope steeper; only the second has the peak.
        v = f2.run(f1.run(v, cutoff, 0.6), cutoff, q);
        // Dividing by the tanh of the drive keeps an input of 1 at 1, so more drive adds colour
        // without raising the ceiling. drive must not be 0.
        v = std::tanh(p.drive * v) / std::tanh(p.drive);
        const float out = float(v * amp * level);
        bus.mono(i, out, 0);
        if (delay)
            delay->mono(i, out * delay_level, 0);
        if (reverb)
            reverb->mono(i, out * reverb_level, 0);
    }
}

// Supersaw chords, one bar each with a soft attack and a long release.
void pad_chords(Mix &m, const std::vector<std::pair<double, const Chord *>> &chords)
{
    static const double detune[7] = {-0.19, -0.11, -0.04, 0, 0.05, 0.12, 0.2};
    // One generator serves all chords in turn, so adding a chord changes the starting phases of
    // those after it.
    Random rnd(99);
    for (const auto &[beat, chord] : chords) {
        const long at = sample_of(beat);
        // These are seconds: len is one bar, and the release sounds under the start of the next
        // chord.
        const double len = 2.0, attack = 0.25, release = 1.2;
        // Starts at 1 to leave the root to the bass.
        for (std::size_t v = 1; v < chord->size(); ++v) {
            std::array<Osc, 7> osc;
            for (Osc &o : osc)
                o.phase = 0.5 + 0.5 * rnd.next();
            const double hz = midi_hz((*chord)[v]);
            for (long i = 0; i < long((len + release) * rate); ++i) {
                const double t = i / rate;
                const double e = t < attack ? smooth(t / attack)
                                 : t < len  ? 1
                                            : std::exp(-(t - len) / (release / 4));
                double l = 0, r = 0;
                for (std::size_t k = 0; k < 7; ++k) {
                    const double s = osc[k].saw(hz * std::pow(2.0, detune[k] / 12));
                    // Spreads the saws from -0.86 to 0.86 in order of detuning, the flattest on
                    // the left.
                    const double pan = (double(k) - 3) / 3.5;
                    l += s * (1 - pan);
                    r += s * (1 + pan);
                }
                m.pads.add(at + i, float(l * e * 0.03), float(r * e * 0.03));
            }
        }
    }
}

// Plucked notes with a fast filter envelope.
void plucks(Stereo &bus, const std::vector<Note> &notes,
            const std::function<double(double)> &cutoff, double decay, float level, Stereo *delay,
            float delay_level)
{
    int count = 0;
    for (const Note &n : notes) {
        Osc a, b;
        Svf f;
        const long at = sample_of(n.beat);
        const double hz = midi_hz(n.midi);
        // The cutoff is read once, at the start of the note, so a sweep moves from note to note
        // and not within one.
        const double base = cutoff(n.beat);
        // Notes alternate between the sides, the first on the left.
        const float pan = count++ % 2 ? 0.35f : -0.35f;
        for (long i = 0; i < long(decay * 6 * rate); ++i) {
            const double t = i / rate;
            const double v = 0.6 * a.saw(hz * 1.003) + 0.4 * b.pulse(hz * 0.997, 0.3);
            const double e = (t < 0.002 ? t / 0.002 : 1) * env_exp(t, decay);
            // The filter opens at 6 times the base and closes within a few hundredths of a second,
            // which makes the pluck.
            const double out = f.run(v, base * (1 + 5 * env_exp(t, 0.04)), 1.4) * e * n.vel * level;
            bus.mono(at + i, float(out), pan);
            if (delay)
                delay->mono(at + i, float(out * delay_level), pan);
        }
    }
}

// Two-operator FM: electric piano chords (ratio 1) and bells (ratio 3.5).
void fm_note(Stereo &bus, long at, double hz, float vel, double len, double ratio, double index,
             double index_decay, double decay, float pan, Stereo *delay = nullptr,
             float delay_level = 0, Stereo *reverb = nullptr, float reverb_level = 0)
{
    Osc car, mod, trem;
    const long end = long((len + decay * 3) * rate);
    for (long i = 0; i < end; ++i) {
        const double t = i / rate;
        // The modulation fades with index_decay, so a note starts bright and mellows; the constant
        // 0.15 leaves a trace of it to the end.
        const double m = mod.sine(hz * ratio) * (index * env_exp(t, index_decay) + 0.15);
        // The sine is written out because m has to be added to the angle, so the carrier is
        // advanced by hand.
        const double v = std::sin(two_pi * car.phase + m);
        car.advance(hz / rate);
        const double release = t > len ? std::exp(-(t - len) / 0.15) : 1;
        const double e = (t < 0.003 ? t / 0.003 : 1) * env_exp(t, decay) * release;
        const double tremolo = 1 + 0.12 * trem.sine(4.2);
        const float out = float(v * e * vel);
        // The tremolo moves the channels in opposite ways: when the left is at 1.12 the right is
        // at 0.88, and the note sways instead of pulsing.
        bus.add(at + i, float(out * tremolo * (1 - pan) * 0.7),
                float(out * (2 - tremolo) * (1 + pan) * 0.7));
        if (delay)
            delay->mono(at + i, out * delay_level, pan);
        if (reverb)
            reverb->mono(at + i, out * reverb_level, pan);
    }
}

// ---- effects ----

// Freeverb-style reverb: parallel damped combs into series all-passes, per channel.
void reverb(const Stereo &in, Stereo &out, float wet, double room = 0.86, double damp = 0.3)
{
    // Lengths in samples with few common factors, so that the echoes of the combs rarely coincide.
    static const int combs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const int passes[4] = {556, 441, 341, 225};
    for (int ch = 0; ch < 2; ++ch) {
        const std::vector<float> &x = ch ? in.r : in.l;
        std::vector<float> &y = ch ? out.r : out.l;
        // The right channel's delays are 23 samples longer, which makes the two tails differ and
        // sound wide even for a centred input.
        const int spread = ch ? 23 : 0;
        std::vector<double> acc(x.size());
        for (int c : combs) {
            std::vector<double> buf(std::size_t(c + spread));
            std::size_t pos = 0;
            double store = 0;
            for (std::size_t i = 0; i < x.size(); ++i) {
                const double o = buf[pos];
                // A low-pass inside the loop takes more of the treble on each round.
                store = o * (1 - damp) + store * damp;
                // room is the share kept per round and must stay below 1, or the tail would grow
                // instead of dying away.
                buf[pos] = x[i] * 0.015 + store * room;
                pos = (pos + 1) % buf.size();
                acc[i] += o;
            }
        }
        // Each pass rewrites acc in place, so the next one works on its output.
        for (int p : passes) {
            std::vector<double> buf(std::size_t(p + spread));
            std::size_t pos = 0;
            for (double &v : acc) {
                const double b = buf[pos];
                buf[pos] = v + b * 0.5;
                v = b - v;
                pos = (pos + 1) % buf.size();
            }
        }
        for (std::size_t i = 0; i < x.size(); ++i)
            y[i] += float(acc[i] * wet);
    }
}

// Ping-pong echo of a dotted eighth, darker with every repeat.
void echo(const Stereo &in, Stereo &out, double feedback_of_beat(double), float wet)
{
    // 16538 samples or 375 ms, used as the length of both ring buffers.
    const std::size_t d = std::size_t(sample_of(0.75));
    std::vector<double> bl(d), br(d);
    Svf lp_l, lp_r;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const double fb = feedback_of_beat(beat_of(long(i)));
        // Read before the slot is overwritten, so it holds what was stored one full delay ago.
        const double dl = bl[pos], dr = br[pos];
        const double fl = lp_l.run(dl, 3500, 0.7), fr = lp_r.run(dr, 3500, 0.7);
        // The input enters on the left only, summed to mono: the first repeat is heard on the left
        // after one delay, the second on the right after two, the third on the left again.
        bl[pos] = in.l[i] + in.r[i] + fr * fb; // left feeds right and back
        br[pos] = fl * fb;
        pos = (pos + 1) % d;
        out.l[i] += float(dl * wet);
        out.r[i] += float(dr * wet);
    }
}

double echo_feedback(double beat)
{
    // Each value is below 1, so the repeats die out; the outro lets them ring longest.
    return beat >= 304 ? 0.62 : beat >= 240 ? 0.5 : 0.42;
}

// ---- arrangement of the mix ----

double pad_cutoff(double beat)
{
    if (beat < 16)
        return sweep(beat, 0, 16, 250, 2800);
    // From 16 to 48 the argument is negative and smooth gives 0, so the cutoff rests at 2800,
    // where the intro's sweep ended. It then rises to 4000 at beat 112.
    if (beat < 112)
        return 2800 + 1200 * smooth((beat - 48) / 64);
    if (beat < 128)
        return 5000;
    if (beat < 144)
        return sweep(beat, 128, 144, 900, 6000);
    if (beat < 240)
        return 5000;
    if (beat < 304)
        return 1800;
    return sweep(beat, 304, 330, 1800, 300);
}

double pad_level(double beat)
{
    if (beat < 16)
        return 0.6 + 0.4 * smooth(beat / 8);
    if (beat < 48)
        return 0.8;
    if (in(beat, 112, 144))
        return 1.0;
    if (in(beat, 176, 240))
        return 0.85;
    if (beat >= 240)
        return 0.6;
    // What remains here is 48 to 112 and the drop, 144 to 176.
    return 0.9;
}

double arp_cutoff(double beat)
{
    if (beat < 80)
        return sweep(beat, 48, 80, 500, 2500);
    if (beat < 112)
        return 2500;
    if (beat < 128)
        return 700;
    if (beat < 144)
        return sweep(beat, 128, 144, 600, 3500);
    if (beat < 240)
        return 3000;
    return 1400;
}

double bass_cutoff(double beat)
{
    if (beat < 48)
        return sweep(beat, 16, 48, 250, 600);
    // Swings between 500 and 750 Hz once in 32 beats.
    if (beat < 112)
        return 500 + 250 * (0.5 + 0.5 * std::sin(two_pi * (beat - 48) / 32));
    // Starts at its lowest, 300 Hz at beat 144, and peaks at 1200 Hz at 152.
    if (beat < 176) // acid: the cutoff rides a four-bar wave
        return 300 + 900 * (0.5 - 0.5 * std::cos(two_pi * (beat - 144) / 16));
    if (beat < 240)
        return 650 + 300 * (0.5 + 0.5 * std::sin(two_pi * (beat - 176) / 16));
    return 260;
}

double bass_resonance(double beat)
{
    return in(beat, 144, 176) ? 4.5 : beat >= 240 ? 0.8 : 1.6;
}

// The hello section ends with its text corrupting: the music stutters and crushes with it.
void glitch(Stereo &mix)
{
    const long a = sample_of(44), b = sample_of(45.5), c = sample_of(46);
    for (long i = a; i < b; ++i) {
        const double x = double(i - a) / double(b - a);
        // The levels per unit shrink from 256 to about 8, so the sound grows coarser.
        const double steps = 256 / (1 + 30 * x);
        // Each value is held for 1 sample at first and for 6 at the end, which lowers the
        // effective sample rate.
        const long hold = 1 + long(x * 6);
        // Goes back to the start of the current hold. It never lies ahead of i, so the work can be
        // done in place.
        const long src = i - (i - a) % hold;
        for (std::vector<float> *ch : {&mix.l, &mix.r}) {
            const double v = (*ch)[std::size_t(src)];
            (*ch)[std::size_t(i)] = float(std::round(v * steps) / steps);
        }
    }
    // Stutter: the first sixteenth of beat 45.5 three more times, then an eighth of beat 46.
    const long slice = sample_of(0.25) - sample_of(0);
    for (long i = b; i < c; ++i) {
        // Beats 45.5 to 46 hold two sixteenths: the first maps onto itself and the second repeats
        // it.
        const long src = b + (i - b) % slice;
        for (std::vector<float> *ch : {&mix.l, &mix.r})
            (*ch)[std::size_t(i)] = (*ch)[std::size_t(src)];
    }
}

Stereo render()
{
    const Score score = compose();
    Mix m;

    for (const Hit &h : score.kick) {
        kick(m, sample_of(h.beat), h.vel);
        // Kicks alone cause ducking; the booms use the same synthesis but leave the other buses as
        // they are.
        duck_after(m, sample_of(h.beat), h.vel);
    }
    for (const Hit &h : score.boom) {
        const long at = sample_of(h.beat);
        kick(m, at, h.vel, 0.7, 38, &m.fx);
        metal(m.fx, at, h.vel * 0.35f, 1.6, 2500, 0, 0.8, &m.reverb_send, 0.6f);
    }
    // Starts at 1 because 0 would silence the generator's shifts. It runs on through claps,
    // snares, rims and shakers, so one more clap changes the noise of every later hit.
    std::uint32_t seed = 1;
    for (const Hit &h : score.clap)
        clap(m, sample_of(h.beat), h.vel, seed++);
    for (const Hit &h : score.snare)
        noise_hit(m.drums, sample_of(h.beat), h.vel * 0.8f, 2200, 0.9, 0.07, seed++, 0.1f,
                  &m.reverb_send, 0.3f, 185);
    for (const Hit &h : score.rim)
        noise_hit(m.drums, sample_of(h.beat), h.vel * 0.9f, 3200, 4, 0.012, seed++, -0.2f,
                  &m.reverb_send, 0.5f, 520);
    for (const Hit &h : score.hat)
        metal(m.drums, sample_of(h.beat), h.vel * 0.9f, 0.035, 7500, 0.3f);
    for (const Hit &h : score.open_hat)
        metal(m.drums, sample_of(h.beat), h.vel * 0.6f, 0.16, 7000, 0.25f);
    for (const Hit &h : score.ride)
        metal(m.drums, sample_of(h.beat), h.vel * 0.25f, 0.3, 5000, -0.35f, 0.62);
    for (const Hit &h : score.shaker)
        noise_hit(m.drums, sample_of(h.beat), h.vel * 0.35f, 8000, 0.7, 0.03, seed++, -0.4f);
    for (const Hit &h : score.crash)
        metal(m.fx, sample_of(h.beat), h.vel * 0.5f, 1.3, 3500, 0.15f, 0.9, &m.reverb_send, 0.4f);
    for (const Hit &h : score.reverse_crash)
        metal(m.fx, sample_of(h.beat), h.vel * 0.45f, 2.0, 3000, -0.15f, 0.9, nullptr, 0, true);
    for (const auto &[from, to] : score.risers)
        riser(m, sample_of(from), sample_of(to));

    mono_synth(m.bass, score.bass,
               {bass_cutoff, bass_resonance, 3.0, 0.12, 2.2, 0.5, 6, 0, 0.0008, true}, 0.42f);
    pad_chords(m, score.pads);
    plucks(m.arp, score.arp, arp_cutoff, 0.14, 0.4f, &m.delay_send, 0.4f);
    mono_synth(m.lead, score.lead,
               {[](double) { return 2600.0; }, [](double) { return 1.2; }, 1.5, 0.25, 1.5, 0.25, 11,
                0.35, 0.0025, true},
               0.36f, &m.delay_send, 0.35f, &m.reverb_send, 0.3f);
    for (const auto &[beat, chord] : score.keys) {
        // Electric piano: the chord on the bar and again, shorter, on its syncopated eighth.
        for (std::size_t v = 1; v < chord->size() - 1; ++v) {
            // An octave below the written chord. The loop leaves out the root and the top note,
            // which makes four voices.
            const double hz = midi_hz((*chord)[v] - 12);
            fm_note(m.keys, sample_of(beat), hz, 0.09f, 1.4, 1.0, 1.6, 0.35, 1.6, -0.2f, nullptr, 0,
                    &m.reverb_send, 0.3f);
            fm_note(m.keys, sample_of(beat + 2.5), hz, 0.06f, 0.6, 1.0, 1.2, 0.2, 0.9, 0.2f,
                    nullptr, 0, &m.reverb_send, 0.3f);
        }
    }
    for (const Note &n : score.bell)
        fm_note(m.keys, sample_of(n.beat), midi_hz(n.midi), 0.16f * n.vel, n.len * beat_seconds,
                3.5, 3.0, 0.25, 0.7, 0.1f, &m.delay_send, 0.6f, &m.reverb_send, 0.4f);

    // Buses: the filtered pads and the arpeggio pump with the kick.
    Stereo mix(m.n);
    // Two filters in series for each channel, kept outside the loop because they need their state
    // from sample to sample.
    Svf pl1, pl2, pr1, pr2;
    for (std::size_t i = 0; i < m.n; ++i) {
        const double beat = beat_of(long(i));
        const double duck = m.duck[i];
        const double fc = pad_cutoff(beat);
        // Right after a full kick the pads drop to 0.2, the bass to 0.45 and the arpeggio to 0.5,
        // then all recover with duck. Drums, lead, keys and effects are not ducked.
        const double pad_gain = pad_level(beat) * (1 - 0.8 * duck);
        const double pl = pl2.run(pl1.run(m.pads.l[i], fc, 0.7), fc, 0.9) * pad_gain;
        const double pr = pr2.run(pr1.run(m.pads.r[i], fc, 0.7), fc, 0.9) * pad_gain;
        const double bass_gain = 1 - 0.55 * duck;
        const double arp_gain = 1 - 0.5 * duck;
        mix.l[i] = float(m.drums.l[i] + m.bass.l[i] * bass_gain + pl + m.arp.l[i] * arp_gain +
                         m.lead.l[i] + m.keys.l[i] + m.fx.l[i]);
        mix.r[i] = float(m.drums.r[i] + m.bass.r[i] * bass_gain + pr + m.arp.r[i] * arp_gain +
                         m.lead.r[i] + m.keys.r[i] + m.fx.r[i]);
        // The pads reach the reverb after their filter and ducking, so the tail pumps too. This
        // must be done before reverb() reads the send.
        m.reverb_send.l[i] += float(pl * 0.25);
        m.reverb_send.r[i] += float(pr * 0.25);
    }
    echo(m.delay_send, mix, echo_feedback, 0.5f);
    reverb(m.reverb_send, mix, 1.0f);
    // Runs after echo and reverb so that their tails break up along with everything else.
    glitch(mix);

    // Master: no DC or rumble, fade to silence by the end of the outro; the loudest samples
    // (one in ten thousand) are rounded off softly, then the peak is set to -1.4 dBFS, which
    // leaves the encoder room to overshoot.
    Svf dc_l, dc_r;
    std::vector<float> levels;
    levels.reserve(m.n / 4 + 1);
    for (std::size_t i = 0; i < m.n; ++i) {
        const double beat = beat_of(long(i));
        // The fade runs from beat 318 to 329, one beat before silent_beat, and stands at one half
        // at 323.5.
        const double fade = beat < 318 ? 1 : 1 - smooth((beat - 318) / (silent_beat - 1 - 318));
        mix.l[i] = float(dc_l.high_pass(mix.l[i], 22, 0.7) * fade);
        mix.r[i] = float(dc_r.high_pass(mix.r[i], 22, 0.7) * fade);
        // Every fourth sample of the louder channel is enough for the statistics and saves memory.
        if (i % 4 == 0)
            levels.push_back(std::max(std::abs(mix.l[i]), std::abs(mix.r[i])));
    }
    auto loud = levels.begin() + std::ptrdiff_t(levels.size() * 9999 / 10000);
    // Puts the wanted level in its place without sorting the rest; about 183 of the 1830150
    // entries lie above it.
    std::nth_element(levels.begin(), loud, levels.end());
    // Brings that level to 0.7, just below the 0.75 where rounding begins. The mix must not be
    // silent, or this would divide by 0.
    const double pre_gain = 0.7 / *loud;
    double peak = 0;
    for (std::vector<float> *ch : {&mix.l, &mix.r}) {
        for (float &sample : *ch) {
            const double v = sample * pre_gain;
            const double a = std::abs(v);
            // Below 0.75 the sample is unchanged; above, it bends toward 1 without a corner: 1.0
            // becomes 0.75 + 0.25 * 0.76 = 0.94.
            sample =
                float(a < 0.75 ? v : std::copysign(0.75 + 0.25 * std::tanh((a - 0.75) / 0.25), v));
            peak = std::max(peak, std::abs(double(sample)));
        }
    }
    // A second pass, since the peak is known only after both channels are done. One factor for
    // both keeps the stereo balance.
    for (std::vector<float> *ch : {&mix.l, &mix.r})
        for (float &sample : *ch)
            sample = float(sample * 0.85 / peak);
    return mix;
}

void write_wav(const std::string &path, const Stereo &mix)
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    // Numbers are written in the byte order of the machine, and WAV files are little-endian, so
    // this needs a little-endian host.
    const auto put32 = [&](std::uint32_t v) {
        std::fwrite(&v, 4, 1, f);
    };
    const auto put16 = [&](std::uint16_t v) {
        std::fwrite(&v, 2, 1, f);
    };
    // Four bytes per frame, two channels of 16 bits: 29282400 for the full track.
    const auto bytes = std::uint32_t(mix.size() * 4);
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own tag and length field, so the 44-byte header counts for 36.
    put32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    // The length of the format block, followed by format 1 for plain PCM and the number of
    // channels.
    put32(16);
    put16(1);
    put16(2);
    put32(std::uint32_t(rate));
    // Bytes per second, then bytes per frame and bits per sample; all three must agree with the
    // frames written below.
    put32(std::uint32_t(rate) * 4);
    put16(4);
    put16(16);
    std::fwrite("data", 1, 4, f);
    put32(bytes);
    Random dither(2024);
    std::vector<std::int16_t> frames(mix.size() * 2);
    for (std::size_t i = 0; i < mix.size(); ++i) {
        for (int ch = 0; ch < 2; ++ch) {
            // The sum of two noises, halved, is triangular noise of at most one 16-bit step, which
            // turns the rounding error into an even hiss.
            const double v =
                (ch ? mix.r[i] : mix.l[i]) * 32767 + 0.5 * (dither.next() + dither.next());
            // Left and right alternate, as the format requires. The clamp keeps dither from
            // pushing a value past 16 bits, where the cast would wrap.
            frames[i * 2 + std::size_t(ch)] =
                std::int16_t(std::clamp(std::lround(v), -32768L, 32767L));
        }
    }
    std::fwrite(frames.data(), 2, frames.size(), f);
    std::fclose(f);
}

} // namespace

int main(int argc, char **argv)
{
    // A wrong number of arguments gives status 2, while an output file that cannot be opened ends
    // the program with 1 in write_wav.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.wav\n", argv[0]);
        return 2;
    }
    // The whole track is rendered as an argument, so the file is opened only once the sound is
    // complete.
    write_wav(argv[1], render());
    return 0;
}
