import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Library

// The "My Recordings" page: header, kind filter pills, the large card of the latest
// recording, the sections of cards by day (built as they scroll near), the empty state, the
// floating selection bar and the trash confirmation. Made fresh whenever the window shows the
// library, so it starts with an empty search and no selection.
Item {
    id: view
    objectName: "libraryView"
    required property var host
    readonly property alias page: pageObject
    readonly property alias list: list

    LibraryPage {
        id: pageObject
        host: view.host
        viewWidth: list.width - 68
    }

    Component.onCompleted: pageObject.appeared()

    Rectangle {
        anchors.fill: parent
        color: "#0c0c0e"
    }
    // Two soft coloured glows over the backdrop, each an elliptic gradient about a point off the
    // centre; painted once per size, so they draw alike on every scene graph.
    Canvas {
        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        function glow(g, dx, dy, reach, inner) {
            g.save()
            g.translate(width / 2 + dx * width, height / 2 + dy * height)
            g.scale(reach * width, reach * height)
            const r = g.createRadialGradient(0, 0, 0, 0, 0, 1)
            r.addColorStop(0, inner)
            r.addColorStop(1, "transparent")
            g.fillStyle = r
            g.fillRect(-1, -1, 2, 2)
            g.restore()
        }
        onPaint: {
            const g = getContext("2d")
            g.clearRect(0, 0, width, height)
            glow(g, -0.3, -0.35, 0.6, Qt.rgba(0.2, 0.22, 0.45, 0.35))
            glow(g, 0.35, 0.4, 0.55, Qt.rgba(0.35, 0.15, 0.4, 0.22))
        }
    }

    CardMenu {
        id: cardMenu
        objectName: "cardMenu"
        page: pageObject
    }

    ListView {
        id: list
        objectName: "libraryList"
        anchors.fill: parent
        leftMargin: 34
        rightMargin: 34
        topMargin: 24
        bottomMargin: 40 + (pageObject.selection.active ? bar.height + 16 : 0)
        clip: true
        cacheBuffer: 400
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        // No current row: a view that makes a row current gives it the keyboard focus, which
        // the search field in the header would lose at the first letter that changes the rows.
        currentIndex: -1
        keyNavigationEnabled: false
        model: pageObject.rows
        ScrollBar.vertical: ScrollBar {}

        header: Column {
            width: list.width - 68
            spacing: 26
            bottomPadding: 26
            LibraryHeader {
                width: parent.width
                page: pageObject
            }
            Row {
                objectName: "filterBar"
                spacing: 8
                Repeater {
                    model: pageObject.pills
                    FilterPill {
                        required property var modelData
                        objectName: "pill:" + modelData.title
                        kind: modelData.kind
                        title: modelData.title
                        symbol: modelData.symbol
                        count: modelData.count
                        selected: modelData.selected
                        onPicked: pageObject.filterRaw = kind
                    }
                }
            }
            EmptyState {
                visible: !pageObject.hasItems
                width: parent.width
            }
            Loader {
                objectName: "heroLoader"
                active: pageObject.heroPath !== ""
                visible: active
                width: parent.width
                sourceComponent: HeroCard {
                    objectName: "heroCard"
                    page: pageObject
                    path: pageObject.heroPath
                    menu: cardMenu
                }
            }
            Text {
                objectName: "nothingMatches"
                visible: pageObject.nothingMatches
                width: parent.width
                topPadding: 40
                horizontalAlignment: Text.AlignHCenter
                text: "Nothing matches."
                color: Theme.secondary
                font.pixelSize: 13
            }
        }

        delegate: SectionRow {
            width: list.width - 68
            page: pageObject
            menu: cardMenu
        }
    }

    SelectionBar {
        id: bar
        objectName: "selectionBar"
        page: pageObject
        width: Math.min(820, view.width) - 68
        anchors.horizontalCenter: parent.horizontalCenter
        y: pageObject.selection.active ? view.height - height - 16 : view.height + 8
        opacity: pageObject.selection.active ? 1 : 0
        visible: opacity > 0
        Behavior on y { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }

    Shortcut {
        sequences: [StandardKey.Cancel, "Ctrl+."]
        enabled: pageObject.selection.active
        onActivated: pageObject.exitCommand()
    }

    Connections {
        target: pageObject
        function onConfirmingTrashChanged() { pageObject.confirmingTrash ? confirm.open() : confirm.close() }
    }

    Dialog {
        id: confirm
        objectName: "confirmTrash"
        anchors.centerIn: parent
        modal: true
        title: pageObject.confirmTitle
        onClosed: pageObject.confirmingTrash = false
        Label {
            text: "You can put them back from the Trash in the file manager."
            color: Theme.secondary
        }
        footer: DialogButtonBox {
            Button {
                objectName: "confirmTrashButton"
                text: "Move to Trash"
                palette.buttonText: Theme.record
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: { pageObject.trashSelected(); confirm.close() }
            }
            Button {
                objectName: "cancelTrashButton"
                text: "Cancel"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: confirm.close()
            }
        }
    }
}
