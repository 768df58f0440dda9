#pragma once

// Private to the media layer: a look at a movie's boxes before the demuxer reads them.

#include <QString>

#include <optional>

namespace tessary::MovieBoxCheck {

// What makes a fragmented MP4 or QuickTime file (a recording while it is written, or one a
// crash left) unsafe to hand to the demuxer: a fragment's run of samples ('trun') that counts
// more samples than its box has room for, or, for samples without fields of their own, more
// than the file has bytes. The demuxer sizes its index by that count before it reads one
// sample and fills it while it reads, so one damaged byte of the count costs gigabytes of
// memory and many seconds of processor time for a file of a few kilobytes. (The tables of a
// finished movie it checks itself, against what it can read.)
//
// None for a file of another kind and for anything this check cannot judge (the demuxer
// decides then). A file cut short is not damaged here: a box that runs past the file's end is
// judged by the size its header declares. Reads the headers of the top-level boxes and of the
// boxes in each fragment, a few bytes each, with no allocation that grows with the file.
std::optional<QString> damage(const QString& path);

}  // namespace tessary::MovieBoxCheck
