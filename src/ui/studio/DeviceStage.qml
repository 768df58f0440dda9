import QtQuick
import Qt5Compat.GraphicalEffects
import Tessary.Ui.Chrome
import Tessary.Ui.Studio

// Frames a picture like the device it is made for: a monitor for landscape, a phone (or a
// 9:16 card without device frames) for vertical, a plain card for other shapes. The picture
// (the default children) is given exactly the size of the picture area.
Item {
    id: root
    required property StudioPage page
    property size available: Qt.size(400, 600)
    property bool landscape: false
    property real aspect: 0   // 0: none
    property bool plain: false
    default property alias content: picture.data

    readonly property bool deviceFrame: page.studio ? page.studio.showDeviceFrame : true
    readonly property bool overlay: page.studio ? page.studio.showPlatformOverlay : false
    readonly property string kind: StageGeometry.frame(aspect, plain, landscape, deviceFrame)
    readonly property var phone: StageGeometry.phone(available.width, available.height)
    readonly property var monitor: StageGeometry.monitor(available.width, available.height, deviceFrame)
    readonly property var card: StageGeometry.card(available.width, available.height,
                                                   kind === "plainCard" ? aspect : 9 / 16)

    width: kind === "phone" ? phone.deviceWidth
         : kind === "monitor" ? monitor.deviceWidth : card.width
    height: kind === "phone" ? phone.deviceHeight
          : kind === "monitor" ? monitor.screenHeight + 2 * monitor.bezel + monitor.standHeight : card.height

    // The picture area, placed per frame kind.
    readonly property rect pictureRect: kind === "phone"
        ? Qt.rect(phone.screenX + phone.canvasX, phone.screenY + phone.canvasY, phone.canvasWidth, phone.canvasHeight)
        : kind === "monitor" ? Qt.rect(monitor.bezel, monitor.bezel, monitor.screenWidth, monitor.screenHeight)
        : Qt.rect(0, 0, card.width, card.height)
    readonly property real cornerRadius: kind === "phone" ? 0 : kind === "monitor" ? (deviceFrame ? 4 : 14)
                                        : kind === "plainCard" ? 12 : 14

    RoundedGlow {  // the shadow of every frame
        x: 0; y: 18
        width: kind === "monitor" ? monitor.deviceWidth : parent.width
        height: kind === "monitor" ? monitor.screenHeight + 2 * monitor.bezel : parent.height
        glowRadius: 30
        cornerRadius: 40
        color: Qt.rgba(0, 0, 0, 0.45)
    }

    PhoneFrame {
        visible: root.kind === "phone"
        anchors.fill: parent
        metrics: root.phone
        showsAppChrome: root.overlay
    }

    MonitorFrame {
        visible: root.kind === "monitor" && root.deviceFrame
        metrics: root.monitor
    }

    Item {
        id: clipBox
        x: root.pictureRect.x; y: root.pictureRect.y
        width: root.pictureRect.width; height: root.pictureRect.height
        // The corners are rounded in the picture's layer: by a shader mask on the graphics
        // hardware, by clearing them (the cut last in the layer) on the software scene graph,
        // which runs no shaders; there what the layer holds is drawn at an opacity just under 1
        // (no visible change), else the layer would be taken as opaque and nothing shown behind
        // its corners.
        readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software
        layer.enabled: root.cornerRadius > 0
        layer.effect: software ? null : roundMask
        Component {
            id: roundMask
            OpacityMask {
                maskSource: Rectangle { width: clipBox.width; height: clipBox.height; radius: root.cornerRadius }
            }
        }
        Item {
            anchors.fill: parent
            opacity: clipBox.software && root.cornerRadius > 0 ? 0.999 : 1
            Item { id: picture; anchors.fill: parent }
            PlatformOverlay {
                anchors.fill: parent
                visible: root.overlay && !root.landscape && root.kind !== "plainCard"
            }
            Rectangle {  // the hairline of the cards
                visible: root.kind === "plainCard" || root.kind === "portraitCard"
                anchors.fill: parent
                radius: root.cornerRadius
                color: "transparent"
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.08)
            }
        }
        CornerCut {
            anchors.fill: parent
            visible: clipBox.software
            radius: root.cornerRadius
        }
    }
}
