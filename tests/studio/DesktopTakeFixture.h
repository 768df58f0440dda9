#pragma once

// Desktop takes as the recorder leaves them, for the tests of the pictures made of them: a screen
// showing a card number and a plain line, the camera (or none), the sources naming the recorded
// style, the live canvas's movie, and optionally the privacy scan and an edit of the style.
// Checks of what a picture of such a take shows, against its movie.

#include "capture/DesktopCompositor.h"
#include "document/EditStore.h"
#include "document/PrivacyTrack.h"
#include "document/SourceInfo.h"
#include "layout/Layout.h"
#include "platform/files/Files.h"
#include "platform/media/FrameGrabber.h"
#include "platform/media/MovieWriter.h"
#include "studio/LibraryFixtures.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>

namespace tessary::test {

inline const Size takeCanvas{1920, 1080};
inline const Size takeScreenSize{640, 360};
inline const QSize takeCameraSize{320, 240};
// Where the two lines of text stand on the recorded screen (unit square, top-left origin): a card
// number the privacy scan finds, and a plain line it leaves alone.
inline const Rect cardNumberLine{0.05, 0.15, 0.6, 0.2};
inline const Rect plainLine{0.05, 0.55, 0.6, 0.2};

inline DesktopStyle recordedStyle(bool hideSensitive) {
    DesktopStyle style;
    style.backgroundKind = BackgroundKind::color;
    style.color = RGBA{0.95, 0.75, 0.3, 1};
    style.shape = BubbleShape::square;
    style.cameraSize = 0.3;
    style.hideSensitive = hideSensitive;
    return style;
}

inline QImage screenPicture() {
    QImage picture(int(takeScreenSize.width), int(takeScreenSize.height), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setPen(Qt::black);
    QFont font;
    font.setPixelSize(int(takeScreenSize.height * 0.12));
    font.setBold(true);
    p.setFont(font);
    const auto draw = [&](const Rect& line, const QString& text) {
        const QRectF r(line.minX() * takeScreenSize.width, line.minY() * takeScreenSize.height,
                       line.width() * takeScreenSize.width, line.height() * takeScreenSize.height);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    draw(cardNumberLine, QStringLiteral("4111 1111 1111 1111"));
    draw(plainLine, QStringLiteral("Quarterly notes here"));
    return picture;
}

// A movie of one still picture. The tests of a suite make the same takes over and over (a table
// of cases, each test again): each picture, length, rate and kind of file is encoded once a
// process, and later takes get a copy of that movie.
inline void writeMovieOf(const QString& path, const QImage& picture, double seconds, int fps = 10) {
    static QTemporaryDir kept;
    static std::map<QByteArray, QString> written;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes()));
    const QByteArray key = hash.result().toHex() + ' ' + QByteArray::number(picture.width()) + 'x' +
                           QByteArray::number(picture.height()) + ' ' + QByteArray::number(int(picture.format())) + ' ' +
                           QByteArray::number(seconds) + ' ' + QByteArray::number(fps) + ' ' +
                           QFileInfo(path).suffix().toUtf8();
    if (const auto it = written.find(key); it != written.end()) {
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(it->second, path)) << path.toStdString();
        return;
    }
    const Frame frame = Frame::fromImage(picture);
    writeMovie(path, picture.width(), picture.height(), seconds, fps, 2'000'000, [&](int) { return frame; });
    if (::testing::Test::HasFatalFailure() || !kept.isValid()) return;
    const QString copy = kept.filePath(QString::number(written.size()) + QLatin1Char('.') + QFileInfo(path).suffix());
    if (QFile::copy(path, copy)) written.emplace(key, copy);
}

// A desktop take as the recorder leaves it: the screen and camera movies, the sources naming the
// recorded style, and the movie of the live canvas, drawn by the capture compositor (the clear
// screen, and the empty camera of a take made without one).
struct DesktopTake {
    QString movie;
    bool camera = true;
    DesktopStyle style;

    // `content`: where the captured area or window lies in the screen movie's picture (unit
    // square), as an area or window take records it; none: the whole display.
    void write(const QString& path, bool withCamera, const DesktopStyle& recorded, std::optional<Rect> content = std::nullopt) {
        movie = path;
        camera = withCamera;
        style = recorded;
        ASSERT_TRUE(files::ensureFolder(files::sidecarFolder(movie)));
        const QImage screen = screenPicture();
        writeMovieOf(files::sidecarPath(movie, ".screen.mov"), screen, 1.0);
        QImage cameraPicture(takeCameraSize, QImage::Format_RGB32);
        cameraPicture.fill(QColor(40, 160, 60));
        if (camera) writeMovieOf(files::sidecarPath(movie, ".camera.mov"), cameraPicture, 1.0);

        Layout layout;
        layout.mode = CaptureMode::desktop;
        layout.desktop = style;
        SourceInfo info;
        SourceInfo::Frame frame;
        frame.layout = layout;
        frame.content = content;
        info.frames = {frame};
        info.hasScreen = true;
        info.hasCamera = camera;
        ASSERT_TRUE(SourceStore::save(info, movie).ok());

        DesktopCompositor compositor;
        const Frame live = Frame::allocate(int(takeCanvas.width), int(takeCanvas.height));
        compositor.composeDesktop(layout, camera ? Frame::fromImage(cameraPicture) : Frame(), Frame::fromImage(screen), live);
        writeMovieOf(movie, live.image().copy(), 1.0);
    }

    // The privacy scan's track: the card number found on every still.
    void writeScan() const {
        PrivacyTrack track;
        for (int i = 0; i <= 2; ++i)
            track.frames.push_back({i * 0.5, {PrivacyTrack::Spot{cardNumberLine, PrivacyTrack::Kind::text}}});
        ASSERT_TRUE(PrivacyStore::save(track, movie).ok());
    }

    void editStyle(const DesktopStyle& edited) const {
        EditDocument d(1.0);
        d.desktop = edited;
        ASSERT_TRUE(EditStore::save(d, movie).ok());
    }

    // A rectangle of the screen (unit) as a rectangle of a picture of the whole canvas.
    QRect onPicture(const Rect& ofScreen, QSize picture) const {
        const Rect s = style.screenRect(takeCanvas, takeScreenSize);
        const double kx = picture.width() / takeCanvas.width, ky = picture.height() / takeCanvas.height;
        return QRectF((s.minX() + ofScreen.minX() * s.width()) * kx, (s.minY() + ofScreen.minY() * s.height()) * ky,
                      ofScreen.width() * s.width() * kx, ofScreen.height() * s.height() * ky)
            .toAlignedRect();
    }
    // The middle of the camera bubble the recorded style asks for, on a picture of the canvas.
    QPoint bubbleCentre(QSize picture) const {
        const Rect r = *style.cameraRect(takeCanvas);
        return QPoint(int(r.midX() * picture.width() / takeCanvas.width),
                      int(r.midY() * picture.height() / takeCanvas.height));
    }
};

// How sharp a region is: the mean difference between neighbouring pixels' grey, which text
// raises and a blur takes away.
inline double sharpness(const QImage& picture, const QRect& region) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const QRect r = region.intersected(grey.rect().adjusted(0, 0, -1, 0));
    double sum = 0;
    qint64 n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = r.left(); x <= r.right(); ++x, ++n) sum += std::abs(int(line[x + 1]) - int(line[x]));
    }
    return n ? sum / double(n) : 0;
}

inline int lightness(const QImage& picture, QPoint at) { return picture.pixelColor(at).lightness(); }

inline QImage rawFrame(const QString& movie, QSize size) {
    FrameGrabber::Options options;
    options.maximumSize = Size{double(size.width()), double(size.height())};
    auto grabber = FrameGrabber::open(movie, options);
    if (!grabber) return {};
    auto grabbed = grabber->frame(0.4);
    return grabbed ? grabbed->frame.image().convertToFormat(QImage::Format_RGB32) : QImage();
}

struct Shown {
    bool cardNumber;  // the card number reads clearly
    bool plain;       // the plain line reads clearly
};

// What a picture of the take shows, against the recorded movie at the same size, which shows
// everything in clear and, without a camera, the empty camera.
inline void expectShows(const DesktopTake& take, const QImage& picture, Shown shown, const std::string& what) {
    ASSERT_FALSE(picture.isNull()) << what;
    ASSERT_NEAR(double(picture.width()) / picture.height(), takeCanvas.width / takeCanvas.height, 0.02) << what;
    const QImage raw = rawFrame(take.movie, picture.size());
    ASSERT_EQ(raw.size(), picture.size()) << what;
    const auto expectLine = [&](const Rect& line, bool clear, const char* name) {
        const QRect r = take.onPicture(line, picture.size());
        const double reference = sharpness(raw, r);
        ASSERT_GT(reference, 3) << what << ": the movie shows the " << name << " in clear";
        const double seen = sharpness(picture, r);
        if (clear) EXPECT_GT(seen, 0.5 * reference) << what << ": the " << name << " reads";
        else EXPECT_LT(seen, 0.2 * reference) << what << ": the " << name << " is blurred";
    };
    expectLine(cardNumberLine, shown.cardNumber, "card number");
    expectLine(plainLine, shown.plain, "plain line");
    if (!take.camera) {
        const QPoint bubble = take.bubbleCentre(picture.size());
        ASSERT_LT(lightness(raw, bubble), 60) << what << ": the movie shows the empty camera";
        EXPECT_GT(lightness(picture, bubble), 150) << what << ": no empty camera";
    }
}

}  // namespace tessary::test
