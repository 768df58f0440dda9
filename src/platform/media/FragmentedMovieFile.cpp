/*
 * Walks a movie's top-level boxes by their size fields, without reading their contents, to find
 * where the last whole fragment ends, then truncates the file there in place. A moof counts only
 * once its mdat is whole too. Without a complete moov the walk answers 0, and the file is left as
 * it is.
 */
#include "platform/media/FragmentedMovieFile.h"

#include "platform/media/MediaLog.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tessary::FragmentedMovieFile {

namespace {
std::uint64_t bigEndian(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}
}  // namespace

Result<std::int64_t, FileError> completeLength(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return FileError{FileError::Code::cannotRead, path, file.errorString()};
    const std::int64_t size = file.size();
    std::int64_t at = 0;
    std::int64_t complete = 0;  // end of the last whole header box or fragment
    bool sawHeader = false;     // a complete moov
    bool inFragment = false;    // a moof waits for its mdat
    while (at + 8 <= size) {
        unsigned char head[16];
        if (!file.seek(at) || file.read(reinterpret_cast<char*>(head), 8) != 8) break;
        std::uint64_t boxSize = bigEndian(head, 4);
        const QByteArray type(reinterpret_cast<const char*>(head + 4), 4);
        if (boxSize == 1) {
            if (file.read(reinterpret_cast<char*>(head + 8), 8) != 8) break;
            boxSize = bigEndian(head + 8, 8);
        } else if (boxSize == 0) {
            boxSize = std::uint64_t(size - at);  // "to the end of the file": complete as it stands
        }
        // Compared with the bytes left, not added to the offset first, so a huge 64-bit size can't
        // overflow. In a 1000-byte file with a moof at 300 to 400, an mdat declaring 700 bytes
        // fails as 700 > 600, and the end stays at 300.
        if (boxSize < 8 || boxSize > std::uint64_t(size - at)) break;  // cut short
        at += std::int64_t(boxSize);
        if (type == "moov") sawHeader = true;
        if (type == "moof") {
            inFragment = true;
        } else if (type == "mdat" && inFragment) {
            inFragment = false;
            complete = at;
        } else if (!inFragment) {
            // A box between a moof and its mdat doesn't move the end, so a cut can't separate the
            // two.
            complete = at;
        }
    }
    return sawHeader ? complete : std::int64_t(0);
}

Status<FileError> cutAtLastCompleteFragment(const QString& path) {
    auto length = completeLength(path);
    if (!length) return length.error();
    const std::int64_t size = QFile(path).size();
    if (*length == 0 || *length >= size) return {};
    if (::truncate(QFile::encodeName(path).constData(), off_t(*length)) != 0)
        return FileError{FileError::Code::cannotWrite, path, QString::fromLocal8Bit(std::strerror(errno))};
    qCWarning(logMedia) << "cut the movie back to its last complete fragment:" << path << size << "->" << *length << "bytes";
    return {};
}

}  // namespace tessary::FragmentedMovieFile
