// Whether any single recording in hiss comes out far worse from the transcriber than from the
// engine as it comes: speech this program makes itself, flite voices reading three of eight
// paragraphs in turn (about 35 s), in hiss (white and pink noise at equal power) at 10 dB SNR,
// each with a noise seed of its own, written as a recording's AAC sound track. The cases are
// split: a tuning set (voices slt, awb, kal16) and a held-out set that is only measured: kal,
// a voice the transcriber's limits never heard, and rms reading other paragraphs in other noise
// than bench_transcript_accuracy's, on whose readings the limits were chosen.
//
// Prints, for each recording, the words heard by the engine as it comes (uncleaned, its own
// search), by the transcriber's first pass alone (cleaned, searched for the sound; what it kept
// before a thin pass was heard again) and by the transcriber as it is, each with its word error
// rate, and whether it listened twice; then, per set, the smallest share of the engine's words
// the transcriber kept (first pass alone, and as it is) and the mean word error rates. Run
// pinned to one core: `taskset -c 0 bench_transcript_fallback`.
//   --held-out  only the held-out set; --tuning  only the other.

#include "effects/Transcriber.h"
#include "platform/speech/PocketSphinxRecognizer.h"
#include "support/ScratchFolder.h"
#include "support/SpokenScript.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessary;

namespace {

const QStringList paragraphs = {
    QStringLiteral("The library opens at nine on weekdays and at ten on Saturday. Children can borrow up to six books at a "
                   "time, and the reading room upstairs stays quiet all afternoon."),
    QStringLiteral("We drove north along the coast for three hours, stopping twice for coffee. By the time we reached the "
                   "lighthouse the wind had picked up and the waves were crashing over the rocks."),
    QStringLiteral("To change a flat tyre, loosen the nuts a little before you lift the car. Then raise it with the jack, "
                   "take the wheel off and put the spare one on in its place."),
    QStringLiteral("Our garden has two apple trees, a row of beans and far too many weeds. Every summer we promise to keep "
                   "it tidy, and every autumn we give up and buy our vegetables at the market."),
    QStringLiteral("The orchestra played for nearly two hours without a break. Afterwards the conductor thanked the "
                   "audience and told them that the next concert would be held in the old church."),
    QStringLiteral("Please send me the report by Friday morning, together with the numbers from last month. If anything "
                   "is missing, call me and we will sort it out over the phone."),
    QStringLiteral("Bread needs only flour, water, salt and yeast. Mix them, knead the dough for ten minutes, let it rise "
                   "for an hour and bake it in a hot oven until the crust is brown."),
    QStringLiteral("The old bridge over the river was closed last winter after a storm damaged its stones. A new one is "
                   "being built a little further down, and it should open in the spring."),
};

struct Case {
    const char* voice;
    unsigned seed;
    int firstParagraph;
    bool heldOut;
};

const Case cases[] = {
    {"slt", 11, 0, false},   {"slt", 12, 3, false}, {"awb", 13, 1, false}, {"awb", 14, 5, false}, {"kal16", 15, 2, false},
    {"kal16", 16, 6, false}, {"rms", 41, 4, true},  {"rms", 42, 7, true},  {"kal", 43, 0, true},  {"kal", 44, 3, true},
};

QString scriptOf(const Case& c) {
    QStringList read;
    for (int i = 0; i < 3; ++i) read << paragraphs[(c.firstParagraph + i) % paragraphs.size()];
    return read.join(u' ');
}

std::vector<float> reading(const Case& c) {
    std::vector<float> sound(fixtures::spokenRate / 2, 0.0f);
    for (int i = 0; i < 3; ++i) {
        const std::vector<float> spoken = fixtures::fliteSpeech(QString::fromLatin1(c.voice),
                                                                paragraphs[(c.firstParagraph + i) % paragraphs.size()]);
        if (spoken.empty()) return {};
        sound.insert(sound.end(), spoken.begin(), spoken.end());
        sound.resize(sound.size() + std::size_t(fixtures::spokenRate * 8 / 10), 0.0f);
    }
    return sound;
}

Result<std::unique_ptr<SpeechRecognizer>, SpeechError> engine(SpeechRecognizer::Sound sound,
                                                              std::vector<PocketSphinxRecognizer::Setting> search) {
    PocketSphinxRecognizer::Options o;
    o.sound = sound;
    o.search = std::move(search);
    auto r = PocketSphinxRecognizer::create(o);
    if (!r) return r.error();
    return std::unique_ptr<SpeechRecognizer>(std::move(*r));
}

struct Heard {
    int words = 0;
    double errorRate = 1;
};

Heard heard(const Result<std::vector<CaptionWord>, TranscriptError>& words, const QString& script) {
    QStringList texts;
    if (words)
        for (const CaptionWord& w : *words) texts << QString::fromStdString(w.text);
    return Heard{int(texts.size()), fixtures::wordErrors(script, texts).rate()};
}

struct Totals {
    double worstFirst = 1e9, worstKept = 1e9;
    double engineErrors = 0, firstErrors = 0, keptErrors = 0;
    int count = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));
    const QStringList args = app.arguments().mid(1);
    const bool onlyHeldOut = args.contains(QStringLiteral("--held-out")),
               onlyTuning = args.contains(QStringLiteral("--tuning"));
    using Sound = SpeechRecognizer::Sound;

    std::printf("%-6s %4s %-8s %16s %16s %16s %s\n", "voice", "seed", "set", "engine words/WER", "first pass", "transcriber",
                "passes");
    Totals totals[2];
    for (const Case& c : cases) {
        if ((onlyHeldOut && !c.heldOut) || (onlyTuning && c.heldOut)) continue;
        const std::vector<float> clean = reading(c);
        if (clean.empty()) {
            std::fprintf(stderr, "flite could not speak with the voice %s\n", c.voice);
            return 1;
        }
        const QString path = bench::scratchPath(QStringLiteral("%1-%2.m4a").arg(QLatin1String(c.voice)).arg(c.seed));
        if (!fixtures::writeSpokenTrack(path, fixtures::withNoise(clean, 10, c.seed))) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
        const QString script = scriptOf(c);

        Transcriber::Options plain;
        plain.recognizer = [](std::string_view, Sound) { return engine(Sound::unknown, {}); };
        plain.denoise = false;
        const Heard own = heard(Transcriber(plain).transcribe(path, "en-US", {}), script);

        // The first pass alone: a second pass, when there is one, hears nothing (no word is
        // worth its cost), so the first pass's words are kept.
        int passes = 0;
        Transcriber::Options firstOnly;
        firstOnly.recognizer = [&passes](std::string_view locale, Sound sound) {
            if (passes++ == 0) return SpeechRecognizer::create(locale, sound);
            return engine(Sound::unknown, {{"-wip", "1e-300"}});
        };
        const Heard first = heard(Transcriber(firstOnly).transcribe(path, "en-US", {}), script);

        passes = 0;
        Transcriber::Options shipped;
        shipped.recognizer = [&passes](std::string_view locale, Sound sound) {
            ++passes;
            return SpeechRecognizer::create(locale, sound);
        };
        const Heard kept = heard(Transcriber(shipped).transcribe(path, "en-US", {}), script);

        std::printf("%-6s %4u %-8s %7d %6.1f%% %7d %6.1f%% %7d %6.1f%% %d\n", c.voice, c.seed,
                    c.heldOut ? "held-out" : "tuning", own.words, 100 * own.errorRate, first.words, 100 * first.errorRate,
                    kept.words, 100 * kept.errorRate, passes);
        std::fflush(stdout);
        Totals& t = totals[c.heldOut ? 1 : 0];
        const double ownWords = std::max(1, own.words);
        t.worstFirst = std::min(t.worstFirst, first.words / ownWords);
        t.worstKept = std::min(t.worstKept, kept.words / ownWords);
        t.engineErrors += own.errorRate;
        t.firstErrors += first.errorRate;
        t.keptErrors += kept.errorRate;
        ++t.count;
    }
    for (int s = 0; s < 2; ++s) {
        const Totals& t = totals[s];
        if (!t.count) continue;
        std::printf("%-8s %d recordings: fewest words against the engine's own: first pass %.2f, transcriber %.2f; "
                    "mean WER engine %.1f%%, first pass %.1f%%, transcriber %.1f%%\n",
                    s ? "held-out" : "tuning", t.count, t.worstFirst, t.worstKept, 100 * t.engineErrors / t.count,
                    100 * t.firstErrors / t.count, 100 * t.keptErrors / t.count);
    }
    return 0;
}
