#pragma once

// Private to the media layer: the demuxer's opening of an untrusted file, tried first where a
// limit holds it.

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace tessary::OpeningTrial {

// What opening any file may cost at most, however little it holds: resident memory on top of
// what the process held, and processor time (the system counts it in whole seconds).
inline constexpr std::int64_t memoryBudgetBytes = 256ll << 20;
inline constexpr int processorSeconds = 1;

// What the opening of one file may cost. A movie whose index holds many samples (a long
// recording) costs more in proportion, and gets that on top of the floor, with room to spare: a
// busy machine's slower processor time must never make a real recording look damaged.
struct Limits {
    std::int64_t memoryBytes = memoryBudgetBytes;
    int processorSeconds = OpeningTrial::processorSeconds;
};
// The limits of a movie whose index holds `indexedSamples` (MovieBoxCheck::Look).
Limits limitsFor(std::uint64_t indexedSamples);

struct Verdict {
    enum class Outcome {
        within = 1,  // the opening ended (opened or refused) within the limits
        beyond,      // it went past one: `reason` says which
        stopped,     // the stop was requested while it ran
        undecided,   // the time passed with neither limit reached: the machine is too busy to tell
    };
    Outcome outcome = Outcome::within;
    QString reason;
};

// Opens `path` as every reader does (the demuxer's opening and its stream-info pass, which opens
// a decoder for each stream), reads its first packets (which read the first fragments of a
// fragmented movie) and seeks once (which builds the index a demuxer may leave for its first
// seek, such as a Matroska file's cues), in a child process that is ended once its resident
// memory grows past `limits.memoryBytes`, its processor time past `limits.processorSeconds`,
// or `stop` is requested. The demuxer builds its indexes in loops that read nothing and
// allocates by counts the file declares, so neither the time limit nor the stop of the reads
// can end that work in this process: the trial is the bound, whatever the damage. A damaged
// file that crashes the demuxer ends only the child, which leaves no core. A trial still under
// way after `wallLimit` is undecided: the file may be fine on a machine less busy. The verdict
// of a file (within, or beyond a limit) is kept while its size, times and inode stay the same,
// so a file is tried once however often it is opened.
Verdict run(const QString& path, const std::shared_ptr<const std::atomic_bool>& stop, std::chrono::milliseconds wallLimit,
            Limits limits = {});

}  // namespace tessary::OpeningTrial
