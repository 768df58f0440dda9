#pragma once

#include <QImage>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tessary {

// A running application's icon for the views, found by its process id off the GUI thread (the
// display server is asked about every window on screen). `image` is null until the icon is
// found, and stays null for a process without one; a new process id drops the old icon at once.
//
// GUI thread.
class AppIconSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int processID READ processID WRITE setProcessID NOTIFY processIDChanged)
    // The side, in pixels, the icon is drawn at; picks the nearest of the sizes an icon offers.
    Q_PROPERTY(int pixelSize READ pixelSize WRITE setPixelSize NOTIFY pixelSizeChanged)
    Q_PROPERTY(QImage image READ image NOTIFY imageChanged)

public:
    explicit AppIconSource(QObject* parent = nullptr) : QObject(parent) {}

    int processID() const { return m_processID; }
    void setProcessID(int processID);
    int pixelSize() const { return m_pixelSize; }
    void setPixelSize(int pixelSize);
    QImage image() const { return m_image; }

signals:
    void processIDChanged();
    void pixelSizeChanged();
    void imageChanged();

private:
    void load();

    int m_processID = 0;
    int m_pixelSize = 64;
    quint64 m_request = 0;  // answers to older requests are dropped
    QImage m_image;
};

}  // namespace tessary
