#include "effects/Transcriber.h"

#include "effects/EffectsLog.h"
#include "platform/core/Uuid.h"
#include "platform/media/MovieInfo.h"
#include "platform/media/SoundReader.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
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
        const QString name = QStringLiteral("tessary-transcript-") + QString::fromStdString(Uuid::create().toString()) + QStringLiteral(".wav");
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
        if (m_file.write(reinterpret_cast<const char*>(samples), bytes) != bytes) return failure(FileError::Code::cannotWrite);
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

} // namespace

Transcriber::Transcriber() : Transcriber(Options()) {}
Transcriber::Transcriber(Options options) : m_options(std::move(options)) {}

std::vector<CaptionWord> Transcriber::words(const SpeechResult& result) {
    std::vector<CaptionWord> out;
    std::vector<QString> pending;
    double cursor = result.start;
    for (const SpeechRun& run : result.runs) {
        const QString text = QString::fromStdString(run.text);
        const QStringList parts = text.split(QRegularExpression(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption),
                                             Qt::SkipEmptyParts);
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
                                                                          const StatusHandler& status, std::stop_token stop) const {
    auto report = [&](const QString& text, std::optional<double> progress) {
        if (status) status(text, progress);
    };
    const TranscriptError cancelled{TranscriptError::Code::cancelled, {}, {}, {}};

    if (!SpeechRecognizer::supportedLocale(locale)) return TranscriptError{TranscriptError::Code::unsupportedLanguage, {}, {}, {}};
    auto recognizer = m_options.recognizer(locale);
    if (!recognizer) {
        qCWarning(logEffects) << "transcript: no recogniser:" << recognizer.error().detail;
        return TranscriptError::fromSpeech(recognizer.error());
    }

    report(readingStatus, 0.0);
    auto info = MovieInfo::probe(moviePath);
    if (!info) return TranscriptError::fromMedia(info.error());
    const double duration = info->duration.seconds();

    SoundReader::Options readOptions;
    readOptions.choice = SoundTrackChoice::first;
    readOptions.format = PcmFormat{rate, 1, SampleFormat::float32};
    auto reader = SoundReader::open(moviePath, readOptions);
    if (!reader) {
        if (reader.error().code == MediaError::Code::noAudioTrack) return TranscriptError{TranscriptError::Code::noAudio, {}, {}, {}};
        return TranscriptError::fromMedia(reader.error());
    }

    // From here on the temporary file goes away with `sound`, whatever the outcome.
    TemporarySound sound;
    if (auto made = sound.create(m_options.temporaryFolder); !made) return TranscriptError::fromFile(made.error());
    for (;;) {
        if (stop.stop_requested()) return cancelled;
        auto buffer = reader->next();
        if (!buffer) return TranscriptError::fromMedia(buffer.error());
        if (!*buffer) break;
        if (auto written = sound.append((*buffer)->floats(), (*buffer)->frameCount); !written) return TranscriptError::fromFile(written.error());
    }
    if (auto closed = sound.close(); !closed) return TranscriptError::fromFile(closed.error());
    qCInfo(logEffects) << "transcript: listening to" << sound.sampleCount() / double(rate) << "s of sound";

    report(listeningStatus, 0.0);
    std::vector<CaptionWord> words;
    const auto onResult = [&](const SpeechResult& result) {
        auto phrase = Transcriber::words(result);
        words.insert(words.end(), std::make_move_iterator(phrase.begin()), std::make_move_iterator(phrase.end()));
        if (duration > 0) report(listeningStatus, std::min(result.end / duration, 1.0));
    };
    std::vector<float> block(blockSamples);
    for (;;) {
        if (stop.stop_requested()) return cancelled;
        auto got = sound.read(block.data(), blockSamples);
        if (!got) return TranscriptError::fromFile(got.error());
        if (*got == 0) break;
        if (auto fed = (*recognizer)->accept(std::span<const float>(block.data(), std::size_t(*got)), onResult); !fed)
            return TranscriptError::fromSpeech(fed.error());
    }
    if (auto done = (*recognizer)->finish(onResult); !done) return TranscriptError::fromSpeech(done.error());

    std::stable_sort(words.begin(), words.end(), [](const CaptionWord& a, const CaptionWord& b) { return a.start < b.start; });
    if (words.empty()) return TranscriptError{TranscriptError::Code::noSpeech, {}, {}, {}};
    qCInfo(logEffects) << "transcript:" << words.size() << "words";
    return words;
}

} // namespace tessary
