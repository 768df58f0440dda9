#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tessary {

// StageMetrics for QML: the stage's room, frame choice and frame geometry as plain maps.
class StageGeometry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit StageGeometry(QObject* parent = nullptr) : QObject(parent) {}

    // {width, height}
    Q_INVOKABLE static QVariantMap available(double pageWidth, double pageHeight);
    // "plainCard", "monitor", "phone" or "portraitCard"; aspect <= 0 means none.
    Q_INVOKABLE static QString frame(double aspect, bool plain, bool landscape, bool deviceFrame);
    // {deviceWidth, deviceHeight, screenX, screenY, screenWidth, screenHeight, canvasX, canvasY,
    //  canvasWidth, canvasHeight, unit}
    Q_INVOKABLE static QVariantMap phone(double width, double height);
    // {deviceWidth, bezel, screenWidth, screenHeight, standHeight}
    Q_INVOKABLE static QVariantMap monitor(double width, double height, bool framed);
    // {width, height}
    Q_INVOKABLE static QVariantMap card(double width, double height, double aspect);
    // How many of the microphone's five level bars are lit.
    Q_INVOKABLE static int litBars(double level);
};

}  // namespace tessary
