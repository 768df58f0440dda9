#include "effects/Transcriber.h"

#include "effects/AnalysisFixtures.h"
#include "platform/speech/PocketSphinxRecognizer.h"
#include "support/SpokenScript.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace tessary {
namespace {

using fixtures::MovieSpec;
using fixtures::writeMovie;

SpeechRun timed(const char* text, double start, double end) { return {text, SpeechRun::Range{start, end}}; }
SpeechRun untimed(const char* text) { return {text, std::nullopt}; }

struct Expected {
    const char* text;
    double start;
    double end;
};

struct WordsCase {
    const char* name;
    SpeechResult result;
    std::vector<Expected> words;
};

TEST(TranscriberTest, PhrasesSplitIntoTimedWords) {
    const std::vector<WordsCase> cases = {
        {"punctuation joins the word before, a space-led word keeps its own time",
         {0, 2, {timed("Hello", 0.5, 0.9), untimed(","), timed(" world", 1.0, 1.4)}},
         {{"Hello,", 0.5, 0.9}, {"world", 1.0, 1.4}}},
        {"a run's words share it by length", {1, 2, {timed("abc defgh", 1.0, 1.8)}}, {{"abc", 1.0, 1.3}, {"defgh", 1.3, 1.8}}},
        {"untimed words before the first timed run fill the gap from the phrase's start",
         {0.2, 2, {untimed("so um"), timed("yes", 1.0, 1.5)}},
         {{"so", 0.2, 0.6}, {"um", 0.6, 1.0}, {"yes", 1.0, 1.5}}},
        {"a timed run starting before the cursor leaves them no time",
         {0, 3, {timed("first", 1.0, 2.0), untimed("then"), timed("again", 1.5, 2.5)}},
         {{"first", 1.0, 2.0}, {"then", 2.0, 2.0}, {"again", 1.5, 2.5}}},
        {"untimed words at the end run to the phrase's end",
         {0, 3, {timed("one", 0, 1), untimed("two three")}},
         {{"one", 0, 1}, {"two", 1, 1.75}, {"three", 1.75, 3}}},
        {"punctuation with nothing before it waits as a word",
         {0, 1, {untimed("!"), timed("go", 0.5, 1)}},
         {{"!", 0, 0.5}, {"go", 0.5, 1}}},
        {"a run of zero length counts as untimed",
         {0, 2, {timed("a", 0.5, 0.5), timed("bc", 1, 2)}},
         {{"a", 0, 1}, {"bc", 1, 2}}},
        {"lengths count what a reader sees as one character",
         {0, 1, {timed("e\u0301t\u00e9", 0, 1)}},
         {{"e\u0301t\u00e9", 0, 1}}},
    };
    for (const auto& c : cases) {
        const auto words = Transcriber::words(c.result);
        ASSERT_EQ(words.size(), c.words.size()) << c.name;
        for (std::size_t i = 0; i < words.size(); ++i) {
            EXPECT_EQ(words[i].text, c.words[i].text) << c.name;
            EXPECT_NEAR(words[i].start, c.words[i].start, 1e-9) << c.name << ": " << words[i].text;
            EXPECT_NEAR(words[i].end, c.words[i].end, 1e-9) << c.name << ": " << words[i].text;
            EXPECT_FALSE(words[i].id.isNil());
            if (i > 0) {
                EXPECT_NE(words[i].id, words[i - 1].id);
            }
        }
    }
}

// The voice reading `text`, with half a second of silence before and after; empty when flite
// cannot speak.
std::vector<float> readAloud(const char* voice, const QString& text) {
    std::vector<float> speech(std::size_t(fixtures::spokenRate / 2), 0.0f);
    const std::vector<float> spoken = fixtures::fliteSpeech(QString::fromLatin1(voice), text);
    if (spoken.empty()) return spoken;
    speech.insert(speech.end(), spoken.begin(), spoken.end());
    speech.resize(speech.size() + fixtures::spokenRate / 2, 0.0f);
    return speech;
}

// Collects the statuses a transcription reports.
struct StatusLog {
    std::mutex lock;
    std::vector<std::pair<QString, std::optional<double>>> entries;
    Transcriber::StatusHandler handler() {
        return [this](const QString& text, std::optional<double> progress) {
            std::lock_guard guard(lock);
            entries.emplace_back(text, progress);
        };
    }
};

// The speech engine with these search settings (none: as it comes).
Result<std::unique_ptr<SpeechRecognizer>, SpeechError> sphinxEngine(const std::vector<PocketSphinxRecognizer::Setting>& search) {
    PocketSphinxRecognizer::Options o;
    o.search = search;
    auto r = PocketSphinxRecognizer::create(o);
    if (!r) return Result<std::unique_ptr<SpeechRecognizer>, SpeechError>(r.error());
    return Result<std::unique_ptr<SpeechRecognizer>, SpeechError>(std::unique_ptr<SpeechRecognizer>(std::move(*r)));
}

// PocketSphinx hears the same words in the same samples fed the same way under the same search.
// Cases that compare a transcript with what the engine as it comes hears in the same recording
// run that search on those samples twice wherever the transcript's own pass is that search on
// the uncleaned sound (speech over other voices, a recording heard again): this engine remembers
// for the process what each search heard in each stream of samples and gives it again when the
// same search is fed the same samples in the same blocks, and any other stream it hears afresh.
// Its words come once the stream has ended.
class RememberingRecognizer final : public SpeechRecognizer {
public:
    RememberingRecognizer(const std::vector<PocketSphinxRecognizer::Setting>& search, std::unique_ptr<SpeechRecognizer> engine)
        : m_engine(std::move(engine)) {
        for (const auto& [name, value] : search) m_key.addData(QByteArray::fromStdString(name + '\0' + value + '\0'));
    }
    Status<SpeechError> accept(std::span<const float> samples, const ResultHandler&) override {
        const auto count = qint64(samples.size());
        m_key.addData(QByteArrayView(reinterpret_cast<const char*>(&count), sizeof count));
        m_key.addData(QByteArrayView(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size_bytes())));
        m_blocks.emplace_back(samples.begin(), samples.end());
        return {};
    }
    Status<SpeechError> finish(const ResultHandler& handler) override {
        static std::mutex lock;
        static std::map<QByteArray, std::vector<SpeechResult>> heard;
        const QByteArray key = m_key.result();
        {
            std::lock_guard guard(lock);
            if (const auto known = heard.find(key); known != heard.end()) {
                for (const SpeechResult& result : known->second) handler(result);
                return {};
            }
        }
        std::vector<SpeechResult> results;
        const ResultHandler keep = [&](const SpeechResult& result) {
            results.push_back(result);
            handler(result);
        };
        for (const std::vector<float>& block : m_blocks)
            if (auto fed = m_engine->accept(block, keep); !fed) return fed;
        if (auto done = m_engine->finish(keep); !done) return done;
        std::lock_guard guard(lock);
        heard.emplace(key, std::move(results));
        return {};
    }

private:
    std::unique_ptr<SpeechRecognizer> m_engine;
    QCryptographicHash m_key{QCryptographicHash::Sha1};
    std::vector<std::vector<float>> m_blocks;
};

// The engine with these search settings (none: as it comes), remembering what it heard.
Result<std::unique_ptr<SpeechRecognizer>, SpeechError> rememberingEngine(
    const std::vector<PocketSphinxRecognizer::Setting>& search) {
    auto engine = sphinxEngine(search);
    if (!engine) return engine.error();
    return std::unique_ptr<SpeechRecognizer>(new RememberingRecognizer(search, std::move(*engine)));
}

// The transcript's own engine for the sound, remembering what it heard under the search it runs
// for that sound.
Result<std::unique_ptr<SpeechRecognizer>, SpeechError> rememberingOwnEngine(std::string_view locale,
                                                                            SpeechRecognizer::Sound sound) {
    auto engine = SpeechRecognizer::create(locale, sound);
    if (!engine) return engine.error();
    return std::unique_ptr<SpeechRecognizer>(
        new RememberingRecognizer(PocketSphinxRecognizer::searchSettings(sound), std::move(*engine)));
}

// The texts of the words, in order.
QStringList wordTexts(const std::vector<CaptionWord>& words) {
    QStringList t;
    for (const CaptionWord& w : words) t << QString::fromStdString(w.text);
    return t;
}

class TranscriberFilesTest : public ::testing::Test {
protected:
    Transcriber transcriber(Transcriber::RecognizerFactory factory = SpeechRecognizer::create) {
        return Transcriber({std::move(factory), m_temp.path()});
    }
    // What the transcriber left in its temporary folder.
    QStringList leftOver() const { return QDir(m_temp.path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }
    // `sound` (48 kHz mono) written as the sound-only movie "`name`.m4a".
    QString writeSpokenMovie(const char* name, const std::vector<float>& sound) {
        MovieSpec spec;
        spec.video = false;
        spec.sound = sound;
        spec.seconds = double(spec.sound.size()) / fixtures::spokenRate;
        const QString movie = m_movies.filePath(QString::fromLatin1(name) + QStringLiteral(".m4a"));
        writeMovie(movie, spec);
        return movie;
    }
    // What the engine as it comes hears in the recording as it is: its own search, uncleaned.
    Result<std::vector<CaptionWord>, TranscriptError> heardAsTheEngineComes(const QString& movie) const {
        Transcriber::Options plain;
        plain.recognizer = [](std::string_view, SpeechRecognizer::Sound) { return rememberingEngine({}); };
        plain.temporaryFolder = m_temp.path();
        plain.denoise = false;
        return Transcriber(plain).transcribe(movie, "en-US", {});
    }

    QTemporaryDir m_movies;
    QTemporaryDir m_temp;
};

TEST_F(TranscriberFilesTest, SpeechGivesMostOfTheScriptsWordsInOrderWithinTheSpeech) {
    const QString script = QStringLiteral(
        "The quick brown fox jumps over the lazy dog. Please send the report to the team before Friday.");
    MovieSpec spec;
    spec.sound = fixtures::speak(script, 1.0);
    spec.sound.resize(spec.sound.size() + 48000, 0.0f);  // and a second of silence after
    ASSERT_FALSE(spec.sound.empty());
    spec.seconds = double(spec.sound.size()) / 48000;
    spec.width = 160;
    spec.height = 120;
    const QString movie = m_movies.filePath(QStringLiteral("talk.mp4"));
    writeMovie(movie, spec);

    StatusLog statuses;
    auto words = transcriber().transcribe(movie, "en-US", statuses.handler());
    ASSERT_TRUE(words) << words.error().message().toStdString() << " " << words.error().detail().toStdString();

    const double speechEnd = spec.seconds - 1.0;
    QStringList heard;
    for (std::size_t i = 0; i < words->size(); ++i) {
        const CaptionWord& w = (*words)[i];
        heard << QString::fromStdString(w.text).toLower();
        EXPECT_GE(w.start, 1.0 - 0.3) << w.text;
        EXPECT_LE(w.end, speechEnd + 0.3) << w.text;
        EXPECT_LE(w.start, w.end) << w.text;
        if (i > 0) {
            EXPECT_LE((*words)[i - 1].start, w.start);
        }
    }
    QStringList expected = script.toLower().split(QRegularExpression(QStringLiteral("\\W+")), Qt::SkipEmptyParts);
    int found = 0;
    for (const QString& word : expected) found += heard.contains(word) ? 1 : 0;
    EXPECT_GE(found, int(expected.size()) * 7 / 10) << "heard: " << heard.join(u' ').toStdString();

    ASSERT_GE(statuses.entries.size(), 3u);
    EXPECT_EQ(statuses.entries.front().first, QStringLiteral("Reading the audio…"));
    EXPECT_EQ(statuses.entries.front().second, 0.0);
    EXPECT_EQ(statuses.entries[1].first, QStringLiteral("Listening…"));
    double last = 0;
    for (std::size_t i = 1; i < statuses.entries.size(); ++i) {
        EXPECT_EQ(statuses.entries[i].first, QStringLiteral("Listening…"));
        ASSERT_TRUE(statuses.entries[i].second.has_value());
        EXPECT_GE(*statuses.entries[i].second, last);
        last = *statuses.entries[i].second;
    }
    EXPECT_LE(last, 1.0);
    EXPECT_GT(last, 0.5);
    EXPECT_TRUE(leftOver().isEmpty()) << leftOver().join(u' ').toStdString();
}

// The same speech clear and in a steady noise at 20 dB SNR: each heard within the word error
// rate measured for it (22 % and 62 %, with a margin for other builds of the engine) by a
// recogniser made for its kind of sound, and the noisy sound, which is cleaned before the
// recogniser hears it, gives the words it gets right at the times the clear speech gives them:
// cleaning does not move them off the recording's clock.
TEST_F(TranscriberFilesTest, SpeechKeepsItsAccuracyFloorsAndNoisySpeechItsWordTimes) {
    const QString script = QStringLiteral(
        "Please remember to lock the door and water the plants while we are away. "
        "The team agreed to hire two new engineers and to move the launch to the end of September.");
    std::vector<float> speech(std::size_t(fixtures::spokenRate * 3 / 2), 0.0f);  // 1.5 s before the speech
    const std::vector<float> spoken = fixtures::fliteSpeech(QStringLiteral("slt"), script);
    ASSERT_FALSE(spoken.empty()) << "flite could not speak (is the flite package installed?)";
    speech.insert(speech.end(), spoken.begin(), spoken.end());
    speech.resize(speech.size() + fixtures::spokenRate, 0.0f);
    struct Take {
        const char* name;
        std::vector<float> sound;
        double floor;
        SpeechRecognizer::Sound kind;
        std::vector<CaptionWord> words;
    };
    std::vector<Take> takes = {{"clear", speech, 0.3, SpeechRecognizer::Sound::clear, {}},
                               {"noisy", fixtures::withNoise(speech, 20, 11), 0.72, SpeechRecognizer::Sound::noisy, {}}};
    for (Take& take : takes) {
        MovieSpec spec;
        spec.video = false;
        spec.sound = take.sound;
        spec.seconds = double(spec.sound.size()) / fixtures::spokenRate;
        const QString movie = m_movies.filePath(QString::fromLatin1(take.name) + QStringLiteral(".m4a"));
        writeMovie(movie, spec);
        std::vector<SpeechRecognizer::Sound> made;
        const Transcriber::RecognizerFactory recording = [&made](std::string_view locale, SpeechRecognizer::Sound sound) {
            made.push_back(sound);
            return SpeechRecognizer::create(locale, sound);
        };
        auto words = transcriber(recording).transcribe(movie, "en-US", {});
        ASSERT_TRUE(words) << take.name << ": " << words.error().message().toStdString();
        EXPECT_EQ(made, std::vector<SpeechRecognizer::Sound>{take.kind}) << take.name;
        QStringList heard;
        for (const CaptionWord& w : *words) heard << QString::fromStdString(w.text);
        const double rate = fixtures::wordErrors(script, heard).rate();
        RecordProperty(std::string(take.name) + "_word_error_rate", std::to_string(rate));
        EXPECT_LE(rate, take.floor) << take.name << " word error rate " << rate
                                    << ", heard: " << heard.join(u' ').toStdString();
        take.words = std::move(*words);
    }
    // The words heard in both, paired by the longest common run of texts in order (a run of
    // wrong words in noise must not pair a later "the" with an earlier one).
    const std::vector<CaptionWord>& clear = takes[0].words;
    const std::vector<CaptionWord>& noisy = takes[1].words;
    std::vector<std::vector<int>> common(clear.size() + 1, std::vector<int>(noisy.size() + 1, 0));
    for (std::size_t i = clear.size(); i-- > 0;)
        for (std::size_t j = noisy.size(); j-- > 0;)
            common[i][j] = clear[i].text == noisy[j].text ? common[i + 1][j + 1] + 1
                                                          : std::max(common[i + 1][j], common[i][j + 1]);
    std::vector<double> moves;
    for (std::size_t i = 0, j = 0; i < clear.size() && j < noisy.size();) {
        if (clear[i].text == noisy[j].text) {
            moves.push_back(std::abs(clear[i++].start - noisy[j++].start));
        } else if (common[i + 1][j] >= common[i][j + 1]) {
            ++i;
        } else {
            ++j;
        }
    }
    ASSERT_GE(moves.size(), 5u) << "too few words heard in both to compare their times";
    std::sort(moves.begin(), moves.end());
    RecordProperty("median_move_s", std::to_string(moves[moves.size() / 2]));
    EXPECT_LE(moves[moves.size() / 2], 0.03) << "median move of a word's start, s";
    EXPECT_TRUE(leftOver().isEmpty());
}

// Each voice is heard as clear speech on its own, as noisy speech in a steady hiss and in pink
// noise at 20 dB SNR and as very noisy speech in hiss at 10 dB, as speech in a coloured noise in
// brown noise and as speech over other voices under two or four others talking, whatever its
// loudness and the quiet ends of its words: a 16 kHz voice that reads softly and a breathy one
// are where a threshold on the quietest tenth of the sound went wrong. Only hiss and pink noise
// are cleaned before the recogniser hears them; cleaning set for them takes voice away in the
// other noises. The more voices talk, the steadier their babble, and four at 10 dB are where it
// was taken for hiss, and then for rumble. The recogniser is refused, so that only the measuring
// runs.
TEST_F(TranscriberFilesTest, EachVoiceIsHeardForTheNoiseItIsIn) {
    const QString script = QStringLiteral(
        "My sister moved to a quiet village by the sea last spring. She walks her dog along the beach every morning.");
    const QString otherScript = QStringLiteral(
        "The meeting on Thursday went better than expected. To make a simple tomato soup, fry one onion in olive oil.");
    enum class Under { nothing, hiss, pink, brown, voices, fourVoices };
    using Sound = SpeechRecognizer::Sound;
    struct Case {
        const char* name;
        Under under;
        double snrDb;
        std::vector<Sound> kinds;  // how it may be taken
    };
    // Babble steady enough to be taken for a coloured noise is heard as that, and babble whose
    // talkers pause with the speech may be heard as clear speech: none of them is cleaned.
    const std::vector<Sound> uncleaned = {Sound::babble, Sound::colouredNoise, Sound::clear};
    const Case cases[] = {{"clear", Under::nothing, 0, {Sound::clear}},
                          {"in hiss at 20 dB", Under::hiss, 20, {Sound::noisy}},
                          {"in hiss at 10 dB", Under::hiss, 10, {Sound::veryNoisy}},
                          {"in pink noise at 20 dB", Under::pink, 20, {Sound::noisy}},
                          {"in brown noise at 15 dB", Under::brown, 15, {Sound::colouredNoise}},
                          {"over two voices at 15 dB", Under::voices, 15, {Sound::babble}},
                          {"over two voices at 10 dB", Under::voices, 10, uncleaned},
                          {"over four voices at 10 dB", Under::fourVoices, 10, {Sound::babble}}};
    // Two others read the other script, one starting half way through it; two more join them,
    // starting a quarter and three quarters through.
    std::vector<float> others = readAloud("kal", otherScript);
    const std::vector<float> second = readAloud("awb_time", otherScript), third = readAloud("slt", otherScript),
                             fourth = readAloud("rms", otherScript);
    ASSERT_FALSE(others.empty() || second.empty() || third.empty() || fourth.empty())
        << "flite could not speak (is the flite package installed?)";
    const auto add = [](std::vector<float>& sum, const std::vector<float>& talk, std::size_t from) {
        for (std::size_t i = 0; i < talk.size(); ++i) sum[(i + from) % sum.size()] += talk[i];
    };
    others.resize(std::max(others.size(), second.size()), 0.0f);
    add(others, second, second.size() / 2);
    std::vector<float> fourOthers = others;
    add(fourOthers, third, third.size() / 4);
    add(fourOthers, fourth, fourth.size() * 3 / 4);
    for (const char* voice : {"slt", "awb", "kal16", "rms"}) {
        const std::vector<float> speech = readAloud(voice, script);
        ASSERT_FALSE(speech.empty()) << voice << ": flite could not speak (is the flite package installed?)";
        for (const Case& c : cases) {
            const std::string name = std::string(voice) + " " + c.name;
            MovieSpec spec;
            spec.video = false;
            switch (c.under) {
            case Under::nothing: spec.sound = speech; break;
            case Under::hiss: spec.sound = fixtures::withNoise(speech, c.snrDb, 5); break;
            case Under::pink: spec.sound = fixtures::withNoise(speech, c.snrDb, 5, fixtures::Noise::pink); break;
            case Under::brown: spec.sound = fixtures::withNoise(speech, c.snrDb, 5, fixtures::Noise::brown); break;
            case Under::voices: spec.sound = fixtures::withSound(speech, others, c.snrDb); break;
            case Under::fourVoices: spec.sound = fixtures::withSound(speech, fourOthers, c.snrDb); break;
            }
            spec.seconds = double(spec.sound.size()) / fixtures::spokenRate;
            const QString movie = m_movies.filePath(QString::fromStdString(name) + QStringLiteral(".m4a"));
            writeMovie(movie, spec);
            std::vector<SpeechRecognizer::Sound> made;
            const Transcriber::RecognizerFactory refused =
                [&made](std::string_view,
                        SpeechRecognizer::Sound sound) -> Result<std::unique_ptr<SpeechRecognizer>, SpeechError> {
                made.push_back(sound);
                return SpeechError{SpeechError::Code::engineFailed, QStringLiteral("refused")};
            };
            auto words = transcriber(refused).transcribe(movie, "en-US", {});
            EXPECT_FALSE(words) << name;
            ASSERT_EQ(made.size(), 1u) << name;
            EXPECT_NE(std::find(c.kinds.begin(), c.kinds.end(), made[0]), c.kinds.end())
                << name << ": taken as " << int(made[0]);
        }
    }
}

// Speech over two and over four other voices talking, each voice: the transcript has no more
// word errors than the engine as it comes gives on the same recording, uncleaned. Over other
// voices a search set up to run faster lost words against it on one voice or another.
TEST_F(TranscriberFilesTest, SpeechOverOtherVoicesHasNoMoreWordErrorsThanTheEngineAsItComes) {
    const QString script = QStringLiteral(
        "Good morning and welcome to the workshop. Today we will build a small weather station from parts you can find "
        "at any hardware store.");
    const QString otherScript = QStringLiteral(
        "Have you ever wondered why the sky turns red in the evening? When the sun is low, its light travels through "
        "much more air.");
    std::vector<float> two = readAloud("kal", otherScript);
    const std::vector<float> second = readAloud("awb_time", otherScript), third = readAloud("slt", otherScript),
                             fourth = readAloud("rms", otherScript);
    ASSERT_FALSE(two.empty() || second.empty() || third.empty() || fourth.empty())
        << "flite could not speak (is the flite package installed?)";
    const auto add = [](std::vector<float>& sum, const std::vector<float>& talk, std::size_t from) {
        for (std::size_t i = 0; i < talk.size(); ++i) sum[(i + from) % sum.size()] += talk[i];
    };
    two.resize(std::max(two.size(), second.size()), 0.0f);
    add(two, second, second.size() / 2);
    std::vector<float> four = two;
    add(four, third, third.size() / 4);
    add(four, fourth, fourth.size() * 3 / 4);
    const std::pair<const char*, const std::vector<float>*> babbles[] = {{"over two voices at 10 dB", &two},
                                                                         {"over four voices at 10 dB", &four}};
    Transcriber::Options plain;
    plain.recognizer = [](std::string_view, SpeechRecognizer::Sound) { return rememberingEngine({}); };
    plain.temporaryFolder = m_temp.path();
    plain.denoise = false;
    const auto errors = [&script](const Result<std::vector<CaptionWord>, TranscriptError>& words) {
        QStringList heard;
        if (words)
            for (const CaptionWord& w : *words) heard << QString::fromStdString(w.text);
        return fixtures::wordErrors(script, heard).errors;
    };
    for (const char* voice : {"slt", "awb", "kal16", "rms"}) {
        const std::vector<float> speech = readAloud(voice, script);
        ASSERT_FALSE(speech.empty()) << voice << ": flite could not speak (is the flite package installed?)";
        for (const auto& [under, others] : babbles) {
            const std::string name = std::string(voice) + " " + under;
            MovieSpec spec;
            spec.video = false;
            spec.sound = fixtures::withSound(speech, *others, 10);
            spec.seconds = double(spec.sound.size()) / fixtures::spokenRate;
            const QString movie = m_movies.filePath(QString::fromStdString(name) + QStringLiteral(".m4a"));
            writeMovie(movie, spec);
            const int theirs = errors(Transcriber(plain).transcribe(movie, "en-US", {}));
            const int ours = errors(transcriber(rememberingOwnEngine).transcribe(movie, "en-US", {}));
            RecordProperty(name + " word errors", std::to_string(ours) + " against " + std::to_string(theirs));
            EXPECT_LE(ours, theirs) << name;
        }
    }
    EXPECT_TRUE(leftOver().isEmpty());
}

// The search set up for the measured sound, and the cleaning of hiss, may lose every word of a
// recording in which the engine left as it comes hears some. Then the recording is heard again
// with the engine's own search, uncleaned, and gives exactly the words that gives, never "No
// speech": in clear speech, in hiss (cleaned first) and over other voices. The first pass is an
// engine that finds no word worth its cost (a word insertion penalty no sound can pay).
TEST_F(TranscriberFilesTest, SpeechNothingWasHeardInIsHeardAgainAsTheEngineHearsIt) {
    using Sound = SpeechRecognizer::Sound;
    const QString script = QStringLiteral("Please remember to lock the door and water the plants while we are away.");
    const QString otherScript = QStringLiteral("The meeting on Thursday went better than expected.");
    std::vector<float> speech(std::size_t(fixtures::spokenRate / 2), 0.0f);
    const std::vector<float> spoken = fixtures::fliteSpeech(QStringLiteral("slt"), script);
    std::vector<float> others = fixtures::fliteSpeech(QStringLiteral("kal"), otherScript);
    const std::vector<float> second = fixtures::fliteSpeech(QStringLiteral("awb_time"), otherScript);
    ASSERT_FALSE(spoken.empty() || others.empty() || second.empty())
        << "flite could not speak (is the flite package installed?)";
    speech.insert(speech.end(), spoken.begin(), spoken.end());
    speech.resize(speech.size() + fixtures::spokenRate / 2, 0.0f);
    others.resize(std::max(others.size(), second.size()), 0.0f);
    for (std::size_t i = 0; i < second.size(); ++i) others[(i + second.size() / 2) % others.size()] += second[i];
    struct Case {
        const char* name;
        std::vector<float> sound;
        std::optional<Sound> kind;  // how it is taken, where that is plain
    };
    const Case cases[] = {{"clear", speech, Sound::clear},
                          {"in hiss at 10 dB", fixtures::withNoise(speech, 10, 3), Sound::veryNoisy},
                          {"over two voices at 10 dB", fixtures::withSound(speech, others, 10), std::nullopt}};
    for (const Case& c : cases) {
        const QString movie = writeSpokenMovie(c.name, c.sound);
        auto expected = heardAsTheEngineComes(movie);
        ASSERT_TRUE(expected) << c.name << ": the engine as it comes heard nothing";

        std::vector<Sound> made;
        const Transcriber::RecognizerFactory deafFirst = [&](std::string_view locale, Sound sound) {
            made.push_back(sound);
            if (sound == Sound::unknown) return rememberingOwnEngine(locale, sound);
            return sphinxEngine({{"-wip", "1e-300"}});
        };
        auto words = transcriber(deafFirst).transcribe(movie, "en-US", {});
        ASSERT_TRUE(words) << c.name << ": " << words.error().message().toStdString();
        ASSERT_EQ(made.size(), 2u) << c.name;
        if (c.kind) {
            EXPECT_EQ(made[0], *c.kind) << c.name;
        }
        EXPECT_NE(made[0], Sound::unknown) << c.name;
        EXPECT_EQ(made[1], Sound::unknown) << c.name;
        EXPECT_EQ(wordTexts(*words), wordTexts(*expected)) << c.name;
        EXPECT_TRUE(leftOver().isEmpty()) << c.name;
    }
}

// A pass that hears far fewer words than the voiced time of the recording holds has lost most
// of the speech, as cleaning once lost the first 17 s of a voice in hiss: the recording is heard
// again as the engine comes, uncleaned, and the pass with more words is kept. Not only when the
// first pass heard nothing: here it is an engine that finds only a few words worth their cost,
// in hiss at 10 dB (cleaned first). The rms reading and its noise were never tuned on.
TEST_F(TranscriberFilesTest, APassThatHearsFarFewerWordsThanTheVoicedTimeHoldsIsHeardAgain) {
    using Sound = SpeechRecognizer::Sound;
    const QString script = QStringLiteral(
        "The library opens at nine on weekdays and at ten on Saturday. Children can borrow up to six books at a time, "
        "and the reading room upstairs stays quiet all afternoon.");
    struct Case {
        const char* name;
        const char* voice;
        unsigned noiseSeed;   // of the hiss at 10 dB
        const char* penalty;  // the first pass's word insertion penalty: a few words pay it
    };
    const Case cases[] = {{"slt in hiss", "slt", 21u, "1e-30"}, {"rms in hiss", "rms", 47u, "1e-36"}};
    for (const Case& c : cases) {
        const std::vector<float> speech = readAloud(c.voice, script);
        ASSERT_FALSE(speech.empty()) << "flite could not speak (is the flite package installed?)";
        const QString movie = writeSpokenMovie(c.name, fixtures::withNoise(speech, 10, c.noiseSeed));
        auto expected = heardAsTheEngineComes(movie);
        ASSERT_TRUE(expected) << c.name << ": the engine as it comes heard nothing";

        // The first pass hears a few words (3 of the 20 the engine hears in slt's reading, 2 of
        // rms's 19).
        std::vector<Sound> made;
        const Transcriber::RecognizerFactory thinFirst = [&](std::string_view locale, Sound sound) {
            made.push_back(sound);
            if (made.size() > 1) return rememberingOwnEngine(locale, sound);
            return sphinxEngine({{"-wip", c.penalty}});
        };
        auto words = transcriber(thinFirst).transcribe(movie, "en-US", {});
        ASSERT_TRUE(words) << c.name << ": " << words.error().message().toStdString();
        ASSERT_EQ(made.size(), 2u) << c.name << ": heard once";
        EXPECT_NE(made[0], Sound::unknown) << c.name;
        EXPECT_EQ(made[1], Sound::unknown) << c.name;
        EXPECT_EQ(wordTexts(*words), wordTexts(*expected)) << c.name;
        EXPECT_TRUE(leftOver().isEmpty()) << c.name;
    }
}

TEST_F(TranscriberFilesTest, FailuresGiveTheirTextsAndLeaveNoTemporaryFile) {
    MovieSpec silent;
    silent.sound = std::vector<float>(2 * 48000, 0.0f);
    silent.seconds = 2;
    const QString silentMovie = m_movies.filePath(QStringLiteral("silent.mp4"));
    writeMovie(silentMovie, silent);
    MovieSpec mute;
    mute.seconds = 1;
    const QString muteMovie = m_movies.filePath(QStringLiteral("mute.mp4"));
    writeMovie(muteMovie, mute);
    const Transcriber::RecognizerFactory noModel =
        [](std::string_view, SpeechRecognizer::Sound) -> Result<std::unique_ptr<SpeechRecognizer>, SpeechError> {
        auto r = PocketSphinxRecognizer::create({QStringLiteral("/nonexistent/pocketsphinx-model")});
        if (!r) return r.error();
        return std::unique_ptr<SpeechRecognizer>(std::move(*r));
    };

    struct Case {
        const char* name;
        QString movie;
        const char* locale;
        Transcriber::RecognizerFactory factory;
        TranscriptError::Code code;
        QString message;
    };
    const std::vector<Case> cases = {
        {"silence", silentMovie, "en-US", SpeechRecognizer::create, TranscriptError::Code::noSpeech,
         QStringLiteral("No speech was found in this recording.")},
        {"a movie without sound", muteMovie, "en_GB.UTF-8", SpeechRecognizer::create, TranscriptError::Code::noAudio,
         QStringLiteral("This recording has no sound to transcribe.")},
        {"no speech model", silentMovie, "en", noModel, TranscriptError::Code::needsSpeechModel,
         QStringLiteral("Transcripts need the speech model, which is not installed.")},
        {"another language", silentMovie, "fr-FR", SpeechRecognizer::create, TranscriptError::Code::unsupportedLanguage,
         QStringLiteral("This language isn't available for transcripts on this computer.")},
        {"a missing movie", m_movies.filePath(QStringLiteral("gone.mp4")), "en-US", SpeechRecognizer::create,
         TranscriptError::Code::media, QStringLiteral("The file could not be opened.")},
    };
    for (const auto& c : cases) {
        auto words = transcriber(c.factory).transcribe(c.movie, c.locale, {});
        ASSERT_FALSE(words) << c.name;
        EXPECT_EQ(words.error().code, c.code) << c.name;
        EXPECT_EQ(words.error().message(), c.message) << c.name;
        EXPECT_TRUE(leftOver().isEmpty()) << c.name << ": " << leftOver().join(u' ').toStdString();
    }
}

TEST_F(TranscriberFilesTest, CancellingEndsWithoutWordsOrFile) {
    MovieSpec spec;
    spec.sound = std::vector<float>(3 * 48000, 0.0f);
    spec.seconds = 3;
    const QString movie = m_movies.filePath(QStringLiteral("long.mp4"));
    writeMovie(movie, spec);
    std::stop_source stop;
    auto words = transcriber().transcribe(
        movie, "en-US",
        [&](const QString& text, std::optional<double>) {
            if (text == QStringLiteral("Listening…")) stop.request_stop();
        },
        stop.get_token());
    ASSERT_FALSE(words);
    EXPECT_EQ(words.error().code, TranscriptError::Code::cancelled);
    EXPECT_TRUE(leftOver().isEmpty());
}

}  // namespace
}  // namespace tessary
