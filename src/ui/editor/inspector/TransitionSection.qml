import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Editor
import Tessary.Ui.Inspector

// The selected transition: its sixteen kinds as tiles (choosing one plays it at once), its
// length, a preview button, delete and Done.
Column {
    id: section
    required property EditorModel editor
    spacing: 10

    TransitionSectionModel { id: transition; editor: section.editor }

    Text {
        objectName: "transitionHeader"
        text: transition.header
        color: Theme.secondary; font.pixelSize: 11; font.weight: Font.DemiBold
    }
    Grid {
        objectName: "transitionKinds"
        width: parent.width
        columns: 4
        columnSpacing: 8; rowSpacing: 8
        Repeater {
            model: transition.kinds()
            OptionTile {
                required property var modelData
                objectName: "transitionKind_" + modelData.raw
                width: (section.width - 24) / 4
                title: modelData.title
                symbol: modelData.symbol
                boxHeight: 46
                selected: transition.kind === modelData.raw
                onClicked: transition.chooseKind(modelData.raw)
            }
        }
    }

    Item { width: 1; height: 6 }

    ValueSlider {
        objectName: "transitionLength"
        title: "Length"
        from: 0.3; to: 2
        value: transition.length
        hasReset: true
        reset: 0.7
        unit: function(v) { return transition.secondsText(v) }
        onChanged: (v, editing) => transition.setLength(v, editing)
    }
    Button {
        objectName: "transitionPlay"
        text: "Play Transition"
        icon.name: "play.fill"
        onClicked: transition.preview()
    }
    Text {
        width: parent.width
        wrapMode: Text.WordWrap
        text: transition.help
        color: Theme.secondary; font.pixelSize: Theme.calloutSize
    }
    Item {
        width: parent.width; height: deleteButton.implicitHeight
        Button {
            id: deleteButton
            objectName: "transitionDelete"
            text: "Delete Transition"
            palette.buttonText: Theme.record
            onClicked: transition.remove()
        }
        Button {
            objectName: "transitionDone"
            anchors.right: parent.right
            text: "Done"
            highlighted: true
            onClicked: transition.done()
        }
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: transition.done()
    }
}
