import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome

// Our colour panel: a saturation-brightness field, a hue strip, an optional opacity strip and a
// hex field. Every change is reported at once through `picked(color)`; the owner passes the
// colour back in through `color`.
Popup {
    id: popup
    property color color: "white"
    property bool showsOpacity: false
    signal picked(color color)
    padding: 12
    modal: false
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // Hue is kept apart so a grey (no hue of its own) does not reset the strip.
    property real hue: 0
    onOpened: hue = Math.max(0, color.hsvHue)
    function emitHsv(h, s, v) {
        const c = Qt.hsva(h, s, v, 1)
        picked(Qt.rgba(c.r, c.g, c.b, popup.color.a))
    }

    background: Rectangle { radius: 10; color: Theme.control; border.color: Qt.rgba(1, 1, 1, 0.12) }
    contentItem: Column {
        spacing: 10
        width: 200

        Item {
            id: field
            objectName: "colorField"
            width: 200; height: 140
            Rectangle { anchors.fill: parent; radius: 6; color: Qt.hsva(popup.hue, 1, 1, 1) }
            Rectangle {
                anchors.fill: parent; radius: 6
                gradient: Gradient { orientation: Gradient.Horizontal; GradientStop { position: 0; color: "white" } GradientStop { position: 1; color: "#00ffffff" } }
            }
            Rectangle {
                anchors.fill: parent; radius: 6
                gradient: Gradient { GradientStop { position: 0; color: "#00000000" } GradientStop { position: 1; color: "black" } }
            }
            Rectangle {
                width: 12; height: 12; radius: 6
                x: popup.color.hsvSaturation * field.width - 6
                y: (1 - popup.color.hsvValue) * field.height - 6
                color: "transparent"; border.width: 2; border.color: "white"
            }
            MouseArea {
                Accessible.role: Accessible.Slider
                Accessible.name: "Saturation and brightness"
                anchors.fill: parent
                function pick(mouse) {
                    popup.emitHsv(popup.hue, Math.min(1, Math.max(0, mouse.x / width)),
                                  1 - Math.min(1, Math.max(0, mouse.y / height)))
                }
                onPressed: (mouse) => pick(mouse)
                onPositionChanged: (mouse) => pick(mouse)
            }
        }
        Item {
            id: hueStrip
            objectName: "hueStrip"
            width: 200; height: 12
            Rectangle {
                anchors.fill: parent; radius: 6
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0 / 6; color: "#ff0000" }
                    GradientStop { position: 1 / 6; color: "#ffff00" }
                    GradientStop { position: 2 / 6; color: "#00ff00" }
                    GradientStop { position: 3 / 6; color: "#00ffff" }
                    GradientStop { position: 4 / 6; color: "#0000ff" }
                    GradientStop { position: 5 / 6; color: "#ff00ff" }
                    GradientStop { position: 6 / 6; color: "#ff0000" }
                }
            }
            Rectangle { x: popup.hue * hueStrip.width - 3; width: 6; height: parent.height; radius: 3; color: "transparent"; border.width: 2; border.color: "white" }
            MouseArea {
                Accessible.role: Accessible.Slider
                Accessible.name: "Hue"
                anchors.fill: parent
                function pick(mouse) {
                    popup.hue = Math.min(0.999, Math.max(0, mouse.x / width))
                    popup.emitHsv(popup.hue, Math.max(popup.color.hsvSaturation, 0), popup.color.hsvValue)
                }
                onPressed: (mouse) => pick(mouse)
                onPositionChanged: (mouse) => pick(mouse)
            }
        }
        Item {
            id: alphaStrip
            objectName: "opacityStrip"
            visible: popup.showsOpacity
            width: 200; height: 12
            Rectangle {
                anchors.fill: parent; radius: 6
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Qt.rgba(popup.color.r, popup.color.g, popup.color.b, 0) }
                    GradientStop { position: 1; color: Qt.rgba(popup.color.r, popup.color.g, popup.color.b, 1) }
                }
                border.width: 1; border.color: Qt.rgba(1, 1, 1, 0.2)
            }
            Rectangle { x: popup.color.a * alphaStrip.width - 3; width: 6; height: parent.height; radius: 3; color: "transparent"; border.width: 2; border.color: "white" }
            MouseArea {
                Accessible.role: Accessible.Slider
                Accessible.name: "Opacity"
                anchors.fill: parent
                function pick(mouse) {
                    const a = Math.min(1, Math.max(0, mouse.x / width))
                    popup.picked(Qt.rgba(popup.color.r, popup.color.g, popup.color.b, a))
                }
                onPressed: (mouse) => pick(mouse)
                onPositionChanged: (mouse) => pick(mouse)
            }
        }
        Row {
            spacing: 8
            Rectangle { width: 26; height: 26; radius: 6; color: popup.color; border.width: 1; border.color: Qt.rgba(1, 1, 1, 0.25) }
            TextField {
                id: hex
                objectName: "hexField"
                width: 166
                text: Qt.rgba(popup.color.r, popup.color.g, popup.color.b, 1).toString().slice(1).toUpperCase()
                validator: RegularExpressionValidator { regularExpression: /[0-9A-Fa-f]{6}/ }
                onEditingFinished: {
                    if (!acceptableInput) return
                    const c = Qt.color("#" + text)
                    popup.hue = Math.max(0, c.hsvHue)
                    popup.picked(Qt.rgba(c.r, c.g, c.b, popup.color.a))
                }
            }
        }
    }
}
