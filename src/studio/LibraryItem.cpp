#include "studio/LibraryItem.h"

#include "document/RecordingJournal.h"
#include "document/SidecarFile.h"
#include "platform/files/FileNames.h"
#include "platform/files/Files.h"
#include "platform/media/RewriteTempFile.h"

#include "studio/StudioLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace tessary {

QString LibraryItem::fileName() const { return files::fileName(path); }

bool LibraryItem::isExportName(const QString& baseName) {
    static const QString edited = QStringLiteral(" Edited");
    if (baseName.endsWith(edited)) return true;
    // " Edited " then digits to the end, found from the back: the last " Edited " is the only one
    // that can be followed by nothing but digits.
    const qsizetype at = baseName.lastIndexOf(QStringLiteral(" Edited "));
    if (at < 0) return false;
    const qsizetype digits = at + edited.size() + 1;
    if (digits >= baseName.size()) return false;
    for (qsizetype i = digits; i < baseName.size(); ++i)
        if (baseName[i] < u'0' || baseName[i] > u'9') return false;
    return true;
}

namespace {

bool isMovieExtension(const QString& extension) {
    const QString lower = extension.toLower();
    return lower == u"mp4" || lower == u"mov" || lower == u"m4v";
}

// The names of the entries of a folder as bytes, hidden ones left out; empty when it cannot be read.
std::vector<QByteArray> nativeNames(const QByteArray& folder) {
    std::vector<QByteArray> names;
    DIR* dir = ::opendir(folder.constData());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

bool renameWithoutReplacing(const QByteArray& from, const QByteArray& to) {
    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0;
}

// Gives each movie file whose name is not valid UTF-8 (which no QString path can reach, so it
// could be neither opened nor moved to the Trash) the same name read as text, numbered when
// that is taken, and takes its sidecars along. Anything else is left as it is.
void renameUndecodableMovies(const QString& folder) {
    const QByteArray nativeFolder = QFile::encodeName(folder);
    for (const QByteArray& name : nativeNames(nativeFolder)) {
        if (files::isDecodableName(name)) continue;
        const QString readable = files::decodedName(name);
        if (!isMovieExtension(files::pathExtension(readable))) continue;
        struct stat st {};
        const QByteArray from = nativeFolder + '/' + name;
        if (::stat(from.constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // Read as text a name can grow (a Latin-1 byte takes two in UTF-8): it is shortened as
        // a recording's name is, so that its sidecars still fit.
        const QString fitted = files::fileName(sidecar::fittingMoviePath(files::appendingPathComponent(folder, readable)));
        const QString extension = QLatin1Char('.') + files::pathExtension(fitted);
        const QString numbered = files::shortenedName(files::deletingPathExtension(fitted),
                                                      files::maxNameBytes(folder) - sidecar::sidecarSuffixRoom -
                                                          int((QStringLiteral(" (99)") + extension).toUtf8().size()));
        QString to = files::appendingPathComponent(folder, fitted);
        for (int n = 2; !renameWithoutReplacing(from, QFile::encodeName(to)); ++n) {
            if (errno != EEXIST || n > 99) {
                qCWarning(logStudio) << "cannot give a readable name to" << to << std::strerror(errno);
                to.clear();
                break;
            }
            to = files::appendingPathComponent(folder, numbered + QStringLiteral(" (%1)").arg(n) + extension);
        }
        if (to.isEmpty()) continue;
        qCWarning(logStudio) << "a movie whose name is not UTF-8 is now" << to;
        // Its sidecars: ".edits/<old name><suffix>", each renamed after the movie's new name.
        const QByteArray edits = QFile::encodeName(files::sidecarFolder(to));
        const QByteArray newName = QFile::encodeName(files::fileName(to));
        for (const QByteArray& sidecar : nativeNames(edits)) {
            if (!sidecar.startsWith(name) || sidecar.size() == name.size()) continue;
            const char next = sidecar[name.size()];
            if (next != '.' && next != ' ') continue;
            if (!renameWithoutReplacing(edits + '/' + sidecar, edits + '/' + newName + sidecar.mid(name.size())))
                qCWarning(logStudio) << "a sidecar kept its old name:" << files::decodedName(sidecar) << std::strerror(errno);
        }
    }
}

}  // namespace

std::vector<LibraryItem> LibraryItem::scan(const QString& folder, const QString& recording) {
    std::vector<LibraryItem> items;
    // A finish cut short by a kill leaves its hidden rewrite beside a movie that still plays.
    RewriteTempFile::removeLeftovers(folder);
    // A killed recording leaves its journal: its sidecars are saved from it, and a movie that
    // was killed before it held any media (0 bytes, or its header alone) is removed. That is the
    // only movie a scan removes: this application's own, told by its journal.
    RecordingJournal::recoverLeftovers(folder);
    renameUndecodableMovies(folder);
    const QDir dir(folder);
    // Hidden entries are left out by the filter (no QDir::Hidden), so ".edits" is never read.
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::NoSort);
    items.reserve(std::size_t(entries.size()));
    for (const QFileInfo& entry : entries) {
        if (!isMovieExtension(files::pathExtension(entry.fileName()))) continue;
        // Only a regular file (or a link to one) is a movie: not a folder, a FIFO, a device or a
        // link to nothing that happens to be named like one.
        if (!entry.isFile()) continue;
        LibraryItem item;
        item.path = entry.absoluteFilePath();
        QDateTime created = entry.birthTime();
        if (!created.isValid()) created = entry.lastModified();
        if (created.isValid()) item.dateMs = created.toMSecsSinceEpoch();
        item.bytes = std::max<std::int64_t>(entry.size(), 0);
        // A take still waiting for its first media is not a card yet. Any other empty file is
        // one (it failed to save): only the user removes it, since it may be theirs.
        if (item.bytes == 0 && (item.path == recording || RecordingJournal::isRecording(item.path))) continue;
        item.isExport = isExportName(files::deletingPathExtension(entry.fileName()));
        items.push_back(std::move(item));
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const LibraryItem& a, const LibraryItem& b) { return a.dateMs > b.dateMs; });
    return items;
}

}  // namespace tessary
