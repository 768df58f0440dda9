import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Tessary.Ui.Chrome

// Covers the whole window while the application downloads or installs an update of itself,
// and takes every click meanwhile. Draws nothing and lets clicks through when no update runs.
Item {
    id: overlay

    // The updater whose phase is shown.
    required property var updater
    // What lies beneath, frosted behind the overlay; optional.
    property Item backdrop: null

    readonly property bool shown: updater.phaseName !== ""
    // The software scene graph runs no shaders: there the backdrop is frosted by drawing it
    // small and stretching it back smoothly, and the icon's shadow is drawn without one.
    readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software

    anchors.fill: parent
    visible: opacity > 0
    opacity: shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }

    ShaderEffectSource {
        id: behind
        anchors.fill: parent
        sourceItem: overlay.backdrop
        visible: overlay.software && overlay.backdrop !== null
        textureSize: overlay.software ? Qt.size(Math.ceil(width / 24), Math.ceil(height / 24)) : Qt.size(0, 0)
        smooth: true
        live: overlay.visible
        hideSource: overlay.visible
    }
    FastBlur {
        anchors.fill: parent
        source: behind
        radius: 48
        visible: !overlay.software && overlay.backdrop !== null
    }
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.45)
    }

    // Swallows every press, click and wheel so nothing beneath can be started.
    MouseArea {
        Accessible.ignored: true
        anchors.fill: parent
        enabled: overlay.shown
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onClicked: {}
        onWheel: wheel => wheel.accepted = true
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 18

        Image {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 84
            Layout.preferredHeight: 84
            Layout.topMargin: 40
            source: "qrc:/qt/qml/Tessary/App/icons/brimvo-studio.svg"
            sourceSize: Qt.size(168, 168)
            layer.enabled: !overlay.software
            layer.effect: DropShadow {
                color: Qt.rgba(0, 0, 0, 0.4)
                radius: 14
                samples: 29
                horizontalOffset: 0
                verticalOffset: 8
            }
            RoundedGlow {  // the icon's rounded square, blurred, beneath it
                visible: overlay.software
                z: -1
                x: 5; y: 5 + 8
                width: 74; height: 74
                glowRadius: 14
                cornerRadius: 17 + glowRadius
                color: Qt.rgba(0, 0, 0, 0.4)
            }
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 5
            Label {
                objectName: "updateTitle"
                Layout.alignment: Qt.AlignHCenter
                text: "Updating Brimvo Studio"
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: "white"
            }
            Label {
                objectName: "updateVersion"
                Layout.alignment: Qt.AlignHCenter
                text: overlay.updater.incomingVersion !== "" ? "Version " + overlay.updater.incomingVersion
                                                             : "A new version is on its way"
                font.pixelSize: 16
                color: Qt.rgba(1, 1, 1, 0.6)
            }
        }
        ProgressBar {
            objectName: "updateProgress"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 240
            from: 0
            to: 1
            value: Math.max(0, Math.min(1, overlay.updater.progress))
            indeterminate: overlay.updater.phaseName === "installing"
            // Accent fill on a faint track.
            palette.dark: "#0a84ff"
            palette.midlight: Qt.rgba(1, 1, 1, 0.15)
        }
        Label {
            objectName: "updateStatus"
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 40
            text: overlay.updater.phaseName === "installing" ? "Installing\u2026 Brimvo Studio reopens in a moment."
                                                             : "Downloading\u2026"
            font.pixelSize: 12
            color: Qt.rgba(1, 1, 1, 0.6)
        }
    }
}
