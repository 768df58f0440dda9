/*
 * Produces mono test speech by running an external synthesizer, adds noise or other sound at a
 * chosen level, encodes the result as an audio-only movie and scores a transcript against the text
 * that was read. Samples travel between the functions as plain float vectors at spokenRate, so a
 * mixed result can be mixed again or written out. Both mixing functions end in mixed(), which sets
 * its gain from speechPower(). Nothing is shared between calls; synthesis failures come back as an
 * empty vector and writing failures as false.
 */
#include "support/SpokenScript.h"
#include "support/TimeScale.h"

#include "platform/media/MovieWriter.h"
#include "platform/media/SoundReader.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>

namespace tessary::fixtures {

std::vector<float> fliteSpeech(const QString& voice, const QString& text) {
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("speech.wav"));
    QProcess flite;
    flite.start(QStringLiteral("flite"),
                {QStringLiteral("-voice"), voice, QStringLiteral("-t"), text, QStringLiteral("-o"), wav});
    // waitForFinished() is also false when flite could not be started. The exit code only means
    // something after a normal exit, so the status is tested first.
    if (!flite.waitForFinished(tessary::test::scaled(120000)) || flite.exitStatus() != QProcess::NormalExit ||
        flite.exitCode() != 0)
        return {};
    SoundReader::Options o;
    // Everything after this counts in spokenRate mono floats, so the reader is asked for that
    // format whatever the voice's own rate is.
    o.format = PcmFormat{spokenRate, 1, SampleFormat::float32};
    auto reader = SoundReader::open(wav, o);
    if (!reader) return {};
    auto all = reader->readAll();
    if (!all) return {};
    return std::vector<float>(all->floats(), all->floats() + all->frameCount);
}

namespace {

// The mean power of the speech's 20 ms blocks that are not digital silence; 0 when all are.
double speechPower(const std::vector<float>& speech) {
    constexpr std::size_t block = spokenRate / 50;
    double power = 0;
    std::size_t counted = 0;
    // Only whole blocks of 960 samples count: a shorter tail is left out, and speech under 20 ms
    // measures 0, which makes mixed() return it unchanged.
    for (std::size_t at = 0; at + block <= speech.size(); at += block) {
        double sum = 0;
        for (std::size_t i = at; i < at + block; ++i) sum += double(speech[i]) * speech[i];
        // Counting the pauses would lower the mean, and with it the noise added for the same
        // ratio.
        if (sum / block < 1e-10) continue;  // digital silence between takes
        power += sum;
        counted += block;
    }
    return counted > 0 ? power / double(counted) : 0.0;
}

// The speech with `noise` (as long, or repeated) added at `snrDb` below it, taking the noise's
// power as measured or as given.
std::vector<float> mixed(const std::vector<float>& speech, const std::vector<double>& noise, double snrDb,
                         std::optional<double> givenPower = std::nullopt) {
    const double power = speechPower(speech);
    if (power <= 0 || noise.empty()) return speech;
    double noisePower = 0;
    for (double v : noise) noisePower += v * v;
    noisePower = givenPower.value_or(noisePower / double(noise.size()));
    // With speech power 0.01, noise power 1 and 10 dB, the gain is sqrt(0.01 / 10), about 0.032,
    // leaving the noise at 0.001. The floor keeps the gain finite for silent noise.
    const double gain = std::sqrt(power / (std::max(1e-12, noisePower) * std::pow(10.0, snrDb / 10)));
    std::vector<float> out(speech.size());
    for (std::size_t i = 0; i < speech.size(); ++i)
        out[i] = float(std::clamp(speech[i] + gain * noise[i % noise.size()], -1.0, 1.0));
    return out;
}

}  // namespace

std::vector<float> withNoise(const std::vector<float>& speech, double snrDb, unsigned seed, Noise kind) {
    // White noise and the same noise through Paul Kellet's pink filter, each brought to unit
    // power before they are added; brown noise is the white noise summed, leaking slowly enough
    // to keep the 6 dB fall down to 20 Hz.
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss;
    std::vector<double> white(speech.size()), pink(speech.size()), brown(speech.size());
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0, walk = 0, whitePower = 0, pinkPower = 0;
    // A one-pole corner at 20 Hz: about 0.9974 at 48 kHz. Without the leak the sum would wander
    // without bound.
    const double leak = 1 - 2 * 3.14159265358979 * 20 / spokenRate;
    for (std::size_t i = 0; i < speech.size(); ++i) {
        const double w = gauss(random);
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        const double p = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
        // Set after p is taken, so each output uses the term from the sample before.
        b6 = w * 0.115926;
        walk = leak * walk + w;
        white[i] = w;
        pink[i] = p;
        brown[i] = walk;
        whitePower += w * w;
        pinkPower += p * p;
    }
    if (kind == Noise::pink) return mixed(speech, pink, snrDb);
    if (kind == Noise::brown) return mixed(speech, brown, snrDb);
    const double n = double(std::max<std::size_t>(1, speech.size()));
    const double wScale = 1 / std::sqrt(std::max(1e-12, whitePower / n)),
                 pScale = 1 / std::sqrt(std::max(1e-12, pinkPower / n));
    for (std::size_t i = 0; i < speech.size(); ++i) white[i] = white[i] * wScale + pink[i] * pScale;
    return mixed(speech, white, snrDb, 2.0);  // two independent unit-power noises
}

// The power of `other` is averaged over its whole length, pauses and any part cut off included,
// while the speech's skips silent blocks. An empty `other` leaves the speech as it is.
std::vector<float> withSound(const std::vector<float>& speech, const std::vector<float>& other, double snrDb) {
    return mixed(speech, std::vector<double>(other.begin(), other.end()), snrDb);
}

bool writeSpokenTrack(const QString& path, const std::vector<float>& sound) {
    MovieWriterSettings s;
    s.path = path;
    s.crashSafe = false;
    s.audio.push_back(AudioSettings{AudioCodec::aac, spokenRate, 1, 96000});
    MovieWriter writer(s);
    if (!writer.start()) return false;
    writer.startSession(MediaTime::zero(spokenRate));
    // Each block is stamped with its first sample's index, so the second starts at 1024/48000 s;
    // the last may be shorter.
    for (std::size_t at = 0; at < sound.size(); at += 1024) {
        const int n = int(std::min<std::size_t>(1024, sound.size() - at));
        if (!writer.appendAudio(0, PcmView{{spokenRate, 1, SampleFormat::float32},
                                           reinterpret_cast<const std::uint8_t*>(sound.data() + at),
                                           n,
                                           MediaTime{std::int64_t(at), spokenRate}}))
            return false;
    }
    writer.endSession(MediaTime{std::int64_t(sound.size()), spokenRate});
    return bool(writer.finishAndWait());
}

namespace {

QStringList spokenWords(const QString& text) {
    // \w takes in the underscore, hence the second branch: "Don't snake_case" gives don't, snake,
    // case. A typographic apostrophe does break a word.
    static const QRegularExpression breaks(QStringLiteral("[^\\w']+|_"), QRegularExpression::UseUnicodePropertiesOption);
    return text.toLower().split(breaks, Qt::SkipEmptyParts);
}

}  // namespace

WordErrors wordErrors(const QString& reference, const QStringList& heard) {
    // Joining first makes the score independent of how the transcript was cut into pieces.
    const QStringList ref = spokenWords(reference), hyp = spokenWords(heard.join(u' '));
    // Levenshtein distance over words, one row at a time.
    std::vector<int> previous(std::size_t(hyp.size()) + 1), current(previous.size());
    // Against no reference words, each heard word is an insertion.
    for (std::size_t j = 0; j < previous.size(); ++j) previous[j] = int(j);
    for (qsizetype i = 1; i <= ref.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= hyp.size(); ++j) {
            const int substitution = previous[std::size_t(j - 1)] + (ref[i - 1] == hyp[j - 1] ? 0 : 1);
            current[std::size_t(j)] = std::min({previous[std::size_t(j)] + 1, current[std::size_t(j - 1)] + 1, substitution});
        }
        // The finished row is now `previous`, also when the loop never ran. "the cat sat" heard as
        // "the bat sat down" ends at 2: one substitution, one insertion.
        std::swap(previous, current);
    }
    return {int(ref.size()), previous.back()};
}

}  // namespace tessary::fixtures
