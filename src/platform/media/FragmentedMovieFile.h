#pragma once

#include "platform/core/Result.h"
#include "platform/files/Files.h"

#include <QString>

#include <cstdint>

namespace tessary {

// A crash-safe (fragmented) movie on disk, seen as its top-level boxes: a header (ftyp, moov)
// followed by fragments, each a moof box and the mdat box holding its media.
namespace FragmentedMovieFile {

// Where the last complete fragment ends: the end of the last complete top-level box, except
// that a moof counts only together with its complete mdat. 0 when not even the header is
// complete. Reads box headers only.
Result<std::int64_t, FileError> completeLength(const QString& path);

// Cuts off what follows the last complete fragment (a fragment half written when the disk
// filled or the writer failed), so that every reader, ours included, opens all the rest. A
// file whose header is incomplete, or that ends at a fragment already, is left alone. Needs
// no free space.
Status<FileError> cutAtLastCompleteFragment(const QString& path);

}  // namespace FragmentedMovieFile
}  // namespace tessary
