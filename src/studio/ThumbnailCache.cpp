#include "studio/ThumbnailCache.h"

#include "platform/files/Files.h"
#include "platform/image/PictureFile.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <cmath>

namespace tessary::ThumbnailCache {

namespace {

// What the names of a recording's files with a state start with.
QString recordingPrefix(const QString& moviePath) { return QString::number(fnv1a64(moviePath.toUtf8()), 16) + u'-'; }

}  // namespace

QString folder() {
    // A function-local static is initialised once even when first used by several threads.
    static const QString path = [] {
        const QString thumbnails = files::appendingPathComponent(files::cacheFolder(), QStringLiteral("Thumbnails"));
        (void)files::ensureFolder(thumbnails);
        return thumbnails;
    }();
    return path;
}

std::uint64_t fnv1a64(const QByteArray& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (char c : bytes) {
        hash ^= std::uint8_t(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

QString cacheFile(const QString& cacheFolder, const QString& moviePath, double stamp, bool large, const QString& state) {
    // The stamp's fraction is dropped, so file systems with coarse or fine times name one file.
    const double whole = std::isfinite(stamp) ? std::trunc(stamp) : 0.0;
    QString key = moviePath + u'|' + QString::number(static_cast<long long>(whole));
    if (!state.isEmpty()) key += u'|' + state;
    QString name = QString::number(fnv1a64(key.toUtf8()), 16) +
                   (large ? QStringLiteral("-large.jpg") : QStringLiteral(".jpg"));
    if (!state.isEmpty()) name.prepend(recordingPrefix(moviePath));
    return files::appendingPathComponent(cacheFolder, name);
}

void dropOthers(const QString& cacheFolder, const QString& moviePath, double stamp, const QStringList& keep) {
    QStringList doomed;
    const QDir folder(cacheFolder);
    for (const QString& name : folder.entryList({recordingPrefix(moviePath) + u'*'}, QDir::Files))
        doomed.push_back(folder.filePath(name));
    const double movieStamp = QFileInfo(moviePath).lastModified().toMSecsSinceEpoch() / 1000.0;
    for (double s : {stamp, movieStamp})
        for (bool large : {false, true}) doomed.push_back(cacheFile(cacheFolder, moviePath, s, large));
    for (const QString& file : doomed)
        if (!keep.contains(file)) QFile::remove(file);
}

bool write(const QImage& picture, const QString& file) {
    if (picture.isNull()) return false;
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(82);
    // JPEG has no alpha: an opaque copy keeps premultiplied edges from turning dark.
    if (!writer.write(picture.hasAlphaChannel() ? picture.convertToFormat(QImage::Format_RGB32) : picture)) return false;
    return bool(files::writeAtomically(file, data));
}

QImage read(const QString& file) {
    // Through the picture reader: whatever stands at a cache file's name is never waited on.
    auto image = picture::read(file);
    return image ? std::move(*image) : QImage();
}

}  // namespace tessary::ThumbnailCache
