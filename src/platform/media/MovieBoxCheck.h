#pragma once

// Private to the media layer: a look at a movie's boxes before the demuxer reads them.

#include <QString>

#include <cstdint>
#include <optional>

namespace tessary::MovieBoxCheck {

// What the demuxer's index of one file may cost at most: past it a movie is taken for damaged.
// A real recording of ten hours at 60 frames a second with its sound needs a tenth of it.
inline constexpr std::uint64_t indexBudgetBytes = 256ull << 20;
// What the demuxer keeps for each sample of its index: the index entry and its share of the
// per-sample tables (times, composition offsets, sizes) it expands beside it.
inline constexpr std::uint64_t bytesPerIndexedSample = 48;
// No sample of a real movie comes near a gigabyte (an 8K picture stored whole is 200 MB).
inline constexpr std::uint64_t largestSampleBytes = 1ull << 30;
// The boxes a walk looks at, at most: a ten-hour fragmented recording has under a million.
inline constexpr int maxBoxes = 1 << 22;

// What makes an MP4 or QuickTime file unsafe to hand to the demuxer, judged by what the
// demuxer would allocate for it rather than by the shape of the damage: the tables that size
// its index (the sample sizes of a track, constant or not, and every fragment's run of samples)
// declare more samples than their boxes hold or than `indexBudgetBytes` pays for, or samples
// larger than any movie has. The demuxer sizes its index by those counts before it reads a
// sample, and fills it in loops that read nothing, so one damaged count costs gigabytes of
// memory and many seconds of processor time for a file of a few kilobytes.
//
// The boxes are walked as the demuxer reads them: after the ID3v2 tags it skips at the start,
// every top-level box whatever its type, and every box that holds boxes for the demuxer, to
// the depth it goes to. None for a file in which no such table is damaged (or whose boxes
// cannot be told, which the demuxer then judges). A file cut short is not damaged here: a box
// that runs past the file's end is judged by the size its header declares. Reads box headers
// and the few bytes of each table's counts, with no allocation that grows with the file.
std::optional<QString> damage(const QString& path);

}  // namespace tessary::MovieBoxCheck
