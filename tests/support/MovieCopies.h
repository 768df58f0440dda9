#pragma once

// Real movies made large by copying the packets of a short one, and movies whose damage only the
// whole opening or a seek shows: the tests and benchmarks of long recordings and of what reading
// a movie costs make theirs with these.

#include <QString>

namespace tessary::test {

// A second of a screen recording as the recorder finishes it: QuickTime, H.264 at 60 frames a
// second with the microphone's mono AAC, its index in front. False when it cannot be made.
bool writeRecordedSecond(const QString& path);

// A recording of `seconds` made from the short real movie `from` by copying its packets one copy
// after the other, each track on its own clock: plain with its index in front, as the recorder
// finishes a recording, or `fragmented` as a recording killed while it wrote leaves it.
bool writeLongMovie(const QString& from, const QString& to, double seconds, bool fragmented = false);

// `to` made a name of a recording of `seconds` that writeLongMovie() made from
// writeRecordedSecond()'s second, plain. Such a movie of many hours takes a processor longer to
// make than most tests take to run, and several suites open the same one only to read it: it is
// made once and kept in the build folder's test cache, named after the second's packets, the
// length and the code that copies them, so that a change to any of them makes it anew; `to` is a
// hard link to it (a copy where the folders' file systems differ). False when it cannot be made.
bool linkLongRecording(const QString& to, double seconds);

// A movie holding `copies` copies of the picture track of `from`, all of its packets in each.
bool writeManyTrackMovie(const QString& from, const QString& to, int copies);

// `from` copied into Matroska whose cue list holds `points` points, their times running
// backwards (a demuxer adds each to the front of its index). The cue list stands where a
// Matroska muxer leaves it, after the clusters, so that only a seek reads it.
bool writeMatroskaWithCues(const QString& from, const QString& to, int points);

}  // namespace tessary::test
