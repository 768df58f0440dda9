#pragma once

// Private to the media layer: the demuxer's opening of an untrusted file, tried first where a
// limit holds it.

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace tessary::OpeningTrial {

// What opening a file's headers may cost at most: resident memory on top of what the process
// held, and processor time (the system counts it in whole seconds).
inline constexpr std::int64_t memoryBudgetBytes = 256ll << 20;
inline constexpr int processorSeconds = 1;

struct Verdict {
    enum class Outcome {
        within = 1,  // the opening ended (opened or refused) within the limits
        beyond,      // it went past one: `reason` says which
        stopped,     // the stop was requested while it ran
    };
    Outcome outcome = Outcome::within;
    QString reason;
};

// Opens `path` with the demuxer and reads its first packets (which read the first fragments of a
// fragmented movie) in a child process that is ended once its resident memory grows past
// `memoryBudgetBytes`, its processor time past `processorSeconds`, the time past `wallLimit`,
// or `stop` is requested. The demuxer builds its index in loops that read nothing and allocates
// by counts the file declares, so neither the time limit nor the stop of the reads can end the
// opening in this process: the trial is the bound, whatever the damage. A damaged file that
// crashes the demuxer ends only the child. The verdict of a file is kept while its size, times
// and inode stay the same, so a file is tried once however often it is opened.
Verdict run(const QString& path, const std::shared_ptr<const std::atomic_bool>& stop, std::chrono::milliseconds wallLimit);

}  // namespace tessary::OpeningTrial
