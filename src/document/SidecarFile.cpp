/*
 * Maps a movie path and a suffix to one file in the folder beside the movie, and turns what goes
 * wrong on the way into a DocumentError. A save passes from the header's template to writeJson,
 * which may call keepAside before the bytes go out; a load passes through readBytes and, when
 * parsing fails, decodeFailure. No state is shared: paths are worked out afresh from the
 * arguments. Because sidecar names derive from the movie's name, fittingMoviePath has to run
 * before the first of them is written.
 */
#include "document/SidecarFile.h"

#include "document/DocumentLog.h"
#include "document/RecordingJournal.h"
#include "platform/files/FileNames.h"
#include "platform/files/Files.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tessary::sidecar {

namespace {
// Keeps the path the file layer reported, which may be the folder's rather than the sidecar's.
// Logs nothing itself; writeJson logs before calling it.
DocumentError fromFileError(DocumentError::Code code, const FileError& e) { return DocumentError{code, e.path, e.detail}; }
}  // namespace

Status<DocumentError> writeJson(const QString& moviePath, std::string_view suffix, const Json& json, Folder folder) {
    if (folder == Folder::create) {
        auto made = files::ensureFolder(files::sidecarFolder(moviePath));
        if (!made) {
            qCCritical(logDocument) << "cannot create the sidecar folder" << made.error().path;
            return fromFileError(DocumentError::Code::cannotCreateFolder, made.error());
        }
    }
    const QString path = files::sidecarPath(moviePath, suffix);
    // isSymLink() looks at the path itself, so a dangling link is caught too, which exists() would
    // report as absent.
    if (QFileInfo(path).isSymLink()) {
        qCWarning(logDocument) << "a symbolic link stands at the sidecar's path; moving it aside" << path;
        auto kept = keepAside(moviePath, suffix, QStringLiteral("link"));
        if (!kept) return kept.error();
    }
    // The text is complete before writeAtomically is called, so a value that cannot be dumped
    // never reaches the disk.
    const auto text = dumpJson(json);
    if (!text) return encodeFailure(moviePath, text.error());
    auto written = files::writeAtomically(path, QByteArray(text->data(), qsizetype(text->size())));
    if (!written) {
        qCCritical(logDocument) << "cannot write" << path << written.error().detail;
        return fromFileError(DocumentError::Code::cannotWrite, written.error());
    }
    return {};
}

Result<QString, DocumentError> keepAside(const QString& moviePath, std::string_view suffix, const QString& label) {
    const QString path = files::sidecarPath(moviePath, suffix);
    QString stem = QString::fromUtf8(suffix.data(), qsizetype(suffix.size()));
    // The five characters are ".json", which the tail adds again after the label: ".sources.json"
    // with the label "link" gives "Clip.mp4.sources (link).json", and plain ".json" gives
    // "Clip.mp4 (link).json".
    if (stem.endsWith(QLatin1String(".json"))) stem.chop(5);
    const QString folder = files::sidecarFolder(moviePath);
    const int maxBytes = files::maxNameBytes(folder);
    for (int n = 1; n < 1000; ++n) {
        const QString tail = stem + (n == 1 ? QStringLiteral(" (%1).json").arg(label)
                                            : QStringLiteral(" (%1 %2).json").arg(label).arg(n));
        // The movie's name gives way when the whole would be too long for the file system.
        const QString name = files::shortenedName(files::fileName(moviePath), maxBytes - int(tail.toUtf8().size()));
        const QString aside = files::appendingPathComponent(folder, name + tail);
        // rename(2) replaces an existing file without asking, so a taken name must be passed over
        // here. The second test finds dangling links, which exists() misses.
        if (QFileInfo(aside).exists() || QFileInfo(aside).isSymLink()) continue;
        // rename(2) moves a symbolic link itself, never the file it points to, and takes a
        // dangling link too (QFile::rename asks whether the link's target exists first).
        if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0) {
            qCWarning(logDocument) << "kept" << path << "aside as" << aside;
            return aside;
        }
        // Only a taken name leads on to the next number; a rename that fails at a free name is not
        // tried again under another.
        break;
    }
    // Reached after a failed rename and also when all 999 names are taken.
    qCCritical(logDocument) << "cannot move the stored file aside; not saving over it" << path;
    return DocumentError{DocumentError::Code::cannotKeepAside, path, QStringLiteral("rename failed")};
}

QString sidecarPath(const QString& moviePath, std::string_view suffix) { return files::sidecarPath(moviePath, suffix); }

QString noticeText(const DocumentError& error) {
    const QString file = files::fileName(error.path);
    using Code = DocumentError::Code;
    // Both values go in with a single arg() call. Chained calls would put the second value into a
    // file name that happens to contain "%2".
    if ((error.code == Code::cannotWrite || error.code == Code::cannotCreateFolder) && !error.detail.isEmpty())
        return QStringLiteral("\u201c%1\u201d could not be saved: %2").arg(file, error.detail);
    return QStringLiteral("\u201c%1\u201d: %2").arg(file, error.message());
}

QString fittingMoviePath(const QString& moviePath) {
    const QString folder = files::parentFolder(moviePath);
    const QString name = files::fileName(moviePath);
    // Counted in bytes, not characters: where the folder allows 255, the movie's name may take
    // 235.
    const int room = files::maxNameBytes(folder) - sidecarSuffixRoom;
    const QString fitting = files::shortenedName(name, room);
    // A name that fits is returned without asking whether it is taken, so the caller still has to
    // deal with an existing file.
    if (fitting == name) return moviePath;
    // Names that differ only past the cut shorten to one name; a recording that has it already
    // (its movie, or the journal of a take that starts) must not be refused or taken over.
    const auto taken = [](const QString& path) {
        return QFileInfo::exists(path) || QFileInfo(path).isSymLink() ||
               QFileInfo::exists(files::sidecarPath(path, RecordingJournal::suffix));
    };
    QString path = files::appendingPathComponent(folder, fitting);
    const QString extension = files::pathExtension(name);
    const QString tail = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
    for (int n = 2; taken(path); ++n) {
        const QString number = QStringLiteral(" (%1)").arg(n);
        // Shortens the original name each time, so numbers do not pile up. The number's own bytes
        // come off first: with room for 235, " (2)" leaves 231 for the name and " (10)" leaves
        // 230.
        const QString shorter = files::shortenedName(name, room - int(number.toUtf8().size()));
        // The number goes before the extension if shortening kept it, else at the very end.
        // Without an extension the tail is empty, endsWith() holds and nothing is chopped.
        path = files::appendingPathComponent(folder, shorter.endsWith(tail) ? shorter.chopped(tail.size()) + number + tail
                                                                            : shorter + number);
    }
    return path;
}

Result<QByteArray, DocumentError> readBytes(const QString& moviePath, std::string_view suffix, qint64 maxBytes) {
    const QString path = files::sidecarPath(moviePath, suffix);
    auto bytes = files::readAll(path, maxBytes);
    if (bytes) return std::move(*bytes);
    // A missing sidecar leaves here as cannotRead, without a log entry. Only a file over the limit
    // is logged and treated as damaged.
    if (bytes.error().code != FileError::Code::tooLarge)
        return DocumentError{DocumentError::Code::cannotRead, path, bytes.error().detail};
    qCWarning(logDocument) << "cannot read" << path << bytes.error().detail;
    return DocumentError{DocumentError::Code::cannotDecode, path, bytes.error().detail};
}

qint64 listBound(double duration, double perSecond) {
    constexpr double slack = 60;
    // The finite test must come first: clamp passes NaN through, and converting NaN to an integer
    // is undefined. NaN and infinity count as 0, leaving just the slack. For example, 10.5 s at 5
    // a second gives 70.5 * 5 = 352.5, rounded up to 353.
    const double seconds = std::isfinite(duration) ? std::clamp(duration, 0.0, 1e7) : 0.0;
    return qint64(std::ceil((seconds + slack) * perSecond));
}

qint64 bytesBound(qint64 entries, qint64 entryBytes) {
    constexpr qint64 rest = 4096;  // the keys, brackets and the lists that hold a few entries
    // 36000 entries of 100 bytes give 3604096. The product itself must fit in a qint64, since the
    // cap acts on the finished sum.
    return std::min(entries * entryBytes + rest, std::numeric_limits<qint64>::max() / 2);
}

// Does no comparing: the caller has already found `count` above `bound`. The result has the same
// code as decodeFailure's, so callers handle an overlong list like unreadable JSON.
DocumentError overBound(const QString& path, const char* list, std::size_t count, qint64 bound) {
    const QString detail = QStringLiteral("%1 holds %2 entries, more than the recording has room for (%3)")
                               .arg(QLatin1String(list))
                               .arg(count)
                               .arg(bound);
    qCWarning(logDocument) << "cannot read" << path << detail;
    return DocumentError{DocumentError::Code::cannotDecode, path, detail};
}

DocumentError decodeFailure(const QString& path, const JsonError& error) {
    const QString detail = QString::fromStdString(error.message());
    qCWarning(logDocument) << "cannot read" << path << detail;
    return DocumentError{DocumentError::Code::cannotDecode, path, detail};
}

// The callers here pass the movie's path, not the sidecar's, so noticeText names the movie for
// this error.
DocumentError encodeFailure(const QString& path, const JsonError& error) {
    const QString detail = QString::fromStdString(error.message());
    qCCritical(logDocument) << "cannot encode the sidecar of" << path << detail;
    return DocumentError{DocumentError::Code::cannotEncode, path, detail};
}

}  // namespace tessary::sidecar
