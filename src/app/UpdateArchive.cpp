#include "app/UpdateArchive.h"

#include <QDir>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <memory>

namespace tessary::updatearchive {
namespace {

using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;

Result<Reader, QString> openZip(const QString& path)
{
    Reader reader(archive_read_new(), archive_read_free);
    if (!reader)
        return QStringLiteral("cannot allocate an archive reader");
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(path).constData(), 1 << 16) != ARCHIVE_OK)
        return QString::fromUtf8(archive_error_string(reader.get()));
    return reader;
}

QString entryPath(archive_entry* entry)
{
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    if (const char* raw = archive_entry_pathname(entry))
        return QString::fromLocal8Bit(raw);
    return {};
}

// A relative path that stays inside the folder: no leading "/", no ".." component.
bool staysInside(const QString& relative)
{
    if (relative.isEmpty() || relative.startsWith(u'/'))
        return false;
    const QString clean = QDir::cleanPath(relative);
    return clean != QStringLiteral("..") && !clean.startsWith(QStringLiteral("../")) && !clean.startsWith(u'/');
}

Status<QString> checkEntry(archive_entry* entry, const QString& path)
{
    if (path.isEmpty() || path.startsWith(u'/'))
        return QStringLiteral("absolute or empty path in archive");
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QStringLiteral(".."))
            return QStringLiteral("entry leaves the folder: %1").arg(path);
    }
    if (archive_entry_hardlink(entry))
        return QStringLiteral("hard link in archive: %1").arg(path);
    const mode_t mode = archive_entry_mode(entry);
    if (mode & (S_ISUID | S_ISGID))
        return QStringLiteral("set-id bit in archive: %1").arg(path);
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
    case AE_IFDIR:
        return {};
    case AE_IFLNK: {
        const char* target = archive_entry_symlink_utf8(entry);
        if (!target)
            target = archive_entry_symlink(entry);
        const QString link = target ? QString::fromUtf8(target) : QString();
        const QString dir = path.contains(u'/') ? path.left(path.lastIndexOf(u'/') + 1) : QString();
        if (link.isEmpty() || link.startsWith(u'/') || !staysInside(dir + link))
            return QStringLiteral("symbolic link leaves the folder: %1").arg(path);
        return {};
    }
    default:
        return QStringLiteral("special file in archive: %1").arg(path);
    }
}

} // namespace

Status<QString> unpackZip(const QString& archivePath, const QString& folder, qint64 maxBytes)
{
    // First pass: headers only, so nothing is written from an archive that is refused.
    {
        auto reader = openZip(archivePath);
        if (!reader)
            return reader.error();
        qint64 total = 0;
        archive_entry* entry = nullptr;
        int rc;
        while ((rc = archive_read_next_header(reader->get(), &entry)) == ARCHIVE_OK) {
            const QString path = entryPath(entry);
            if (auto ok = checkEntry(entry, path); !ok)
                return ok.error();
            total += std::max<la_int64_t>(archive_entry_size(entry), 0);
            if (total > maxBytes)
                return QStringLiteral("archive larger than %1 bytes").arg(maxBytes);
            archive_read_data_skip(reader->get());
        }
        if (rc != ARCHIVE_EOF)
            return QString::fromUtf8(archive_error_string(reader->get()));
    }

    auto reader = openZip(archivePath);
    if (!reader)
        return reader.error();
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_disk_new(), archive_write_free);
    if (!writer)
        return QStringLiteral("cannot allocate an archive writer");
    archive_write_disk_set_options(writer.get(),
                                   ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS
                                       | ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_NO_OVERWRITE);
    const QString base = QDir(folder).absolutePath();
    qint64 written = 0;
    archive_entry* entry = nullptr;
    int rc;
    while ((rc = archive_read_next_header(reader->get(), &entry)) == ARCHIVE_OK) {
        const QString path = entryPath(entry);
        // Checked again: the second read must not differ from the first.
        if (auto ok = checkEntry(entry, path); !ok)
            return ok.error();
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
                if (written > maxBytes)
                    return QStringLiteral("archive larger than %1 bytes").arg(maxBytes);
                if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
                    return QString::fromUtf8(archive_error_string(writer.get()));
            }
            if (data != ARCHIVE_EOF)
                return QString::fromUtf8(archive_error_string(reader->get()));
        }
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return QString::fromUtf8(archive_error_string(writer.get()));
    }
    if (rc != ARCHIVE_EOF)
        return QString::fromUtf8(archive_error_string(reader->get()));
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return QString::fromUtf8(archive_error_string(writer.get()));
    return {};
}

} // namespace tessary::updatearchive
