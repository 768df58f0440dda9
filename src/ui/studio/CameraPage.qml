import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Studio

// The camera: which one, mirrored or not, and its zoom in its panel.
PageScroll {
    id: cameraPage
    required property StudioPage page
    readonly property var studio: page.studio

    FormSection {
        title: "Camera"
        Text {
            visible: cameraPage.studio && cameraPage.studio.cameras.length === 0
            width: parent.width; wrapMode: Text.WordWrap
            text: cameraPage.studio && cameraPage.studio.cameraAccess === "denied"
                  ? "Camera access is turned off in your desktop's settings." : "Connect a camera."
            color: Theme.secondary; font.pixelSize: 12
        }
        Repeater {
            model: cameraPage.studio ? cameraPage.studio.cameras : []
            SelectRow {
                required property var modelData
                width: parent.width
                text: modelData.name
                symbol: "video"
                selected: cameraPage.studio.cameraID === modelData.id
                onClicked: cameraPage.studio.cameraID = modelData.id
            }
        }
    }
    FormSection {
        ToggleRow {
            text: "Mirror camera"
            symbol: "arrow.left.and.right.righttriangle.left.righttriangle.right"
            checked: cameraPage.page.mirrorCamera
            onToggled: cameraPage.page.toggleMirror()
        }
        ZoomRow { page: cameraPage.page; panel: "camera" }
    }
}
