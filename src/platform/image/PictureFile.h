#pragma once

#include "platform/core/Result.h"
#include "platform/files/Files.h"

#include <QImage>
#include <QSize>
#include <QString>

// A picture file of the user's (a wallpaper, a background picture, their thumbnails), read so
// that no file costs more than its size as a picture allows: only a regular file is opened (a
// pipe named in an edit would block, see files::openRegularFile), the size its header declares is
// checked before any pixel is decoded, and a picture larger than wanted is decoded straight to a
// smaller size, which the formats that can (JPEG) do without making the full one.

namespace tessary::picture {

// The most pixels a picture may declare: beyond the largest camera pictures (200 megapixels) and
// panoramas people keep, while a picture claiming 60000 x 60000 pixels would take a minute of
// processor time to decode even to a thumbnail.
inline constexpr qint64 maxPixels = 250'000'000;

// How the decoded picture is sized against `want` (unused when `want` is empty).
enum class Fit {
    within,  // no side larger than `want`'s, aspect kept: thumbnails
    cover,   // decoded at no more than twice the size that covers `want`: what is then filled
};

// The picture at `path` with its orientation applied, decoded no larger than `want` asks;
// notFile for anything but a regular file, tooLarge for one declaring more than maxPixels, and
// cannotRead for a file that does not decode. Refusals are logged with their reason.
Result<QImage, FileError> read(const QString& path, QSize want = {}, Fit fit = Fit::within);

// The size `declared` is decoded at for `want` and `fit` (declared itself when it is no larger).
QSize decodedSize(QSize declared, QSize want, Fit fit);

}  // namespace tessary::picture
