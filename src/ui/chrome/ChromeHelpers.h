#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tessary {

// The chrome's pure rules, reachable from QML as the `Chrome` singleton, and the one signal
// every hover tip listens to: a menu of the application began tracking, so tips go away at
// once. Menus call menuWillOpen() when they open.
class ChromeHelpers : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Chrome)
    QML_SINGLETON

public:
    explicit ChromeHelpers(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE static QString clock(double seconds);
    Q_INVOKABLE static QString percent(double fraction);
    Q_INVOKABLE static double tipShift(double centreX, double textWidth, double contentWidth);
    Q_INVOKABLE static bool showsReset(double value, double reset, double lower, double upper);
    // The swatches as colours, and the index of the one matching `color` (-1 for none).
    Q_INVOKABLE static QVariantList swatches();
    Q_INVOKABLE static int swatchIndex(const QColor& color);

    Q_INVOKABLE void menuWillOpen() { emit menuOpened(); }

signals:
    void menuOpened();
};

}  // namespace tessary
