#include "effects/Transcriber.h"

#include "effects/EffectsLog.h"
#include "effects/NoiseFloor.h"
#include "effects/VoiceIsolation.h"
#include "platform/core/Uuid.h"
#include "platform/media/MovieInfo.h"
#include "platform/media/SoundFilterGraph.h"
#include "platform/media/SoundReader.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessary {

namespace {

constexpr int rate = SpeechRecognizer::sampleRate;
constexpr int blockSamples = rate;  // one second of sound per read from the temporary file

// The temporary sound file: a WAVE file of 32-bit float mono samples, written as the movie's
// sound is decoded and read back block by block, so a long recording never sits in memory.
class TemporarySound {
public:
    ~TemporarySound() { remove(); }

    Status<FileError> create(const QString& folder) {
        QString dir = folder;
        if (dir.isEmpty()) {
            auto privateFolder = files::privateTempFolder();
            if (!privateFolder) return privateFolder.error();
            dir = *privateFolder;
        }
        const QString name = QStringLiteral("tessary-transcript-") + QString::fromStdString(Uuid::create().toString()) +
                             QStringLiteral(".wav");
        m_path = files::appendingPathComponent(dir, name);
        if (auto made = files::createExclusively(m_path); !made) {
            m_path.clear();
            return made.error();
        }
        m_file.setFileName(m_path);
        if (!m_file.open(QIODevice::WriteOnly)) return failure(FileError::Code::cannotWrite);
        return writeHeader();
    }

    Status<FileError> append(const float* samples, int count) {
        const qint64 bytes = qint64(count) * qint64(sizeof(float));
        if (m_file.write(reinterpret_cast<const char*>(samples), bytes) != bytes)
            return failure(FileError::Code::cannotWrite);
        m_samples += count;
        return {};
    }

    // Completes the header and reopens the file for reading.
    Status<FileError> close() {
        if (!m_file.seek(0)) return failure(FileError::Code::cannotWrite);
        if (auto s = writeHeader(); !s) return s;
        m_file.close();
        if (m_file.error() != QFileDevice::NoError) return failure(FileError::Code::cannotWrite);
        if (!m_file.open(QIODevice::ReadOnly) || !m_file.seek(headerBytes)) return failure(FileError::Code::cannotRead);
        return {};
    }

    // Reads again from the first sample.
    Status<FileError> rewind() {
        if (!m_file.seek(headerBytes)) return failure(FileError::Code::cannotRead);
        return {};
    }

    // Up to `max` samples into `out`; 0 at the end.
    Result<int, FileError> read(float* out, int max) {
        const qint64 got = m_file.read(reinterpret_cast<char*>(out), qint64(max) * qint64(sizeof(float)));
        if (got < 0) return FileError{FileError::Code::cannotRead, m_path, m_file.errorString()};
        return int(got / qint64(sizeof(float)));
    }

    void remove() {
        if (m_path.isEmpty()) return;
        m_file.close();
        QFile::remove(m_path);  // a failure to delete changes nothing for the caller
        m_path.clear();
    }

    std::int64_t sampleCount() const { return m_samples; }

private:
    static constexpr int headerBytes = 58;  // RIFF, "fmt " with the float format's extension size, "fact", "data"

    Status<FileError> writeHeader() {
        QByteArray h;
        auto u32 = [&](std::uint32_t v) { h.append(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](std::uint16_t v) { h.append(reinterpret_cast<const char*>(&v), 2); };
        const auto dataBytes = std::uint32_t(std::min<std::int64_t>(m_samples * 4, 0xFFFFFFFFll - headerBytes));
        h.append("RIFF");
        u32(headerBytes - 8 + dataBytes);
        h.append("WAVEfmt ");
        u32(18);
        u16(3);  // IEEE float
        u16(1);
        u32(rate);
        u32(rate * 4);
        u16(4);
        u16(32);
        u16(0);
        h.append("fact");
        u32(4);
        u32(std::uint32_t(m_samples));
        h.append("data");
        u32(dataBytes);
        if (m_file.write(h) != h.size()) return failure(FileError::Code::cannotWrite);
        return {};
    }

    FileError failure(FileError::Code code) const { return {code, m_path, m_file.errorString()}; }

    QString m_path;
    QFile m_file;
    std::int64_t m_samples = 0;
};

// The sound on its way to the recogniser through a filter chain, kept on the recording's clock:
// the chain hands its samples out late by its measured delay, so that many are dropped from
// the front and as many silent ones pushed after the end; whatever the chain still holds back
// at the end comes out as silence, so the output is exactly as long as the input.
class FilteredSound {
public:
    static Result<FilteredSound, MediaError> create(const QString& chain, std::int64_t length) {
        const PcmFormat format{rate, 1, SampleFormat::float32};
        auto graph = SoundFilterGraph::create(chain, format, 1);
        if (!graph) return graph.error();
        auto latency = VoiceIsolation::chainLatency(chain, format);
        if (!latency) return latency.error();
        return FilteredSound(std::move(*graph), *latency, length);
    }

    Status<MediaError> push(std::span<const float> samples) {
        const PcmView view{m_graph.format(), reinterpret_cast<const std::uint8_t*>(samples.data()), int(samples.size()),
                           MediaTime{m_pushed, rate}};
        if (auto s = m_graph.push(view); !s) return s;
        m_pushed += std::int64_t(samples.size());
        return drain();
    }

    Status<MediaError> finish() {
        const std::vector<float> tail(std::size_t(std::max<std::int64_t>(m_latency, 1)), 0.0f);
        if (auto s = push(tail); !s) return s;
        if (auto s = m_graph.finish(); !s) return s;
        if (auto s = drain(); !s) return s;
        m_ready.resize(m_ready.size() + std::size_t(m_length - m_written), 0.0f);
        m_written = m_length;
        return {};
    }

    // The filtered samples that follow those taken before; the caller empties it.
    std::vector<float>& ready() { return m_ready; }

private:
    FilteredSound(SoundFilterGraph graph, std::int64_t latency, std::int64_t length)
        : m_graph(std::move(graph)), m_latency(latency), m_length(length) {}

    Status<MediaError> drain() {
        for (;;) {
            auto out = m_graph.pull();
            if (!out) return out.error();
            if (!*out) return {};
            const PcmBuffer& b = **out;
            const std::int64_t at = b.time.isValid() ? b.time.value - m_latency : m_written;
            const std::int64_t begin = std::max(at, m_written), end = std::min(at + b.frameCount, m_length);
            if (end <= begin) continue;
            m_ready.resize(m_ready.size() + std::size_t(begin - m_written), 0.0f);  // a gap stays silent
            m_ready.insert(m_ready.end(), b.floats() + (begin - at), b.floats() + (end - at));
            m_written = end;
        }
    }

    SoundFilterGraph m_graph;
    std::int64_t m_latency;
    std::int64_t m_length;
    std::int64_t m_pushed = 0;
    std::int64_t m_written = 0;
    std::vector<float> m_ready;
};

const QString readingStatus = QStringLiteral("Reading the audio…");
const QString listeningStatus = QStringLiteral("Listening…");

// Counts of user-perceived characters (grapheme clusters).
int graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0) ++count;
    return count;
}

bool allPunctuation(const QString& text) {
    if (text.isEmpty()) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (!QChar::isPunct(c)) return false;
    }
    return true;
}

// Gives each text a share of [a, b] in proportion to its length, in order.
void spread(const std::vector<QString>& texts, double a, double b, std::vector<CaptionWord>& out) {
    int total = 0;
    std::vector<int> counts;
    counts.reserve(texts.size());
    for (const QString& t : texts) total += counts.emplace_back(graphemeCount(t));
    double running = a;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const double end = running + (total > 0 ? (b - a) * counts[i] / total : 0.0);
        out.push_back({Uuid::create(), texts[i].toStdString(), running, end});
        running = end;
    }
}

// One pass of a recogniser made for `kind` over the whole temporary sound, through the filter
// chain `chain` when it is not empty.
Result<std::vector<CaptionWord>, TranscriptError> listen(
    TemporarySound& sound, std::string_view locale, SpeechRecognizer::Sound kind, const QString& chain,
    const Transcriber::RecognizerFactory& factory, double duration,
    const std::function<void(const QString&, std::optional<double>)>& report, const std::stop_token& stop) {
    const TranscriptError cancelled{TranscriptError::Code::cancelled, {}, {}, {}};
    auto recognizer = factory(locale, kind);
    if (!recognizer) {
        qCWarning(logEffects) << "transcript: no recogniser:" << recognizer.error().detail;
        return TranscriptError::fromSpeech(recognizer.error());
    }
    std::vector<CaptionWord> words;
    const auto onResult = [&](const SpeechResult& result) {
        auto phrase = Transcriber::words(result);
        words.insert(words.end(), std::make_move_iterator(phrase.begin()), std::make_move_iterator(phrase.end()));
        if (duration > 0) report(listeningStatus, std::min(result.end / duration, 1.0));
    };
    std::optional<FilteredSound> cleaner;
    if (!chain.isEmpty()) {
        qCInfo(logEffects) << "transcript: cleaning the sound first";
        auto made = FilteredSound::create(chain, sound.sampleCount());
        if (!made) return TranscriptError::fromMedia(made.error());
        cleaner.emplace(std::move(*made));
    }
    // The recogniser hears the cleaned samples as they are ready, else the block read.
    const auto hear = [&](std::span<const float> samples) -> Status<TranscriptError> {
        if (auto fed = (*recognizer)->accept(samples, onResult); !fed) return TranscriptError::fromSpeech(fed.error());
        return {};
    };
    const auto hearCleaned = [&]() -> Status<TranscriptError> {
        std::vector<float>& ready = cleaner->ready();
        auto heard = hear(ready);
        ready.clear();
        return heard;
    };
    std::vector<float> block(blockSamples);
    for (;;) {
        if (stop.stop_requested()) return cancelled;
        auto got = sound.read(block.data(), blockSamples);
        if (!got) return TranscriptError::fromFile(got.error());
        if (*got == 0) break;
        const std::span<const float> samples(block.data(), std::size_t(*got));
        if (cleaner) {
            if (auto s = cleaner->push(samples); !s) return TranscriptError::fromMedia(s.error());
            if (auto s = hearCleaned(); !s) return s.error();
        } else if (auto s = hear(samples); !s) {
            return s.error();
        }
    }
    if (cleaner) {
        if (auto s = cleaner->finish(); !s) return TranscriptError::fromMedia(s.error());
        if (auto s = hearCleaned(); !s) return s.error();
    }
    if (auto done = (*recognizer)->finish(onResult); !done) return TranscriptError::fromSpeech(done.error());
    return words;
}

}  // namespace

Transcriber::Transcriber() : Transcriber(Options()) {}

QString Transcriber::denoiseChain(double noiseFloorDb) {
    // The voice isolation's high-pass and denoiser, with 18 dB of reduction instead of 24 and
    // without its leveller: on speech in noise at 20 dB SNR that left the recogniser fewer
    // errors (40 % against 48 % and 39 % against 41 % on two voices) than the full chain, whose
    // stronger reduction and levelling change the voice more than they take the noise away;
    // 12 dB of reduction leaves too much of the noise (45 %).
    const double floor = std::clamp(std::isfinite(noiseFloorDb) ? noiseFloorDb + 3.0 : -80.0, -80.0, -20.0);
    return QStringLiteral("highpass=f=80,afftdn=nr=18:nf=%1").arg(floor, 0, 'f', 1);
}
Transcriber::Transcriber(Options options) : m_options(std::move(options)) {}

SpeechRecognizer::Sound Transcriber::soundOf(NoiseFloor& levels) {
    using Sound = SpeechRecognizer::Sound;
    const double quietest = levels.levelDb(0.02), quiet = levels.levelDb(0.1), lower = levels.levelDb(0.3),
                 loud = levels.levelDb(0.9);
    const double speechDb = loud - quietest, tiltDb = levels.tiltDb(0.1);
    qCInfo(logEffects) << "transcript: speech" << speechDb << "dB over the quietest sound," << loud - quiet
                       << "dB over the quietest tenth, which spreads over" << quiet - quietest << "dB and tilts by" << tiltDb
                       << "dB, the quietest third" << lower - quiet << "dB, noise floor" << levels.db() << "dBFS";
    // Other voices come first: their loud moments may leave the speech standing as far over its
    // quietest sound as a steady noise would, or as far as clear speech does.
    if (quiet - quietest >= unsteadyNoiseDb && lower - quiet < babbleSpreadDb) return Sound::babble;
    if (speechDb >= noisySpeechDb) return Sound::clear;
    // Many voices at once fill each other's pauses as steadily as a noise, but are not as dark
    // as rumble.
    if (tiltDb < hissTiltDb) return tiltDb >= rumbleTiltDb ? Sound::babble : Sound::colouredNoise;
    // A noise of hiss's colour that comes and goes is most likely other voices.
    if (quiet - quietest >= steadyNoiseDb) return Sound::babble;
    return speechDb < veryNoisySpeechDb ? Sound::veryNoisy : Sound::noisy;
}

std::vector<CaptionWord> Transcriber::words(const SpeechResult& result) {
    std::vector<CaptionWord> out;
    std::vector<QString> pending;
    double cursor = result.start;
    for (const SpeechRun& run : result.runs) {
        const QString text = QString::fromStdString(run.text);
        const QStringList parts = text.split(
            QRegularExpression(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption), Qt::SkipEmptyParts);
        if (run.range && run.range->end - run.range->start > 0) {
            if (!pending.empty()) {
                spread(pending, cursor, std::max(cursor, run.range->start), out);
                pending.clear();
            }
            spread(std::vector<QString>(parts.begin(), parts.end()), run.range->start, run.range->end, out);
            cursor = run.range->end;
        } else if (parts.size() == 1 && !text.front().isSpace() && !out.empty() && allPunctuation(text)) {
            out.back().text += run.text;
        } else {
            pending.insert(pending.end(), parts.begin(), parts.end());
        }
    }
    if (!pending.empty()) spread(pending, cursor, std::max(cursor, result.end), out);
    return out;
}

Result<std::vector<CaptionWord>, TranscriptError> Transcriber::transcribe(const QString& moviePath, std::string_view locale,
                                                                          const StatusHandler& status,
                                                                          std::stop_token stop) const {
    auto report = [&](const QString& text, std::optional<double> progress) {
        if (status) status(text, progress);
    };
    const TranscriptError cancelled{TranscriptError::Code::cancelled, {}, {}, {}};

    if (!SpeechRecognizer::supportedLocale(locale))
        return TranscriptError{TranscriptError::Code::unsupportedLanguage, {}, {}, {}};

    report(readingStatus, 0.0);
    auto info = MovieInfo::probe(moviePath);
    if (!info) return TranscriptError::fromMedia(info.error());
    const double duration = info->duration.seconds();

    SoundReader::Options readOptions;
    readOptions.choice = SoundTrackChoice::first;
    readOptions.format = PcmFormat{rate, 1, SampleFormat::float32};
    auto reader = SoundReader::open(moviePath, readOptions);
    if (!reader) {
        if (reader.error().code == MediaError::Code::noAudioTrack)
            return TranscriptError{TranscriptError::Code::noAudio, {}, {}, {}};
        return TranscriptError::fromMedia(reader.error());
    }

    // From here on the temporary file goes away with `sound`, whatever the outcome.
    TemporarySound sound;
    if (auto made = sound.create(m_options.temporaryFolder); !made) return TranscriptError::fromFile(made.error());
    NoiseFloor floor(rate);
    for (;;) {
        if (stop.stop_requested()) return cancelled;
        auto buffer = reader->next();
        if (!buffer) return TranscriptError::fromMedia(buffer.error());
        if (!*buffer) break;
        floor.add((*buffer)->floats(), (*buffer)->frameCount);
        if (auto written = sound.append((*buffer)->floats(), (*buffer)->frameCount); !written)
            return TranscriptError::fromFile(written.error());
    }
    if (auto closed = sound.close(); !closed) return TranscriptError::fromFile(closed.error());
    qCInfo(logEffects) << "transcript: listening to" << sound.sampleCount() / double(rate) << "s of sound";

    // The recogniser searches differently in noise, so it is made once the sound is measured.
    const auto kind = soundOf(floor);
    const bool hissLike = kind == SpeechRecognizer::Sound::noisy || kind == SpeechRecognizer::Sound::veryNoisy;
    const bool clean = m_options.denoise && hissLike && VoiceIsolation::isAvailable();
    report(listeningStatus, 0.0);
    auto words = listen(sound, locale, kind, clean ? denoiseChain(floor.db()) : QString(), m_options.recognizer, duration,
                        report, stop);
    if (!words) return words.error();
    // Cleaning and a search set up for the sound are chosen for what they do on most recordings;
    // on one they may lose most words, or every one, where the engine left as it comes hears
    // them: cleaning once took away the first 17 s of a voice in hiss. A pass that hears far
    // fewer words than the voiced time holds is heard once more as the engine comes, and the
    // pass with more words is kept. Speech over other voices was already searched as the engine
    // comes, uncleaned: a second pass would be the same.
    const double voiced = floor.secondsAbove(floor.db() + voicedOverFloorDb);
    const bool heardAsItComes = kind == SpeechRecognizer::Sound::unknown || kind == SpeechRecognizer::Sound::babble;
    const bool fewWords = words->empty() || double(words->size()) < fewestWordsPerVoicedSecond * voiced;
    qCInfo(logEffects) << "transcript:" << words->size() << "words in" << voiced << "s of voiced sound";
    if (fewWords && (clean || !heardAsItComes)) {
        qCInfo(logEffects) << "transcript: few words heard; listening again with the engine's own settings";
        if (auto rewound = sound.rewind(); !rewound) return TranscriptError::fromFile(rewound.error());
        report(listeningStatus, 0.0);
        auto again = listen(sound, locale, SpeechRecognizer::Sound::unknown, QString(), m_options.recognizer, duration,
                            report, stop);
        if (!again) return again.error();
        qCInfo(logEffects) << "transcript:" << again->size() << "words heard as the engine comes";
        if (again->size() > words->size()) words = std::move(again);
    }

    std::stable_sort(words->begin(), words->end(),
                     [](const CaptionWord& a, const CaptionWord& b) { return a.start < b.start; });
    if (words->empty()) return TranscriptError{TranscriptError::Code::noSpeech, {}, {}, {}};
    qCInfo(logEffects) << "transcript:" << words->size() << "words";
    return words;
}

}  // namespace tessary
