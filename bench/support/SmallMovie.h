#pragma once

// The recordings of the library benchmarks: one small movie, copied under the names the
// studio gives its recordings.

#include <QString>

namespace tessary::bench {

// A 320 x 180 movie at 10 fps of `frames` flat frames of changing colour, written by our own
// writer. Aborts when it cannot be written: the benchmark would measure nothing.
void writeSmallMovie(const QString& path, int frames);

// The file name of a library folder's recording `n`: "Brimvo Studio 007.mp4", or
// "Brimvo Studio 007 Edited.mp4" for an export.
QString recordingName(int n, bool edited = false);

}  // namespace tessary::bench
