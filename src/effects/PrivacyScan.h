#pragma once

#include "document/PrivacyTrack.h"
#include "effects/PrivacyScanner.h"
#include "effects/ScanError.h"
#include "platform/core/Result.h"

#include <QString>

#include <functional>
#include <stop_token>

namespace tessary {

// The privacy scan of a whole recording: stills of its screen movie every `step` seconds, each
// searched by a PrivacyScanner, gathered into a PrivacyTrack.
//
// Text recognition costs seconds per still, and most stills of a screen recording are like
// the one before. A still that did not change since the last one scanned (no 8 x 8 block of
// it differs by more than codec noise) takes that still's spots without a scan. The stills that
// changed go to a bounded pool of workers, each with its own scanner: the movie is read ahead
// by at most two stills per worker, so memory stays flat however long the recording.
//
// run() blocks its caller (a background thread) and calls `progress` on that thread with the
// fraction of stills read (and 1 at the end); it must not block. Cancellation is looked for
// before each still, by the workers before each scan too. Nothing read off the screen is logged
// or kept: only rectangles leave the scanners.
class PrivacyScan {
public:
    using Progress = std::function<void(double fraction)>;
    using ScannerFactory = std::function<Result<PrivacyScanner, VisionError>()>;

    struct Options {
        double step = 0.5;          // seconds between stills
        int workers = 2;            // scanners working in parallel
        double maximumSide = 2560;  // stills are reduced to this on their long side
        ScannerFactory scanner = PrivacyScanner::create;
    };

    // What the scan did, for benchmarks and the log.
    struct Stats {
        int stills = 0;      // stills of the track
        int scanned = 0;     // stills searched (the others were unchanged, or unreadable)
        int unreadable = 0;  // stills the movie could not give (they keep the spots before them)
    };

    // The track, one frame per still from time 0 on. Fails when the movie cannot be opened,
    // gives no readable still at all (never an empty track that would hide nothing), the
    // engines are missing, or on cancellation.
    static Result<PrivacyTrack, ScanError> run(const QString& moviePath, const Options& options, const Progress& progress,
                                               std::stop_token stop = {}, Stats* stats = nullptr);
};

}  // namespace tessary
