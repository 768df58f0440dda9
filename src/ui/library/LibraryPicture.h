#pragma once

#include "studio/LibraryPictures.h"

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tessary {

// The picture area of a recording's card: the recording's picture fitted inside a blurred,
// widened copy of its thumbnail, the darkening towards the bottom edge and, while skimming, the
// filmstrip frame under the pointer with the progress bar; all clipped to a rounded rectangle.
// Pictures are read from the library's picture store each time it is drawn, so one that
// arrives later shows at once. GUI thread.
class LibraryPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tessary::LibraryPictures* pictures READ pictures WRITE setPictures NOTIFY picturesChanged)
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(bool large READ large WRITE setLarge NOTIFY largeChanged)
    Q_PROPERTY(bool skimming READ skimming WRITE setSkimming NOTIFY skimmingChanged)
    Q_PROPERTY(double position READ position WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(double corner READ corner WRITE setCorner NOTIFY cornerChanged)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY accentChanged)
    // Only the blurred thumbnail filling the whole area (the large card's background).
    Q_PROPERTY(bool backdropOnly READ backdropOnly WRITE setBackdropOnly NOTIFY backdropOnlyChanged)
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY shownChanged)
    Q_PROPERTY(int frameCount READ frameCount NOTIFY shownChanged)
    Q_PROPERTY(int frameIndex READ frameIndex NOTIFY shownChanged)

public:
    explicit LibraryPicture(QQuickItem* parent = nullptr);

    LibraryPictures* pictures() const { return m_pictures; }
    void setPictures(LibraryPictures* pictures);
    QString path() const { return m_path; }
    void setPath(const QString& path);
    bool large() const { return m_large; }
    void setLarge(bool large);
    bool skimming() const { return m_skimming; }
    void setSkimming(bool skimming);
    double position() const { return m_position; }
    void setPosition(double position);
    double corner() const { return m_corner; }
    void setCorner(double corner);
    QColor accent() const { return m_accent; }
    void setAccent(const QColor& accent);

    bool backdropOnly() const { return m_backdropOnly; }
    void setBackdropOnly(bool on);
    bool hasPicture() const { return !mainPicture().isNull(); }
    int frameCount() const;
    // The filmstrip frame shown while skimming; -1 when the still picture shows.
    int frameIndex() const;

    // The frame under the pointer: ⌊position × n⌋, never past the last frame.
    static int frameAt(double position, int count);
    // The pointer's horizontal place as a fraction of the width, within 0 ... 0.999; a width of
    // 1 or less uses the coordinate itself.
    Q_INVOKABLE static double skimPosition(double x, double width);

    void paint(QPainter* painter) override;

signals:
    void picturesChanged();
    void pathChanged();
    void largeChanged();
    void skimmingChanged();
    void positionChanged();
    void cornerChanged();
    void accentChanged();
    void backdropOnlyChanged();
    void shownChanged();

private:
    QImage mainPicture() const;
    QImage backdropPicture() const;
    void picturesArrived();

    QPointer<LibraryPictures> m_pictures;
    QString m_path;
    bool m_large = false;
    bool m_skimming = false;
    bool m_backdropOnly = false;
    double m_position = 0;
    double m_corner = 14;
    QColor m_accent = QColor(0x0A, 0x84, 0xFF);
    qint64 m_shownKey = 0;  // the picture last drawn, to redraw only when ours changed
    qint64 m_backdropKey = 0;
    QImage m_blurred;  // the backdrop, made small so that drawing it large blurs it
};

}  // namespace tessary
