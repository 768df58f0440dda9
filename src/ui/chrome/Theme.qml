pragma Singleton
import QtQuick

// The colours, type sizes and motion of every view. The application is drawn dark.
QtObject {
    readonly property color accent: "#0A84FF"
    // Links in text: the accent lightened to read well on the window's dark backgrounds.
    readonly property color link: "#409CFF"
    readonly property color window: "#1C1C1E"
    readonly property color inspector: "#232326"
    readonly property color control: "#2C2C2F"
    readonly property color controlHover: "#3A3A3E"
    readonly property color primary: "#F2F2F7"
    readonly property color secondary: "#98989F"
    readonly property color tertiary: "#636366"
    readonly property color separator: Qt.rgba(1, 1, 1, 0.1)
    readonly property color record: "#FF3B30"
    readonly property color warning: "#FF9F0A"

    readonly property string fontFamily: Qt.application.font.family
    readonly property real captionSize: 10
    readonly property real bodySize: 13
    readonly property real calloutSize: 12

    // Springs of the pages and panels as eased durations (ms): page switches and panel swaps.
    readonly property int pageDuration: 260
    readonly property int panelDuration: 360
    readonly property int framingDuration: 500
}
