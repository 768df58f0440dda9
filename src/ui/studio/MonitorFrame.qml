import QtQuick

// The monitor's bezel and stand around a 16:9 screen.
Item {
    id: frame
    property var metrics
    readonly property real b: metrics.bezel
    readonly property real d: metrics.deviceWidth
    readonly property real stand: metrics.standHeight
    Rectangle {
        width: frame.d
        height: frame.metrics.screenHeight + 2 * frame.b
        radius: 1.6 * frame.b
        border.width: 1
        border.color: Qt.rgba(0.35, 0.35, 0.35, 1)
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0.16, 0.16, 0.16, 1) }
            GradientStop { position: 1; color: Qt.rgba(0.07, 0.07, 0.07, 1) }
        }
    }
    Rectangle {  // neck
        x: (frame.d - width) / 2
        y: frame.metrics.screenHeight + 2 * frame.b
        width: 0.12 * frame.d; height: 0.72 * frame.stand
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0.30, 0.30, 0.30, 1) }
            GradientStop { position: 1; color: Qt.rgba(0.16, 0.16, 0.16, 1) }
        }
    }
    Rectangle {  // foot
        x: (frame.d - width) / 2
        y: frame.metrics.screenHeight + 2 * frame.b + 0.72 * frame.stand
        width: 0.26 * frame.d; height: 0.28 * frame.stand
        radius: height / 2
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0.34, 0.34, 0.34, 1) }
            GradientStop { position: 1; color: Qt.rgba(0.18, 0.18, 0.18, 1) }
        }
    }
}
