#include "studio/LibraryItem.h"

#include "document/RecordingJournal.h"
#include "platform/files/Files.h"
#include "platform/media/RewriteTempFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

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

std::vector<LibraryItem> LibraryItem::scan(const QString& folder) {
    std::vector<LibraryItem> items;
    // A finish cut short by a kill leaves its hidden rewrite beside a movie that still plays.
    RewriteTempFile::removeLeftovers(folder);
    // A killed recording leaves its journal: its sidecars are saved from it, and a movie that
    // was killed before it held any media (0 bytes) is removed.
    RecordingJournal::recoverLeftovers(folder);
    const QDir dir(folder);
    // Hidden entries are left out by the filter (no QDir::Hidden), so ".edits" is never read.
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::NoSort);
    items.reserve(std::size_t(entries.size()));
    for (const QFileInfo& entry : entries) {
        const QString extension = files::pathExtension(entry.fileName()).toLower();
        if (extension != u"mp4" && extension != u"mov" && extension != u"m4v") continue;
        LibraryItem item;
        item.path = entry.absoluteFilePath();
        QDateTime created = entry.birthTime();
        if (!created.isValid()) created = entry.lastModified();
        if (created.isValid()) item.dateMs = created.toMSecsSinceEpoch();
        item.bytes = entry.isFile() ? std::max<std::int64_t>(entry.size(), 0) : 0;
        // A recording that is still waiting for its first media is no card yet.
        if (item.bytes == 0 && RecordingJournal::isRecording(item.path)) continue;
        item.isExport = isExportName(files::deletingPathExtension(entry.fileName()));
        items.push_back(std::move(item));
    }
    std::stable_sort(items.begin(), items.end(), [](const LibraryItem& a, const LibraryItem& b) { return a.dateMs > b.dateMs; });
    return items;
}

} // namespace tessary
