#pragma once

#include "studio/LibraryIndex.h"
#include "studio/RecordingKind.h"

#include <QImage>
#include <QString>

#include <optional>

namespace tessary {

// The result of one detail load of a recording.
struct LibraryDetails {
    RecordingKind kind = RecordingKind::cameraVertical;
    std::optional<double> duration;  // seconds; none when the movie gave none
    QImage thumbnail;                // card picture, at most 640 × 640; null when not asked for or not made
    QImage large;                    // hero picture, at most 1280 × 1280; null when not asked for or not made
    double stamp = 0;                // the recording's change stamp when it was loaded
    // False when the movie could not be read for now (a machine too busy to try opening it, a
    // read stopped): the kind is shown but not stored, and the recording is looked at again at
    // the next start.
    bool lasting = true;

    // One load, on a background thread; touches no library state. `known` is the index entry
    // whose size matches the file (its kind, when it names one, is trusted; so is its
    // duration). With `picture` the card picture, and with `large` the hero picture too, are
    // read from `cacheFolder` for the current stamp or made from the shown video 0.4 s into
    // the recording and stored there (the edited video when the stored edit changes the
    // picture). The movie's facts and the sidecars are read once a load, and only as far as it
    // needs them. Never fails: what cannot be read stays empty.
    static LibraryDetails load(const QString& moviePath, const std::optional<LibraryIndexEntry>& known, bool picture,
                               bool large, const QString& cacheFolder);
};

}  // namespace tessary
