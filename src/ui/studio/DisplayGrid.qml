import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Studio

// The displays that can be recorded, as picture cards of their current content. As many equal
// columns as fit at 112 px or more; choosing a card records that display.
Grid {
    id: grid
    required property StudioPage page
    readonly property var studio: page.studio
    readonly property var displays: studio ? studio.screenOptions.filter(o => o.kind === "display") : []
    property int thumbnailRevision: 0
    columns: Math.max(1, Math.floor((width + columnSpacing) / (112 + columnSpacing)))
    columnSpacing: 12
    rowSpacing: 12
    topPadding: 4; bottomPadding: 4
    readonly property real cardWidth: (width - (columns - 1) * columnSpacing) / columns

    Connections {
        target: grid.studio
        function onScreenThumbnailsChanged() { grid.thumbnailRevision++ }
    }

    Repeater {
        model: grid.displays
        Column {
            id: card
            required property var modelData
            readonly property bool chosen: grid.studio && grid.studio.screenID === modelData.id
            objectName: "display_" + modelData.id
            width: grid.cardWidth
            spacing: 6
            Accessible.role: Accessible.Button
            Accessible.name: modelData.title
            Accessible.checked: chosen

            Item {
                width: parent.width
                height: width / 1.6
                Rectangle { anchors.fill: parent; radius: 7; color: Qt.rgba(1, 1, 1, 0.06) }
                PictureView {
                    id: picture
                    objectName: "picture"
                    anchors.fill: parent
                    radius: 7
                    image: { grid.thumbnailRevision; return grid.page.screenThumbnail(card.modelData.id) }
                }
                SymbolIcon {
                    visible: !picture.hasImage
                    anchors.centerIn: parent
                    width: 22; height: 22
                    symbol: "display"
                    color: Theme.secondary
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 7
                    color: "transparent"
                    border.width: card.chosen ? 2.5 : 1
                    border.color: card.chosen ? Theme.accent : Qt.rgba(1, 1, 1, 0.1)
                }
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: card.modelData.title
                color: Theme.primary
                font.pixelSize: 11
                font.weight: card.chosen ? Font.DemiBold : Font.Normal
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: card.modelData.subtitle
                color: Theme.secondary
                font.pixelSize: 10
            }
            TapHandler { onTapped: grid.studio.screenID = card.modelData.id }
        }
    }
}
