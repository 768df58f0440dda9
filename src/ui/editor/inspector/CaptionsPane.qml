import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Inspector

// The captions pane: the main page (switch, style, size, words at a time, case, transcript and
// its generation) and the styles page (styles, fonts, colours). The styles page turns in from
// the right and the main page back from the left; when the captions go away (undo) while the
// styles page shows, the main page returns at once.
Item {
    id: pane
    objectName: "captionsPane"
    required property var editor
    property string page: "main"
    property bool forward: true
    clip: true

    CaptionControls { id: paneControls; editor: pane.editor }

    function turn(to) {
        forward = to === "styles"
        page = to
        slide.restart()
    }

    readonly property bool noCaptions: !paneControls.hasCaptions
    onNoCaptionsChanged: if (noCaptions && page !== "main") { slide.stop(); face.x = 0; page = "main" }

    Item {
        id: face
        width: pane.width
        height: pane.height
        Loader {
            anchors.fill: parent
            sourceComponent: pane.page === "styles" && paneControls.hasCaptions ? stylesPage : mainPage
        }
    }
    NumberAnimation {
        id: slide
        target: face; property: "x"
        from: pane.forward ? pane.width : -pane.width; to: 0
        duration: Theme.panelDuration; easing.type: Easing.OutCubic
    }

    Component {
        id: mainPage
        MainCaptionsPage { editor: pane.editor; controls: paneControls; onOpenStyles: pane.turn("styles") }
    }
    Component {
        id: stylesPage
        StylesPage { controls: paneControls; onBack: pane.turn("main") }
    }
}
