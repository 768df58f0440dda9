import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Editor
import Tessary.Ui.Inspector

// The audio pane's music page: the song under the video as a card with its volume and where in
// the song it starts, and the user's music folder as a list to preview, choose or trash songs
// from, with import by the file dialog or by dropping files, and "Show in Folder".
Flickable {
    id: section
    required property EditorModel editor
    contentHeight: body.height + 24
    clip: true

    MusicSectionModel { id: music; objectName: "musicSectionModel"; editor: section.editor }
    property bool dropping: false
    // Why the file dialog did not open (it cannot be built on this system); empty when it did.
    property string importProblem: ""
    function openImport() {
        importProblem = importDialog.open() ? "" : importDialog.unavailableMessage
    }

    Component.onCompleted: music.shown()
    Component.onDestruction: music.hidden()

    Column {
        id: body
        x: 16; y: 12
        width: section.width - 32
        spacing: 10

        Text { text: "Music"; color: Theme.secondary; font.pixelSize: 11; font.weight: Font.DemiBold }
        Text {
            objectName: "musicNone"
            visible: !music.hasMusic
            width: parent.width
            wrapMode: Text.WordWrap
            text: "No music. Pick a song below to play under your video."
            color: Theme.secondary; font.pixelSize: Theme.calloutSize
        }
        Rectangle {
            objectName: "musicCard"
            visible: music.hasMusic
            width: parent.width
            height: card.height + 20
            radius: 12
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0.45, 0.25, 0.80, 1) }
                GradientStop { position: 1; color: Qt.rgba(0.62, 0.42, 0.97, 1) }
            }
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: "transparent"
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.25)
            }
            Row {
                id: card
                x: 10; y: 10
                width: parent.width - 20
                spacing: 12
                Rectangle {
                    width: 40; height: 40; radius: 10
                    color: Qt.rgba(1, 1, 1, 0.18)
                    SymbolIcon { anchors.centerIn: parent; width: 18; height: 18; symbol: "music.note"; color: "white" }
                }
                Column {
                    width: parent.width - 40 - 24 - 24
                    spacing: 2
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        objectName: "musicTitle"
                        width: parent.width
                        text: music.title
                        elide: Text.ElideMiddle
                        color: "white"; font.pixelSize: 13; font.weight: Font.DemiBold
                    }
                    Text {
                        objectName: "musicSubtitle"
                        text: music.subtitle
                        color: Qt.rgba(1, 1, 1, 0.75); font.pixelSize: 10
                    }
                }
                Rectangle {
                    objectName: "musicRemove"
                    width: 24; height: 24; radius: 12
                    anchors.verticalCenter: parent.verticalCenter
                    color: Qt.rgba(1, 1, 1, 0.2)
                    SymbolIcon { anchors.centerIn: parent; width: 10; height: 10; symbol: "xmark"; color: "white" }
                    Accessible.role: Accessible.Button
                    Accessible.name: "Remove music"
                    Accessible.onPressAction: music.removeMusic()
                    TapHandler { onTapped: music.removeMusic() }
                    HoverTip { text: "Remove music" }
                }
            }
        }
        ValueSlider {
            objectName: "musicVolume"
            visible: music.hasMusic
            title: "Volume"
            from: 0; to: 1
            value: music.volume
            onChanged: (v, editing) => music.setVolume(v, editing)
        }
        ValueSlider {
            objectName: "musicStart"
            visible: music.hasMusic && music.offersStart
            title: "Song starts at"
            from: 0; to: music.startUpper
            value: music.start
            unit: function(v) { return section.clockText(v) }
            onChanged: (v, editing) => music.setStart(v, editing)
        }

        Item { width: 1; height: 6 }

        Text { text: "Your Library"; color: Theme.secondary; font.pixelSize: 11; font.weight: Font.DemiBold }

        Column {
            objectName: "musicList"
            visible: music.library.count > 0
            width: parent.width
            spacing: 4
            Repeater {
                model: music.library
                SelectRow {
                    id: row
                    required property int index
                    required property string title
                    required property string fileName
                    required property real duration
                    required property bool playing
                    objectName: "song_" + fileName
                    width: body.width
                    selected: music.current === index
                    onClicked: music.choose(index)
                    Row {
                        spacing: 8
                        SymbolIcon {
                            objectName: "songPreview"
                            width: 20; height: 20
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: row.playing ? "stop.circle.fill" : "play.circle.fill"
                            color: row.playing ? Theme.accent : Theme.primary
                            Accessible.role: Accessible.Button
                            Accessible.name: row.playing ? "Stop preview" : "Preview"
                            Accessible.onPressAction: music.togglePreview(row.index)
                            TapHandler { onTapped: music.togglePreview(row.index) }
                            HoverTip { text: row.playing ? "Stop preview" : "Preview" }
                        }
                        Column {
                            spacing: 1
                            width: body.width - 90
                            Text { width: parent.width; text: row.title; elide: Text.ElideMiddle; color: Theme.primary; font.pixelSize: 13 }
                            Text {
                                text: section.clockText(row.duration)
                                color: Theme.secondary; font.pixelSize: 10
                            }
                        }
                    }
                    Accessible.role: Accessible.ListItem
                    Accessible.name: row.title
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: songMenu.popup()
                    }
                    Menu {
                        id: songMenu
                        objectName: "songMenu"
                        onAboutToShow: Chrome.menuWillOpen()
                        MenuItem { text: "Use This Song"; onTriggered: music.choose(row.index) }
                        MenuItem {
                            objectName: "songTrash"
                            text: "Move to Trash"
                            palette.windowText: Theme.record
                            onTriggered: music.trash(row.index)
                        }
                    }
                }
            }
        }
        Item {
            visible: music.library.count > 0
            width: parent.width; height: importButton.implicitHeight
            Button {
                id: importButton
                objectName: "musicImport"
                text: "Import Music\u2026"
                icon.name: "plus"
                onClicked: section.openImport()
            }
            Text {
                objectName: "musicShowFolder"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "Show Folder"
                color: Theme.accent; font.pixelSize: 12
                Accessible.role: Accessible.Link
                Accessible.name: text
                Accessible.onPressAction: music.reveal()
                TapHandler { onTapped: music.reveal() }
            }
        }

        Text {
            objectName: "musicImportProblem"
            visible: section.importProblem !== ""
            width: parent.width
            wrapMode: Text.WordWrap
            text: section.importProblem + " Drop songs here instead."
            color: Theme.record; font.pixelSize: 11
        }

        Rectangle {
            objectName: "musicDropZone"
            visible: music.library.count === 0
            width: parent.width
            height: zone.height + 36
            radius: 12
            color: "transparent"
            // The edge is dashed (6 on, 4 off), inside the rounded rectangle, in the accent
            // colour while songs are dragged over it.
            Canvas {
                id: dashes
                objectName: "musicDropEdge"
                anchors.fill: parent
                readonly property color edge: section.dropping ? Theme.accent : Qt.rgba(1, 1, 1, 0.2)
                onEdgeChanged: requestPaint()
                onWidthChanged: requestPaint()
                onHeightChanged: requestPaint()
                onPaint: {
                    const g = getContext("2d")
                    g.reset()
                    g.strokeStyle = edge
                    g.lineWidth = 1.5
                    g.lineCap = "butt"
                    g.lineJoin = "miter"
                    g.setLineDash([6 / 1.5, 4 / 1.5])
                    g.roundedRect(0.75, 0.75, width - 1.5, height - 1.5, 11.25, 11.25)
                    g.stroke()
                }
            }
            Column {
                id: zone
                x: 10; y: 18
                width: parent.width - 20
                spacing: 8
                SymbolIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 26; height: 26
                    symbol: "music.note.list"
                    color: Theme.secondary
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Drop songs here"
                    color: Theme.primary; font.pixelSize: 13; font.weight: Font.DemiBold
                }
                Text {
                    objectName: "musicFolderHint"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: music.folderHint
                    color: Theme.secondary; font.pixelSize: 10
                }
                Button {
                    objectName: "musicImportEmpty"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Import Music\u2026"
                    icon.name: "plus"
                    onClicked: section.openImport()
                }
            }
            DropArea {
                objectName: "musicDrop"
                anchors.fill: parent
                onEntered: (drag) => {
                    drag.accepted = drag.hasUrls
                    section.dropping = drag.hasUrls
                }
                onExited: section.dropping = false
                onDropped: (drop) => {
                    section.dropping = false
                    if (!drop.hasUrls) return
                    music.importUrls(drop.urls)
                    drop.accept(Qt.CopyAction)
                }
            }
        }
    }

    function clockText(v) { return music.clock(v) }

    FileChooser {
        id: importDialog
        objectName: "musicImportDialog"
        title: "Import Music\u2026"
        multiple: true
        nameFilters: ["Audio (*.mp3 *.m4a *.wav *.aac *.aif *.aiff *.caf *.MP3 *.M4A *.WAV *.AAC *.AIF *.AIFF *.CAF)"]
        onAccepted: music.importUrls(selectedFiles)
    }
}
