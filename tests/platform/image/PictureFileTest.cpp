// Pictures of the user's are read only from regular files and only when their header declares a
// sane number of pixels; a picture larger than wanted is decoded at the size wanted.
#include "platform/image/PictureFile.h"
#include "support/ClaimedPicture.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tessary;

namespace {

// The file is flushed and closed when `f` goes out of scope, so callers can read it back at once.
// A failed open ends only this helper; the calling test carries on.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(PictureFile, AHugeHeaderIsRefusedBeforeAnyPixelIsDecoded) {
    QTemporaryDir dir;
    const QString huge = dir.filePath("huge.png");
    write(huge, test::pngClaiming(60000, 60000));
    // An invalid QSize asks for no particular size. The small one shows that wanting a thumbnail
    // doesn't get a huge header past the check.
    for (QSize want : {QSize(), QSize(240, 240)}) {
        auto read = picture::read(huge, want);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().code, FileError::Code::tooLarge);
        EXPECT_TRUE(read.error().detail.contains("60000 x 60000")) << read.error().detail.toStdString();
    }
    // The largest pictures cameras take still pass the check (the file has no pixels to decode).
    const QString camera = dir.filePath("camera.png");
    // About 200 million pixels. Getting cannotRead below rather than tooLarge is what proves the
    // size check let it through.
    write(camera, test::pngClaiming(16320, 12240));
    auto read = picture::read(camera, QSize(240, 240));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code, FileError::Code::cannotRead);
}

TEST(PictureFile, PicturesAreDecodedAtTheSizeWanted) {
    QTemporaryDir dir;
    const QString path = dir.filePath("wide.png");
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(QColor(30, 140, 220));
    ASSERT_TRUE(picture.save(path));
    struct Case {
        QSize want;
        picture::Fit fit;
        QSize decoded;
    };
    // Within 240 x 240 the scale is min(240/400, 240/300) = 0.6, giving 240 x 180; 800 x 800 never
    // enlarges. To cover 100 x 50, 100 x 75 would be enough, but twice that is expected. Covering
    // 300 x 300 already takes the full 400 x 300.
    for (const Case& c : {Case{{}, picture::Fit::within, {400, 300}}, Case{{240, 240}, picture::Fit::within, {240, 180}},
                          Case{{800, 800}, picture::Fit::within, {400, 300}}, Case{{100, 50}, picture::Fit::cover, {200, 150}},
                          Case{{300, 300}, picture::Fit::cover, {400, 300}}}) {
        SCOPED_TRACE(c.want.width());
        EXPECT_EQ(picture::decodedSize({400, 300}, c.want, c.fit), c.decoded);
        auto read = picture::read(path, c.want, c.fit);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->size(), c.decoded);
        // A flat colour survives scaling and lossless PNG, so the match can be exact.
        EXPECT_EQ(read->pixelColor(read->width() / 2, read->height() / 2), QColor(30, 140, 220));
    }
}

TEST(PictureFile, APipeOrAFolderIsRefusedAtOnce) {
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe.jpg");
    // Opening a pipe for reading normally blocks until a writer appears, so a reader that tried
    // would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& path : {pipe, dir.path()}) {
        auto read = picture::read(path, QSize(240, 240));
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().code, FileError::Code::notFile);
    }
    // A regular file passes the file type check and fails only at decoding, hence the different
    // code.
    auto garbage = dir.filePath("garbage.png");
    write(garbage, "not a picture");
    auto read = picture::read(garbage);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code, FileError::Code::cannotRead);
}

}  // namespace
