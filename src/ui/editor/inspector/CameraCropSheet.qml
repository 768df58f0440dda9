import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Editor
import Tessary.Ui.Inspector

// The "Crop camera" sheet: a still of the separately recorded camera with the crop rectangle,
// its eight handles, the aspect presets and the size and position in pixels. The rectangle is
// the sheet's own until "Confirm Changes" hands it back (nothing for the whole picture);
// "Discard Changes" closes without a word. Esc discards, Return confirms.
Popup {
    id: sheet
    objectName: "cropSheet"
    property EditorModel editor
    property bool mirror: true
    // The stored crop in its stored form, or null for the whole picture.
    property var initial: null
    signal confirmed(var crop)

    parent: Overlay.overlay
    anchors.centerIn: Overlay.overlay
    width: 900; height: 640
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    onOpened: crop.start(sheet.initial)
    onClosed: crop.endGesture()

    background: Rectangle {
        radius: 12
        color: Theme.window
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.1)
    }

    CameraCrop { id: crop; editor: sheet.editor }

    function confirm() {
        // A number typed but not yet committed (Return went to the sheet) still counts.
        for (const field of [widthField, heightField, xField, yField]) field.commit()
        sheet.confirmed(crop.result())
        sheet.close()
    }
    Shortcut { sequences: ["Return", "Enter"]; enabled: sheet.opened; onActivated: sheet.confirm() }
    Shortcut { sequence: "Esc"; enabled: sheet.opened; onActivated: sheet.close() }

    component PixelField: TextField {
        id: field
        property string key
        property int number: 0
        width: 66
        horizontalAlignment: TextInput.AlignHCenter
        font.family: "monospace"
        validator: IntValidator { bottom: 0 }
        text: String(number)
        function commit() {
            const v = parseInt(field.text)
            if (!isNaN(v) && v !== field.number) crop.setField(field.key, v)
            field.text = Qt.binding(() => String(field.number))
        }
        onEditingFinished: commit()
    }
    component Secondary: Text { color: Theme.secondary; font.pixelSize: 13; anchors.verticalCenter: parent.verticalCenter }

    Column {
        anchors.fill: parent

        Item {
            id: toolbar
            width: parent.width; height: bar.height + 28
            Row {
                id: bar
                x: 14; y: 14
                width: parent.width - 28
                spacing: 10
                Text { id: heading; text: "Crop camera"; color: Theme.primary; font.pixelSize: 15; font.weight: Font.DemiBold; anchors.verticalCenter: parent.verticalCenter }
                Item { width: bar.width - heading.width - tools.width - 10; height: 1 }
                Row {
                    id: tools
                    spacing: 10
                    Secondary { text: "Size" }
                    PixelField { id: widthField; objectName: "cropWidth"; key: "width"; number: crop.fieldWidth }
                    Secondary { text: "\u00D7" }
                    PixelField { id: heightField; objectName: "cropHeight"; key: "height"; number: crop.fieldHeight }
                    Button {
                        objectName: "cropAspect"
                        text: crop.aspectTitle
                        icon.name: "aspectratio"
                        onClicked: aspectMenu.open()
                        Menu {
                            id: aspectMenu
                            y: parent.height
                            MenuItem { objectName: "aspect_free"; text: "Free"; onTriggered: crop.chooseAspect("") }
                            MenuSeparator {}
                            MenuItem { objectName: "aspect_wide"; text: "16:9"; onTriggered: crop.chooseAspect("wide") }
                            MenuItem { objectName: "aspect_classic"; text: "4:3"; onTriggered: crop.chooseAspect("classic") }
                            MenuItem { objectName: "aspect_square"; text: "1:1"; onTriggered: crop.chooseAspect("square") }
                            MenuItem { objectName: "aspect_tall"; text: "3:4"; onTriggered: crop.chooseAspect("tall") }
                            MenuItem { objectName: "aspect_vertical"; text: "9:16"; onTriggered: crop.chooseAspect("vertical") }
                        }
                    }
                    Secondary { text: "Position"; leftPadding: 6 }
                    PixelField { id: xField; objectName: "cropX"; key: "x"; number: crop.fieldX }
                    PixelField { id: yField; objectName: "cropY"; key: "y"; number: crop.fieldY }
                    Button {
                        objectName: "cropReset"
                        text: "Reset"
                        icon.name: "arrow.counterclockwise"
                        onClicked: crop.reset()
                    }
                }
            }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.separator }

        Item {
            width: parent.width
            height: sheet.height - toolbar.height - bottom.height - 2
            Item {
                id: canvas
                objectName: "cropCanvas"
                anchors.fill: parent
                anchors.margins: 24
                readonly property real pw: crop.pixels.width
                readonly property real ph: crop.pixels.height
                readonly property real s: Math.min(height / ph, width / pw)
                readonly property rect frame: Qt.rect((width - pw * s) / 2, (height - ph * s) / 2, pw * s, ph * s)
                readonly property rect view: Qt.rect(frame.x + crop.crop.x * frame.width, frame.y + crop.crop.y * frame.height,
                                                     crop.crop.width * frame.width, crop.crop.height * frame.height)

                PictureView {
                    objectName: "cropStill"
                    visible: crop.hasPicture
                    x: canvas.frame.x; y: canvas.frame.y
                    width: canvas.frame.width; height: canvas.frame.height
                    image: crop.picture
                    transform: Scale { xScale: sheet.mirror ? -1 : 1; origin.x: canvas.frame.width / 2 }
                }
                BusyIndicator { visible: !crop.hasPicture; running: visible; anchors.centerIn: parent }

                // The dimming: everything from the canvas's corner to the picture's far corner
                // but the crop.
                Repeater {
                    model: [
                        Qt.rect(0, 0, canvas.frame.x + canvas.frame.width, canvas.view.y),
                        Qt.rect(0, canvas.view.y + canvas.view.height, canvas.frame.x + canvas.frame.width,
                                canvas.frame.y + canvas.frame.height - canvas.view.y - canvas.view.height),
                        Qt.rect(0, canvas.view.y, canvas.view.x, canvas.view.height),
                        Qt.rect(canvas.view.x + canvas.view.width, canvas.view.y,
                                canvas.frame.x + canvas.frame.width - canvas.view.x - canvas.view.width, canvas.view.height)
                    ]
                    delegate: Rectangle {
                        required property var modelData
                        x: modelData.x; y: modelData.y
                        width: Math.max(0, modelData.width); height: Math.max(0, modelData.height)
                        color: Qt.rgba(0, 0, 0, 0.5)
                    }
                }

                // The crop frame with its thirds; dragging inside moves it.
                Rectangle {
                    id: cropFrame
                    objectName: "cropFrame"
                    x: canvas.view.x; y: canvas.view.y
                    width: canvas.view.width; height: canvas.view.height
                    color: "transparent"
                    border.width: 1.5; border.color: "white"
                    Repeater {
                        model: [1, 2]
                        delegate: Item {
                            required property int modelData
                            anchors.fill: parent
                            Rectangle { x: cropFrame.width * modelData / 3; width: 0.5; height: parent.height; color: Qt.rgba(1, 1, 1, 0.4) }
                            Rectangle { y: cropFrame.height * modelData / 3; height: 0.5; width: parent.width; color: Qt.rgba(1, 1, 1, 0.4) }
                        }
                    }
                    MouseArea {
                        Accessible.role: Accessible.Canvas
                        Accessible.name: "Crop camera"
                        Accessible.description: "Drag to move the crop"
                        anchors.fill: parent
                        cursorShape: Qt.OpenHandCursor
                        property point origin
                        property bool moving: false
                        onPressed: (m) => { origin = mapToItem(canvas, m.x, m.y); moving = false }
                        onPositionChanged: (m) => {
                            const p = mapToItem(canvas, m.x, m.y)
                            const tx = p.x - origin.x, ty = p.y - origin.y
                            if (!moving && Math.hypot(tx, ty) < 1) return
                            moving = true
                            crop.move(tx / canvas.frame.width, ty / canvas.frame.height)
                        }
                        onReleased: crop.endGesture()
                        onCanceled: crop.endGesture()
                    }
                }

                // The eight handles: corners, then the middles of the sides.
                Repeater {
                    model: [[-1, -1], [0, -1], [1, -1], [-1, 0], [1, 0], [-1, 1], [0, 1], [1, 1]]
                    delegate: MouseArea {
                        required property var modelData
                        objectName: "cropHandle_" + modelData[0] + "_" + modelData[1]
                        width: 26; height: 26
                        x: canvas.view.x + (modelData[0] + 1) * canvas.view.width / 2 - 13
                        y: canvas.view.y + (modelData[1] + 1) * canvas.view.height / 2 - 13
                        property point origin
                        onPressed: (m) => origin = mapToItem(canvas, m.x, m.y)
                        onPositionChanged: (m) => {
                            const p = mapToItem(canvas, m.x, m.y)
                            crop.resize(modelData[0], modelData[1], (p.x - origin.x) / canvas.frame.width,
                                        (p.y - origin.y) / canvas.frame.height)
                        }
                        onReleased: crop.endGesture()
                        onCanceled: crop.endGesture()
                        Rectangle {
                            anchors.centerIn: parent
                            width: 13; height: 13; radius: 6.5
                            color: "white"
                            border.width: 0.5; border.color: Qt.rgba(0, 0, 0, 0.3)
                        }
                    }
                }
            }
        }

        Rectangle { width: parent.width; height: 1; color: Theme.separator }
        Item {
            id: bottom
            width: parent.width; height: buttons.height + 28
            Row {
                id: buttons
                anchors.centerIn: parent
                spacing: 10
                Button { objectName: "discardCrop"; text: "Discard Changes"; onClicked: sheet.close() }
                Button { objectName: "confirmCrop"; text: "Confirm Changes"; highlighted: true; onClicked: sheet.confirm() }
            }
        }
    }
}
