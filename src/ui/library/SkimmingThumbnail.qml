import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Library

// The picture of a recording's card. Under the pointer it skims: the library loads the
// recording's filmstrip and the frame under the pointer shows, with a progress bar along the
// bottom edge and a hint of what a click does. Leaving before the strip came cancels its load.
Item {
    id: thumb
    required property var page
    required property string path
    property var facts: ({})
    property real corner: 14
    property bool large: false
    property bool over: false
    signal clicked(bool control)
    signal menuRequested(real x, real y)

    Component.onCompleted: if (page.library && path !== "") page.library.want(path)
    onPathChanged: if (page.library && path !== "") page.library.want(path)

    // The resting shadow is a plain offset shape; the glow of the hovered card is made only
    // while the pointer is over it, so a scrolled page builds no shader items.
    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 4
        anchors.bottomMargin: -4
        radius: thumb.corner
        color: Qt.rgba(0, 0, 0, 0.25)
        visible: !thumb.over
    }
    Loader {
        anchors.fill: parent
        active: thumb.over
        sourceComponent: RoundedGlow {
            anchors.topMargin: 8
            anchors.bottomMargin: -8
            glowRadius: 18
            cornerRadius: thumb.corner + glowRadius
            color: Qt.rgba(0.04, 0.52, 1, 0.35)
        }
    }

    LibraryPicture {
        id: picture
        objectName: "thumbnailPicture"
        anchors.fill: parent
        pictures: thumb.page.pictures
        path: thumb.path
        large: thumb.large
        skimming: thumb.over
        corner: thumb.corner
        accent: Theme.accent
    }

    Loader {
        active: !picture.hasPicture
        anchors.centerIn: parent
        sourceComponent: SymbolIcon {
            width: 26; height: 26
            symbol: thumb.facts.empty ? "exclamationmark.triangle" : "film"
            color: Theme.tertiary
        }
    }

    KindBadge {
        objectName: "kindBadge"
        x: 9; y: 9
        title: thumb.facts.kindTitle || ""
        symbol: thumb.facts.kindSymbol || ""
        tint: thumb.facts.kindColor || "gray"
    }

    Item {
        anchors.fill: parent
        anchors.margins: 9
        Loader {
            active: thumb.over
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            sourceComponent: Rectangle {
                objectName: "actionHint"
                width: 23; height: 23
                radius: width / 2
                color: Qt.rgba(1, 1, 1, 0.2)
                SymbolIcon {
                    anchors.centerIn: parent
                    width: 11; height: 11
                    symbol: thumb.facts.isExport ? "play.fill" : "slider.horizontal.3"
                    color: "white"
                }
            }
        }
        Rectangle {
            objectName: "durationChip"
            visible: (thumb.facts.duration || 0) > 0
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            width: durationText.implicitWidth + 14
            height: durationText.implicitHeight + 6
            radius: height / 2
            color: Qt.rgba(0, 0, 0, 0.5)
            Text {
                id: durationText
                anchors.centerIn: parent
                text: thumb.facts.durationText || ""
                color: "white"
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: thumb.corner
        color: "transparent"
        border.width: thumb.over ? 2 : 1
        border.color: thumb.over ? Qt.rgba(0.04, 0.52, 1, 0.9) : Qt.rgba(1, 1, 1, 0.09)
    }

    HoverHandler {
        id: skim
        objectName: "skimArea"
        onHoveredChanged: {
            if (hovered) {
                thumb.over = true
                if (thumb.page.library) thumb.page.library.loadFilmstrip(thumb.path, thumb.large)
            } else {
                thumb.over = false
                if (thumb.page.library) thumb.page.library.cancelFilmstrip(thumb.path)
            }
        }
        onPointChanged: if (hovered) picture.position = picture.skimPosition(point.position.x, thumb.width)
    }
    MouseArea {
        Accessible.role: Accessible.Button
        Accessible.name: thumb.facts.tip || thumb.path.substring(thumb.path.lastIndexOf("/") + 1)
        Accessible.description: "Click to open in the editor"
        Accessible.onPressAction: thumb.clicked(false)
        activeFocusOnTab: true
        Keys.onSpacePressed: thumb.clicked(false)
        Keys.onReturnPressed: thumb.clicked(false)
        FocusRing { corner: thumb.corner }
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: (mouse) => {
            if (mouse.button === Qt.RightButton)
                thumb.menuRequested(mouse.x, mouse.y)
            else
                thumb.clicked((mouse.modifiers & Qt.ControlModifier) !== 0)
        }
    }
}
