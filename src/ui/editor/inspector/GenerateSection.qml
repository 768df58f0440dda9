import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Inspector

// Makes the transcript the captions are drawn from, on this computer: the language, the button
// (or, while it runs, the status with its progress and Cancel) and the last failure.
Column {
    id: section
    objectName: "generateSection"
    required property CaptionControls controls
    property bool regenerate: false
    readonly property var status: controls.transcribing
    spacing: 10
    width: parent ? parent.width : 280

    Text {
        text: section.regenerate ? "New transcript" : "Generate transcript"
        color: Theme.secondary; font.pixelSize: 11; font.weight: Font.DemiBold
    }

    Row {
        visible: !section.regenerate
        spacing: 6
        SymbolIcon { symbol: "lock.shield"; width: 14; height: 14; color: Theme.primary; anchors.verticalCenter: parent.verticalCenter }
        Text { text: "Transcribed on this computer"; color: Theme.primary; font.pixelSize: Theme.calloutSize; font.weight: Font.Medium }
    }
    Text {
        visible: !section.regenerate
        width: parent.width
        wrapMode: Text.WordWrap
        text: "On-device speech recognition turns what you say into timed words. Nothing leaves this computer."
        color: Theme.secondary; font.pixelSize: Theme.calloutSize
    }

    Item {
        width: parent.width
        height: language.implicitHeight
        Text { text: "Language"; color: Theme.primary; font.pixelSize: 12; anchors.verticalCenter: parent.verticalCenter }
        ComboBox {
            id: language
            objectName: "transcriptLanguage"
            anchors.right: parent.right
            width: Math.min(200, parent.width - 80)
            focusPolicy: Qt.NoFocus
            model: section.controls.languages.map(l => l.title)
            currentIndex: Math.max(0, section.controls.languages.findIndex(l => l.id === section.controls.language))
            onActivated: (i) => section.controls.language = section.controls.languages[i].id
        }
    }

    Column {
        visible: section.status !== undefined && section.status !== null
        width: parent.width
        spacing: 8
        Item {
            width: parent.width
            height: cancel.implicitHeight
            Text {
                objectName: "transcriptStatus"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - cancel.width - 8
                elide: Text.ElideRight
                text: section.status ? section.status.status : ""
                color: Theme.primary; font.pixelSize: Theme.calloutSize
            }
            Button {
                id: cancel
                objectName: "cancelTranscript"
                anchors.right: parent.right
                text: "Cancel"
                font.pixelSize: 11
                focusPolicy: Qt.NoFocus
                onClicked: section.controls.cancel()
            }
        }
        ProgressBar {
            objectName: "transcriptProgress"
            width: parent.width
            readonly property bool known: !!section.status && section.status.progress !== undefined && section.status.progress !== null
            indeterminate: !known
            from: 0; to: 1
            value: known ? section.status.progress : 0
        }
    }

    Button {
        objectName: "generateTranscript"
        visible: !(section.status !== undefined && section.status !== null)
        width: parent.width
        height: 36
        text: section.regenerate ? "Generate Again" : "Generate Transcript"
        icon.source: "qrc:/qt/qml/Tessary/Ui/Chrome/icons/text.bubble.svg"
        icon.color: Theme.primary
        highlighted: !section.regenerate
        focusPolicy: Qt.NoFocus
        onClicked: section.controls.generate()
    }

    Row {
        visible: section.controls.transcriptError !== undefined && section.controls.transcriptError !== null
        width: parent.width
        spacing: 6
        SymbolIcon { symbol: "exclamationmark.triangle.fill"; width: 14; height: 14; color: Theme.warning }
        Text {
            objectName: "transcriptError"
            width: parent.width - 20
            wrapMode: Text.WordWrap
            text: section.controls.transcriptError ? section.controls.transcriptError : ""
            color: Theme.warning; font.pixelSize: Theme.calloutSize
        }
    }

    Text {
        visible: section.regenerate
        width: parent.width
        wrapMode: Text.WordWrap
        text: "Replaces the words and your fixes. The style stays."
        color: Theme.secondary; font.pixelSize: 11
    }
}
