import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessary.Ui.Chrome
import Tessary.Ui.Library

// The large card of the latest recording: its large skimming picture beside "LATEST", the
// long date, the facts and the buttons Edit, Play and Show in Folder, on a blurred copy of
// its thumbnail.
Item {
    id: hero
    required property var page
    required property string path
    property var menu: null

    readonly property var facts: { page.factsRevision; return page.card(path) }

    implicitHeight: 260 + 48

    RoundedGlow {
        anchors.fill: parent
        anchors.topMargin: 14
        anchors.bottomMargin: -14
        glowRadius: 30
        cornerRadius: 26 + glowRadius
        color: Qt.rgba(0, 0, 0, 0.35)
    }
    Rectangle {
        anchors.fill: parent
        radius: 26
        color: Qt.rgba(0, 0, 0, 0.2)
    }
    LibraryPicture {
        anchors.fill: parent
        pictures: hero.page.pictures
        path: hero.path
        corner: 26
        backdropOnly: true
        opacity: 0.6
    }
    Rectangle {
        anchors.fill: parent
        radius: 26
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.1) }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.4) }
        }
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.1)
    }
    MouseArea {
        Accessible.ignored: true
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: (mouse) => { if (hero.menu) hero.menu.openFor(hero.path, hero.facts, hero, mouse.x, mouse.y) }
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 28

        SkimmingThumbnail {
            id: thumbnail
            objectName: "heroThumbnail"
            Layout.preferredWidth: Math.min(520, hero.width * 0.55)
            Layout.preferredHeight: 260
            page: hero.page
            path: hero.path
            facts: hero.facts
            corner: 18
            large: true
            onClicked: hero.page.edit(hero.path)
            onMenuRequested: (x, y) => { if (hero.menu) hero.menu.openFor(hero.path, hero.facts, thumbnail, x, y) }
        }

        ColumnLayout {
            spacing: 12
            Layout.alignment: Qt.AlignVCenter
            Text {
                text: "LATEST"
                color: Theme.secondary
                font.pixelSize: 11
                font.weight: Font.Black
                font.letterSpacing: 1.5
            }
            Text {
                objectName: "heroDate"
                text: hero.facts.longDate || ""
                color: Theme.primary
                font.pixelSize: 28
                font.bold: true
            }
            Row {
                spacing: 10
                KindBadge {
                    anchors.verticalCenter: parent.verticalCenter
                    title: hero.facts.kindTitle || ""
                    symbol: hero.facts.kindSymbol || ""
                    tint: hero.facts.kindColor || "gray"
                }
                Row {
                    visible: (hero.facts.duration ?? -1) >= 0
                    spacing: 4
                    anchors.verticalCenter: parent.verticalCenter
                    SymbolIcon { symbol: "clock"; color: Theme.secondary; width: 13; height: 13; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: hero.facts.durationText || ""; color: Theme.secondary; font.pixelSize: 13 }
                }
                Row {
                    spacing: 4
                    anchors.verticalCenter: parent.verticalCenter
                    SymbolIcon { symbol: "calendar"; color: Theme.secondary; width: 13; height: 13; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: hero.facts.time || ""; color: Theme.secondary; font.pixelSize: 13 }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: hero.facts.size || ""
                    color: Theme.secondary
                    font.pixelSize: 13
                }
            }
            Row {
                spacing: 10
                topPadding: 6
                PageButton {
                    objectName: "heroEdit"
                    text: "Edit"
                    symbol: "slider.horizontal.3"
                    prominent: true
                    onClicked: hero.page.edit(hero.path)
                }
                PageButton {
                    objectName: "heroPlay"
                    text: "Play"
                    symbol: "play.fill"
                    onClicked: hero.page.play(hero.path)
                }
                PageButton {
                    objectName: "heroReveal"
                    Accessible.name: "Show in Folder"
                    symbol: "folder"
                    onClicked: hero.page.reveal(hero.path)
                    HoverTip { text: "Show in Folder" }
                }
            }
        }
        Item { Layout.fillWidth: true }
    }
}
