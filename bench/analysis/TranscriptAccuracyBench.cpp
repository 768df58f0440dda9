// How often the transcriber is right, and how fast, on speech this program makes itself: four
// flite voices (slt, awb, kal16, rms) read eight short paragraphs (292 words, with a pause
// between paragraphs), clean, in a flat hiss (white and pink noise at equal power) at 20 dB and
// 10 dB SNR, in pink and in brown noise at 15 dB and in a babble of other flite voices reading
// the paragraphs in other orders: two at 15 dB and at 10 dB, four at 10 dB ("babble4 10"), each
// written as a recording's AAC sound track and transcribed from the file to the words.
// "engine-defaults" is the engine as it comes, uncleaned, which the chosen way must never fall
// behind on any voice and condition.
//
// Prints, for each way of listening, voice and condition the word error rate, marked with how
// the transcriber took the sound (which decides the search and the cleaning; u: heard again as
// the engine comes after nothing was heard), and how many times faster than real time it ran
// (audio seconds over the process's CPU seconds); then the speed over all of it, on CPU and wall
// time; then each way's word errors less those of "engine-defaults" on the same recordings. The recordings and the listening are the same from run to run, and so is
// the table. Run pinned to one core: `taskset -c 0 bench_transcript_accuracy`.
//   --only=NAME[,NAME]  the ways of listening to run (default: all), by the names printed.
//   --voices=NAME[,NAME]  the voices to read (default: all four).
//   --search="-arg value ..."  a further way of listening, "tried": these search settings for
//   noisy and very noisy sound (cleaned first), the recogniser's own for clear sound, for
//   choosing them;
//   --clear-search="-arg value ..." those for clear sound in "tried"; given more than once, one
//   way per value, "tried-1", "tried-2", ...
//   --repeat=N  run the ways asked for N times over, in turn, so that their speeds are compared
//   on a machine whose speed drifts.
//   --conditions=clean,white 20  only these conditions (default: all), by the names printed.
//   --fixtures=DIR  keep the recordings in DIR and reuse those already there, so that repeated
//   pinned runs spend their time listening.
// The fixtures are made in a temporary folder first (about a minute).

#include "effects/Transcriber.h"
#include "platform/speech/PocketSphinxRecognizer.h"
#include "support/GuiBench.h"
#include "support/ScratchFolder.h"
#include "support/SpokenScript.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

using namespace tessary;

namespace {

const QStringList paragraphs = {
    QStringLiteral(
        "Good morning and welcome to the workshop. Today we will build a small weather station from parts you can find "
        "at any hardware store. You will need a wooden box, a battery, two sensors and a short length of copper wire."),
    QStringLiteral("Before you start, switch off the power and clear some space on the table. Drill three holes in the side of the "
                   "box, one for each sensor and one for the cable. Keep the holes small, so that rain cannot get inside."),
    QStringLiteral(
        "Have you ever wondered why the sky turns red in the evening? When the sun is low, its light travels through much "
        "more air, and the blue part of it is scattered away before it reaches your eyes."),
    QStringLiteral(
        "My sister moved to a quiet village by the sea last spring. She walks her dog along the beach every morning, and "
        "in the afternoon she paints boats in the harbor. She says the fresh air helps her sleep."),
    QStringLiteral(
        "The meeting on Thursday went better than expected. The team agreed to hire two new engineers, to move the launch "
        "to the end of September, and to spend less money on advertising."),
    QStringLiteral("To make a simple tomato soup, fry one onion in olive oil until it is soft. Add four ripe tomatoes, a pinch of "
                   "salt and a cup of water, then let it cook gently for twenty minutes."),
    QStringLiteral(
        "Please remember to lock the door, water the plants and feed the cat while we are away. We will be back on Sunday "
        "evening, and we will call you when the train leaves the station."),
    QStringLiteral(
        "Computers store every picture as a grid of tiny dots. Each dot holds three numbers, for red, green and blue, and "
        "together they make millions of different colors."),
};

QStringList voices = {QStringLiteral("slt"), QStringLiteral("awb"), QStringLiteral("kal16"), QStringLiteral("rms")};

// What is mixed under the voice: nothing, a steady noise, or other voices.
enum class Under { nothing, hiss, pink, brown, babble };
struct Condition {
    const char* name;
    Under under;
    double snrDb;
    int talkers = 0;  // the other voices of a babble
};
const Condition conditions[] = {{"clean", Under::nothing, 0},        {"white 20", Under::hiss, 20},
                                {"white 10", Under::hiss, 10},       {"pink 15", Under::pink, 15},
                                {"brown 15", Under::brown, 15},      {"babble 15", Under::babble, 15, 2},
                                {"babble 10", Under::babble, 10, 2}, {"babble4 10", Under::babble, 10, 4}};

// One way of listening: the recogniser's search settings and the transcriber's options.
// "engine-defaults" is PocketSphinx as it comes, "one-pass-3000" the faster search used before
// (no flat second pass, at most 3000 active models a frame), "chosen" what the transcriber
// does now: its recogniser's own settings for the sound (PocketSphinxRecognizer::searchSettings),
// noisy sound cleaned first.
struct Listening {
    std::string name;
    std::optional<std::vector<PocketSphinxRecognizer::Setting>> search;  // none: the recogniser's own
    bool denoise;
    bool noisyOnly = false;                                                   // `search` for noisy sounds only
    std::optional<std::vector<PocketSphinxRecognizer::Setting>> clearSearch;  // with noisyOnly: for clear sound
};

std::vector<PocketSphinxRecognizer::Setting> settingsOf(const QString& text) {
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    std::vector<PocketSphinxRecognizer::Setting> settings;
    for (qsizetype i = 0; i + 1 < words.size(); i += 2)
        settings.push_back({words[i].toStdString(), words[i + 1].toStdString()});
    return settings;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The voice reading every paragraph, from the `from`th on and round, half a second of silence
// first and 0.8 s after each.
std::vector<float> reading(const QString& voice, qsizetype from = 0) {
    std::vector<float> sound(fixtures::spokenRate / 2, 0.0f);
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        const std::vector<float> spoken = fixtures::fliteSpeech(voice, paragraphs[(from + i) % paragraphs.size()]);
        if (spoken.empty()) return {};
        sound.insert(sound.end(), spoken.begin(), spoken.end());
        sound.resize(sound.size() + std::size_t(fixtures::spokenRate * 8 / 10), 0.0f);
    }
    return sound;
}

// `talkers` (up to four) flite voices other than `voice` (and not its own speaker at another
// rate) reading the paragraphs in other orders at once, each brought to the same power.
std::vector<float> babble(const QString& voice, int talkers) {
    static const QStringList all = {QStringLiteral("kal"), QStringLiteral("awb_time"), QStringLiteral("slt"),
                                    QStringLiteral("rms"), QStringLiteral("kal16"),    QStringLiteral("awb")};
    const auto speaker = [](const QString& v) { return v.left(3); };
    std::vector<float> sum;
    int taken = 0;
    for (const QString& other : all) {
        if (speaker(other) == speaker(voice)) continue;
        std::vector<float> read = reading(other, 3 + 2 * taken);
        if (read.empty()) return {};
        double power = 0;
        for (float v : read) power += double(v) * v;
        const float scale = float(1 / std::sqrt(std::max(1e-12, power / double(read.size()))));
        sum.resize(std::max(sum.size(), read.size()), 0.0f);
        for (std::size_t i = 0; i < read.size(); ++i) sum[i] += scale * read[i];
        if (++taken == talkers) break;
    }
    return sum;
}

// How the transcriber took the sound, for the table.
char mark(SpeechRecognizer::Sound sound) {
    switch (sound) {
    case SpeechRecognizer::Sound::noisy: return 'n';
    case SpeechRecognizer::Sound::veryNoisy: return 'N';
    case SpeechRecognizer::Sound::colouredNoise: return 'c';
    case SpeechRecognizer::Sound::babble: return 'b';
    case SpeechRecognizer::Sound::unknown: return 'u';
    case SpeechRecognizer::Sound::clear: break;
    }
    return ' ';
}

struct Recording {
    QString voice;
    int condition = 0;
    QString path;
    double seconds = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));
    QStringList only;
    std::optional<std::vector<PocketSphinxRecognizer::Setting>> tried;
    std::vector<std::vector<PocketSphinxRecognizer::Setting>> triedClear;
    int repeat = 1;
    QStringList conditionNames;
    QString fixtureFolder;
    for (const QString& arg : app.arguments().mid(1)) {
        if (arg.startsWith(QStringLiteral("--only="))) {
            only = arg.mid(7).split(u',', Qt::SkipEmptyParts);
        } else if (arg.startsWith(QStringLiteral("--voices="))) {
            voices = arg.mid(9).split(u',', Qt::SkipEmptyParts);
        } else if (arg.startsWith(QStringLiteral("--search="))) {
            tried = settingsOf(arg.mid(9));
        } else if (arg.startsWith(QStringLiteral("--clear-search="))) {
            triedClear.push_back(settingsOf(arg.mid(15)));
        } else if (arg.startsWith(QStringLiteral("--repeat="))) {
            repeat = std::max(1, arg.mid(9).toInt());
        } else if (arg.startsWith(QStringLiteral("--conditions="))) {
            conditionNames = arg.mid(13).split(u',', Qt::SkipEmptyParts);
        } else if (arg.startsWith(QStringLiteral("--fixtures="))) {
            fixtureFolder = arg.mid(11);
            QDir().mkpath(fixtureFolder);
        }
    }

    std::vector<Listening> ways = {
        {"engine-defaults", std::vector<PocketSphinxRecognizer::Setting>{}, false},
        {"one-pass-3000",
         std::vector<PocketSphinxRecognizer::Setting>{{"-fwdflat", "no"}, {"-pl_window", "5"}, {"-maxhmmpf", "3000"}}, false},
        {"chosen", std::nullopt, true},
    };
    // Tried ways run alone unless --only names others too.
    const bool onlyGiven = !only.isEmpty();
    const auto addTried = [&](const std::string& name, std::optional<std::vector<PocketSphinxRecognizer::Setting>> clear) {
        ways.push_back({name, tried, true, true, std::move(clear)});
        if (!onlyGiven) only << QString::fromStdString(name);
    };
    if (tried && triedClear.empty()) addTried("tried", std::nullopt);
    for (std::size_t i = 0; i < triedClear.size(); ++i)
        addTried(triedClear.size() == 1 ? std::string("tried") : "tried-" + std::to_string(i + 1), triedClear[i]);

    std::vector<Recording> recordings;
    for (const QString& voice : voices) {
        std::vector<float> clean;
        for (int c = 0; c < int(std::size(conditions)); ++c) {
            if (!conditionNames.isEmpty() && !conditionNames.contains(QString::fromLatin1(conditions[c].name))) continue;
            const QString name = QStringLiteral("%1-%2.m4a").arg(voice).arg(c);
            const QString path = fixtureFolder.isEmpty() ? bench::scratchPath(name) : QDir(fixtureFolder).filePath(name);
            const QString lengthPath = path + QStringLiteral(".samples");
            if (QFile kept(lengthPath); QFileInfo::exists(path) && kept.open(QIODevice::ReadOnly)) {
                recordings.push_back({voice, c, path, kept.readAll().trimmed().toDouble() / fixtures::spokenRate});
                continue;
            }
            if (clean.empty()) clean = reading(voice);
            if (clean.empty()) {
                std::fprintf(stderr, "flite could not speak with the voice %s\n", qPrintable(voice));
                return 1;
            }
            const Condition& condition = conditions[c];
            const unsigned seed = 7u + unsigned(c);
            std::vector<float> sound;
            switch (condition.under) {
            case Under::nothing: sound = clean; break;
            case Under::hiss: sound = fixtures::withNoise(clean, condition.snrDb, seed); break;
            case Under::pink: sound = fixtures::withNoise(clean, condition.snrDb, seed, fixtures::Noise::pink); break;
            case Under::brown: sound = fixtures::withNoise(clean, condition.snrDb, seed, fixtures::Noise::brown); break;
            case Under::babble: {
                const std::vector<float> others = babble(voice, condition.talkers);
                if (others.empty()) {
                    std::fprintf(stderr, "flite could not speak the babble under %s\n", qPrintable(voice));
                    return 1;
                }
                sound = fixtures::withSound(clean, others, condition.snrDb);
                break;
            }
            }
            if (!fixtures::writeSpokenTrack(path, sound)) {
                std::fprintf(stderr, "could not write %s\n", qPrintable(path));
                return 1;
            }
            if (QFile length(lengthPath); !fixtureFolder.isEmpty() && length.open(QIODevice::WriteOnly))
                length.write(QByteArray::number(qulonglong(sound.size())));
            recordings.push_back({voice, c, path, double(sound.size()) / fixtures::spokenRate});
        }
    }
    const QString script = paragraphs.join(u' ');

    std::printf("Word error rate (%%) of %d words per voice, marked n: heard as noisy sound, N: as very noisy, c: "
                "in a coloured noise, b: over other voices, then the "
                "speed in times real time (audio s / CPU s)\n\n",
                fixtures::wordErrors(script, {}).referenceWords);
    std::vector<bool> used(std::size(conditions), false);
    for (const Recording& r : recordings) used[std::size_t(r.condition)] = true;
    std::printf("%-16s %-6s", "listening", "voice");
    for (std::size_t c = 0; c < std::size(conditions); ++c)
        if (used[c]) std::printf(" %14s", conditions[c].name);
    std::printf("\n");
    std::vector<const Listening*> runs;
    for (int round = 0; round < repeat; ++round)
        for (const Listening& way : ways)
            if (only.isEmpty() || only.contains(QString::fromStdString(way.name))) runs.push_back(&way);
    std::map<std::tuple<std::string, QString, int>, int> errorsOf;  // the last round's word errors
    for (const Listening* run : runs) {
        const Listening& way = *run;
        Transcriber::Options options;
        SpeechRecognizer::Sound heardAs = SpeechRecognizer::Sound::clear;
        options.recognizer =
            [&way, &heardAs](std::string_view,
                             SpeechRecognizer::Sound sound) -> Result<std::unique_ptr<SpeechRecognizer>, SpeechError> {
            heardAs = sound;
            PocketSphinxRecognizer::Options o;
            o.sound = sound;
            if (!way.noisyOnly || sound != SpeechRecognizer::Sound::clear) o.search = way.search;
            else if (way.clearSearch) o.search = way.clearSearch;
            auto r = PocketSphinxRecognizer::create(o);
            if (!r) return r.error();
            return std::unique_ptr<SpeechRecognizer>(std::move(*r));
        };
        options.denoise = way.denoise;
        const Transcriber transcriber(options);
        double audio = 0, cpu = 0, wall = 0;
        for (const QString& voice : voices) {
            std::printf("%-16s %-6s", way.name.c_str(), qPrintable(voice));
            for (const Recording& r : recordings) {
                if (r.voice != voice) continue;
                const double cpuStart = bench::processCpuSeconds();
                const auto start = std::chrono::steady_clock::now();
                auto words = transcriber.transcribe(r.path, "en-US", {});
                wall += seconds(start);
                const double used = bench::processCpuSeconds() - cpuStart;
                cpu += used;
                audio += r.seconds;
                QStringList heard;
                if (words)
                    for (const CaptionWord& w : *words) heard << QString::fromStdString(w.text);
                const fixtures::WordErrors errors = fixtures::wordErrors(script, heard);
                errorsOf[{way.name, r.voice, r.condition}] = errors.errors;
                std::printf(" %6.1f%c %5.2fx", 100 * errors.rate(), mark(heardAs), r.seconds / std::max(1e-9, used));
                std::fflush(stdout);
            }
            std::printf("\n");
        }
        std::printf("%-16s speed %.2f x (CPU), %.2f x (wall)\n", way.name.c_str(), audio / std::max(1e-9, cpu),
                    audio / std::max(1e-9, wall));
    }

    // Each way's word errors less those of the engine as it comes, on the same recordings: above 0
    // it fell behind it.
    const std::string engineOwn = "engine-defaults";
    bool header = false;
    for (const Listening& way : ways) {
        for (const QString& voice : voices) {
            bool any = false;
            for (const Recording& r : recordings) {
                const auto mine = errorsOf.find({way.name, voice, r.condition}),
                           theirs = errorsOf.find({engineOwn, voice, r.condition});
                if (way.name == engineOwn || mine == errorsOf.end() || theirs == errorsOf.end() || r.voice != voice)
                    continue;
                if (!header) {
                    std::printf("\nWord errors less those of %s (of %d words)\n", engineOwn.c_str(),
                                fixtures::wordErrors(script, {}).referenceWords);
                    header = true;
                }
                if (!any) std::printf("%-16s %-6s", way.name.c_str(), qPrintable(voice));
                any = true;
                std::printf(" %8s %+5d", conditions[r.condition].name, mine->second - theirs->second);
            }
            if (any) std::printf("\n");
        }
    }
    return 0;
}
