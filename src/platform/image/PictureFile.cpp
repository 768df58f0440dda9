/*
 * Turns a path into an upright QImage, in an order that puts the cheap refusals first: open the
 * descriptor, read the header's size, then decode. The size calculation runs twice, before
 * decoding on the header's size and afterwards on the picture obtained. Failures come back as a
 * FileError, never as a null image.
 */
#include "platform/image/PictureFile.h"

#include "platform/log/Log.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace tessary::picture {

QSize decodedSize(QSize declared, QSize want, Fit fit) {
    if (declared.isEmpty() || want.isEmpty()) return declared;
    const double wide = double(want.width()) / declared.width(), high = double(want.height()) / declared.height();
    // Covering pictures keep twice the needed size, so the fill's own smooth scaling still has
    // detail to work from.
    const double f = fit == Fit::within ? std::min(wide, high) : 2 * std::max(wide, high);
    // Pictures are only ever shrunk; a small one keeps its size.
    if (f >= 1) return declared;
    // A long thin picture keeps at least one pixel: 10000 x 20 within 100 x 100 has f = 0.01, and
    // its height of 0.2 becomes 1.
    return QSize(std::max(1, int(std::lround(declared.width() * f))), std::max(1, int(std::lround(declared.height() * f))));
}

Result<QImage, FileError> read(const QString& path, QSize want, Fit fit) {
    auto fd = files::openRegularFile(path);
    if (!fd) return fd.error();
    QFile file;
    // The QFile closes the descriptor only once open succeeds; until then it must be closed here
    // or it leaks.
    if (!file.open(*fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(*fd);
        return FileError{FileError::Code::cannotRead, path, file.errorString()};
    }
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    const QSize declared = reader.size();
    // Widened before multiplying, since 60000 x 60000 is 3.6 billion and overflows an int.
    if (declared.isValid() && qint64(declared.width()) * declared.height() > maxPixels) {
        const QString detail = QStringLiteral("the picture declares %1 x %2 pixels, more than %3 million")
                                   .arg(declared.width())
                                   .arg(declared.height())
                                   .arg(maxPixels / 1'000'000);
        qCWarning(logPlatform) << "not reading" << path << "-" << detail;
        return FileError{FileError::Code::tooLarge, path, detail};
    }
    // The scaled size is of the picture as stored, before it is turned upright.
    const QSize stored = reader.transformation() & QImageIOHandler::TransformationRotate90 ? want.transposed() : want;
    // For example, 4000 x 3000 stored sideways and wanted within 300 x 400 is decoded at 400 x
    // 300, then turned.
    if (const QSize decoded = decodedSize(declared, stored, fit); decoded != declared) reader.setScaledSize(decoded);
    QImage image = reader.read();
    if (image.isNull()) {
        qCWarning(logPlatform) << "cannot read the picture" << path << reader.errorString();
        return FileError{FileError::Code::cannotRead, path, reader.errorString()};
    }
    // A format that tells no size before decoding is scaled afterwards.
    if (const QSize decoded = decodedSize(image.size(), want, fit); decoded != image.size())
        image = image.scaled(decoded, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

}  // namespace tessary::picture
