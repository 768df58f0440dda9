#include "app/UpdateArchive.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tessary::updatearchive {
namespace {

using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;

Result<Reader, QString> openZip(const QString& path) {
    Reader reader(archive_read_new(), archive_read_free);
    if (!reader) return QStringLiteral("cannot allocate an archive reader");
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(path).constData(), 1 << 16) != ARCHIVE_OK)
        return QString::fromUtf8(archive_error_string(reader.get()));
    return reader;
}

QString entryPath(archive_entry* entry) {
    if (const char* utf8 = archive_entry_pathname_utf8(entry)) return QString::fromUtf8(utf8);
    if (const char* raw = archive_entry_pathname(entry)) return QString::fromLocal8Bit(raw);
    return {};
}

// The symbolic links the archive makes, by their path inside the folder ("a/b"), to their target.
using Links = QHash<QString, QString>;

// More links than this on one path is a loop (the kernel's own limit).
constexpr int maxLinkHops = 40;

// Where `path` (relative to the folder) leads once the links in `links` are followed, as the
// folder-relative components of the place it names; none when it leaves its top folder on the
// way (the application folder is one of them, and it is installed under another name, so even a
// link back into it through its parent would point elsewhere), or loops. A link at the top
// lies in no such folder. The last component is followed only when `followLast`: an entry made
// at a path replaces nothing there, so only the folders leading to it are followed.
std::optional<QStringList> resolvedPlace(const QString& path, const Links& links, bool followLast) {
    QStringList at;
    QStringList rest = path.split(u'/', Qt::SkipEmptyParts);
    int hops = 0;
    while (!rest.isEmpty()) {
        const QString part = rest.takeFirst();
        if (part == u'.') continue;
        if (part == QStringLiteral("..")) {
            if (at.size() <= 1) return std::nullopt;
            at.removeLast();
            continue;
        }
        at.append(part);
        if (rest.isEmpty() && !followLast) break;
        const auto link = links.constFind(at.join(u'/'));
        if (link == links.cend()) continue;
        if (at.size() <= 1 || ++hops > maxLinkHops || link->isEmpty() || link->startsWith(u'/')) return std::nullopt;
        // The link's target is read from the folder that holds the link.
        at.removeLast();
        rest = link->split(u'/', Qt::SkipEmptyParts) + rest;
    }
    return at;
}

QString linkTarget(archive_entry* entry) {
    const char* target = archive_entry_symlink_utf8(entry);
    if (!target) target = archive_entry_symlink(entry);
    return target ? QString::fromUtf8(target) : QString();
}

// Adds a link entry to `links`, under the place it is made at (its folders' links followed).
void addLink(archive_entry* entry, const QString& path, Links& links) {
    if (const auto place = resolvedPlace(path, links, false)) links.insert(place->join(u'/'), linkTarget(entry));
}

// Whether the entry at `path` stays inside when the links in `links` are followed: the folders
// leading to it, and for a link also where it points.
Status<QString> checkPlace(const QString& path, bool isLink, const Links& links) {
    if (!resolvedPlace(path, links, false)) return QStringLiteral("entry leaves the folder through a link: %1").arg(path);
    if (isLink && !resolvedPlace(path, links, true)) return QStringLiteral("symbolic link leaves the folder: %1").arg(path);
    return {};
}

Status<QString> checkEntry(archive_entry* entry, const QString& path) {
    if (path.isEmpty() || path.startsWith(u'/')) return QStringLiteral("absolute or empty path in archive");
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QStringLiteral("..")) return QStringLiteral("entry leaves the folder: %1").arg(path);
    }
    if (archive_entry_hardlink(entry)) return QStringLiteral("hard link in archive: %1").arg(path);
    const mode_t mode = archive_entry_mode(entry);
    if (mode & (S_ISUID | S_ISGID)) return QStringLiteral("set-id bit in archive: %1").arg(path);
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
    case AE_IFDIR: return {};
    case AE_IFLNK: {
        const QString link = linkTarget(entry);
        if (link.isEmpty() || link.startsWith(u'/')) return QStringLiteral("symbolic link leaves the folder: %1").arg(path);
        return {};
    }
    default: return QStringLiteral("special file in archive: %1").arg(path);
    }
}

}  // namespace

Status<QString> unpackZip(const QString& archivePath, const QString& folder, qint64 maxBytes) {
    // First pass: headers only, so nothing is written from an archive that is refused. It
    // collects every link, so that the second pass can check each entry against all of them.
    Links allLinks;
    {
        std::vector<std::pair<QString, bool>> places;  // each entry's path, and whether it is a link
        auto reader = openZip(archivePath);
        if (!reader) return reader.error();
        qint64 total = 0;
        archive_entry* entry = nullptr;
        int rc;
        while ((rc = archive_read_next_header(reader->get(), &entry)) == ARCHIVE_OK) {
            const QString path = entryPath(entry);
            if (auto ok = checkEntry(entry, path); !ok) return ok.error();
            // Through the links of the entries before it, as it will be written.
            const bool isLink = archive_entry_filetype(entry) == AE_IFLNK;
            if (isLink) addLink(entry, path, allLinks);
            if (auto ok = checkPlace(path, isLink, allLinks); !ok) return ok.error();
            places.emplace_back(path, isLink);
            total += std::max<la_int64_t>(archive_entry_size(entry), 0);
            if (total > maxBytes) return QStringLiteral("archive larger than %1 bytes").arg(maxBytes);
            archive_read_data_skip(reader->get());
        }
        if (rc != ARCHIVE_EOF) return QString::fromUtf8(archive_error_string(reader->get()));
        // And through every link of the archive: one made later can turn a path that stayed
        // inside into one that leaves.
        for (const auto& [path, isLink] : places) {
            if (auto ok = checkPlace(path, isLink, allLinks); !ok) return ok.error();
        }
    }

    auto reader = openZip(archivePath);
    if (!reader) return reader.error();
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_disk_new(), archive_write_free);
    if (!writer) return QStringLiteral("cannot allocate an archive writer");
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_NO_OVERWRITE);
    const QString base = QDir(folder).absolutePath();
    Links madeLinks;
    qint64 written = 0;
    archive_entry* entry = nullptr;
    int rc;
    while ((rc = archive_read_next_header(reader->get(), &entry)) == ARCHIVE_OK) {
        const QString path = entryPath(entry);
        // Checked again: the second read must not differ from the first.
        if (auto ok = checkEntry(entry, path); !ok) return ok.error();
        const bool isLink = archive_entry_filetype(entry) == AE_IFLNK;
        if (isLink) addLink(entry, path, madeLinks);
        if (auto ok = checkPlace(path, isLink, madeLinks); !ok) return ok.error();
        // Entry paths were checked to be relative; the target is the folder plus that path (the
        // writer's own absolute-path refusal would refuse the folder itself).
        const QByteArray target = QFile::encodeName(base + u'/' + path);
        archive_entry_set_pathname(entry, target.constData());
        archive_entry_set_mode(entry, archive_entry_mode(entry) & ~mode_t(S_ISUID | S_ISGID | S_IWOTH));
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            return QString::fromUtf8(archive_error_string(writer.get()));
        if (archive_entry_filetype(entry) == AE_IFREG) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            int data;
            while ((data = archive_read_data_block(reader->get(), &block, &size, &offset)) == ARCHIVE_OK) {
                written += qint64(size);
                if (written > maxBytes) return QStringLiteral("archive larger than %1 bytes").arg(maxBytes);
                if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
                    return QString::fromUtf8(archive_error_string(writer.get()));
            }
            if (data != ARCHIVE_EOF) return QString::fromUtf8(archive_error_string(reader->get()));
        }
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return QString::fromUtf8(archive_error_string(writer.get()));
    }
    if (rc != ARCHIVE_EOF) return QString::fromUtf8(archive_error_string(reader->get()));
    if (archive_write_close(writer.get()) != ARCHIVE_OK) return QString::fromUtf8(archive_error_string(writer.get()));
    return {};
}

}  // namespace tessary::updatearchive
