import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Editor
import Tessary.Ui.Inspector

// The camera pane's "Style" page of a desktop recording: sharpening, the crop (chosen in the
// crop sheet), the mirror and face tracking of the separately recorded camera, with the
// progress of the face scan while it runs. Each change rewrites one field of the desktop style
// in force and hands the whole style to the editor.
Flickable {
    id: page
    required property EditorModel editor
    readonly property var style: paneValues.desktopStyle
    readonly property bool hasCrop: style.cameraCrop !== undefined && style.cameraCrop !== null
    contentHeight: body.height + 24
    clip: true

    InspectorValues { id: paneValues; editor: page.editor }

    Column {
        id: body
        x: 16; y: 12
        width: page.width - 32
        FormSection {
            objectName: "cameraStyleSection"
            title: "Camera style"
            ValueSlider {
                objectName: "sharpen"
                title: "Sharpen"
                from: 0; to: 1
                value: page.style.sharpen || 0
                hasReset: true; reset: 0
                unit: function(v) { return paneValues.amount(v) }
                onChanged: (v, editing) => paneValues.setDesktopField("sharpen", v, editing)
            }
            Item {
                width: parent.width; height: cropButton.implicitHeight
                Button {
                    id: cropButton
                    objectName: "cropCamera"
                    text: "Crop Camera\u2026"
                    icon.name: "crop"
                    onClicked: sheet.open()
                }
                Button {
                    objectName: "resetCrop"
                    visible: page.hasCrop
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    flat: true
                    text: "Reset Crop"
                    onClicked: paneValues.setDesktopField("cameraCrop", null, false)
                }
            }
            ToggleRow {
                objectName: "mirrorCamera"
                text: "Mirror horizontally"
                checked: paneValues.cameraMirror
                onToggled: (on) => paneValues.setDesktopField("cameraMirror", on, false)
            }
            ToggleRow {
                objectName: "faceTracking"
                text: "Face tracking"
                symbol: "person.crop.square.badge.camera"
                subtitle: "Keeps the camera centered on your face as you move. Found on this computer, nothing is sent anywhere."
                checked: page.style.faceTracking === true
                onToggled: (on) => paneValues.setDesktopField("faceTracking", on, false)
            }
            Column {
                objectName: "faceProgress"
                visible: paneValues.faceProgress !== ""
                width: parent.width
                spacing: 4
                Text {
                    objectName: "faceProgressText"
                    text: paneValues.faceProgress
                    color: Theme.secondary; font.pixelSize: 11
                }
                ProgressBar { width: parent.width; from: 0; to: 1; value: paneValues.faceFraction }
            }
        }
    }

    CameraCropSheet {
        id: sheet
        editor: page.editor
        mirror: paneValues.cameraMirror
        initial: page.hasCrop ? page.style.cameraCrop : null
        onConfirmed: (crop) => paneValues.setDesktopField("cameraCrop", crop, false)
    }
}
