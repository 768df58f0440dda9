#pragma once

// Speech made on this computer for the transcriber's tests and benchmarks: a text read by one
// of flite's voices, a steady noise mixed in at a chosen signal-to-noise ratio, the speech
// written as a recording's sound track, and the word error rate of what was heard against what
// was read.

#include <QString>
#include <QStringList>

#include <vector>

namespace tessary::fixtures {

inline constexpr int spokenRate = 48000;

// `text` read by the flite voice ("slt", "awb", "kal16", "rms", ...), as 48 kHz mono samples;
// empty when flite is missing or fails.
std::vector<float> fliteSpeech(const QString& voice, const QString& text);

// Steady noises: `hiss` is white and pink at equal power, like a fan and a microphone's hiss
// together, the flattest of them; pink falls 3 dB an octave (a room's air handling), brown 6 dB
// (rumble, traffic, wind).
enum class Noise { hiss, pink, brown };

// The speech with a steady noise added, scaled so that the speech's power over its 20 ms blocks
// that are not digital silence stands `snrDb` above the noise's. The same seed gives the same
// noise.
std::vector<float> withNoise(const std::vector<float>& speech, double snrDb, unsigned seed, Noise noise = Noise::hiss);

// The speech with `other` (other voices talking, say) added under it, repeated or cut to the
// speech's length, at `snrDb` below the speech as withNoise() measures it.
std::vector<float> withSound(const std::vector<float>& speech, const std::vector<float>& other, double snrDb);

// Writes `sound` (48 kHz mono samples) to `path` as a recording's AAC sound track at 96 kb/s,
// the only track of the movie; false when the movie cannot be written.
bool writeSpokenTrack(const QString& path, const std::vector<float>& sound);

struct WordErrors {
    int referenceWords = 0;
    int errors = 0;  // substitutions, deletions and insertions of the best alignment
    double rate() const { return referenceWords > 0 ? double(errors) / referenceWords : 0.0; }
};
// The word errors of `heard` against `reference`, both compared lower case with every
// character but letters, digits and apostrophes taken as a word break.
WordErrors wordErrors(const QString& reference, const QStringList& heard);

}  // namespace tessary::fixtures
