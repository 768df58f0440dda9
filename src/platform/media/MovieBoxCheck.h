#pragma once

// Private to the media layer: a look at a movie's boxes before the demuxer reads them.

#include <QString>

#include <cstdint>
#include <optional>

namespace tessary::MovieBoxCheck {

// What the demuxer's index of any file may cost, however small the file: a few kilobytes of
// damaged tables get no more than this. A larger file may index more (see indexBudgetFor).
inline constexpr std::uint64_t indexBudgetBytes = 256ull << 20;
// What the demuxer keeps for each sample of its index: the index entry and its share of the
// per-sample tables (times, composition offsets, sizes) it expands beside it.
inline constexpr std::uint64_t bytesPerIndexedSample = 48;
// Every sample a real movie has takes at least this much of its file: its entry in the table of
// sample sizes or in its fragment's run, or its media. A long recording's index grows with its
// file, so a file pays for the index of as many samples as it could hold.
inline constexpr std::uint64_t fileBytesPerSample = 4;
// The index a file of `fileBytes` may cost: the budget of any file, or what the samples that its
// size could hold cost, whichever is more. A real recording's index (a day at 60 frames a second
// with its sound: 9 million samples in a file of at least 40 MB, usually a gigabyte) is
// always within it, and a damaged file costs no more than a real one of its size could.
std::uint64_t indexBudgetFor(std::int64_t fileBytes);
// No sample of a real movie comes near a gigabyte (an 8K picture stored whole is 200 MB).
inline constexpr std::uint64_t largestSampleBytes = 1ull << 30;
// The boxes a walk looks at, at most: a ten-hour fragmented recording has under a million.
inline constexpr int maxBoxes = 1 << 22;

// What makes an MP4 or QuickTime file unsafe to hand to the demuxer, judged by what the
// demuxer would allocate for it rather than by the shape of the damage: the tables that size
// its index (the sample sizes of a track, constant or not, and every fragment's run of samples)
// declare more samples than their boxes hold or than the file's index budget pays for, or samples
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

// The same look, with what it found: the damage, if any, and the samples the demuxer will index
// for the file (none for a file that is not an MP4 or QuickTime movie), which tell what opening
// it legitimately costs.
struct Look {
    std::optional<QString> damage;
    std::uint64_t indexedSamples = 0;
};
Look look(const QString& path);

}  // namespace tessary::MovieBoxCheck
