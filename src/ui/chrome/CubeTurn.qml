import QtQuick
import Tessary.Ui.Chrome

// The page turn of the inspectors: when `face` changes what it shows, the picture it showed last
// turns away about one vertical edge while `face` turns in about that same, moving edge, like two
// faces of a cube. Declare it beside the face, in a parent that clips, and call `turn(forward)`
// in the same event that changes the face (forward: the new page arrives from the right).
//
// The old picture is the last frame the face was drawn with, kept in a texture that follows the
// face until the turn freezes it; so nothing of the old page has to live on.
Item {
    id: cube
    required property Item face
    property bool forward: true
    // How far the turn has come: 0 at its start, 1 when done.
    property real progress: 1
    readonly property bool turning: progress < 1
    readonly property real side: forward ? 1 : -1
    readonly property int duration: Theme.panelDuration

    x: face.x
    y: face.y
    width: face.width
    height: face.height

    function turn(towardsLater) {
        old.live = false  // the texture now holds the page as it was last drawn
        forward = towardsLater
        spring.restart()
    }

    // A face at progress p (0 faces the viewer, 1 has turned away) on side s turns about its
    // leading edge for s > 0 and its trailing edge otherwise, by s × 90° × p, moves by s × p × its
    // width, and is not drawn past 0.98. The new page is on side s at 1 − progress, the old one
    // on side −s at progress, so their hinges stand at the same x throughout.
    Rotation {
        id: inRotation
        axis { x: 0; y: 1; z: 0 }
        origin.x: cube.side > 0 ? 0 : cube.width
        origin.y: cube.height / 2
        angle: cube.side * -90 * (1 - cube.progress)
    }
    Translate {
        id: inShift
        x: cube.side * (1 - cube.progress) * cube.width
    }
    Component.onCompleted: cube.face.transform = [inRotation, inShift]
    Binding { target: cube.face; property: "opacity"; value: 1 - cube.progress > 0.98 ? 0 : 1; when: cube.turning }

    // Holds the old picture; a zero-sized clip keeps it drawn (so its texture follows the face)
    // without showing it while no turn runs.
    Item {
        objectName: "cubeOldFace"
        width: cube.turning ? cube.width : 0
        height: cube.height
        clip: !cube.turning
        visible: !cube.turning || cube.progress <= 0.98
        ShaderEffectSource {
            id: old
            width: cube.width
            height: cube.height
            sourceItem: cube.face
            live: true
            hideSource: false
            transform: [
                Rotation {
                    axis { x: 0; y: 1; z: 0 }
                    origin.x: -cube.side > 0 ? 0 : cube.width
                    origin.y: cube.height / 2
                    angle: -cube.side * -90 * cube.progress
                },
                Translate { x: -cube.side * cube.progress * cube.width }
            ]
        }
    }

    NumberAnimation {
        id: spring
        target: cube
        property: "progress"
        from: 0
        to: 1
        duration: cube.duration
        easing.type: Easing.OutCubic
        onStopped: old.live = true
    }
}
