import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Editor
import Tessary.Ui.Inspector

// The captions pane: the main page (switch, style, size, words at a time, case, transcript and
// its generation) and the styles page (styles, fonts, colours). The pages turn like the faces of
// a cube: the styles page in from the right, the main page back from the left; when the captions
// go away (undo) while the styles page shows, the main page returns at once.
Item {
    id: pane
    objectName: "captionsPane"
    required property EditorModel editor
    property string page: "main"
    property bool forward: true
    clip: true

    CaptionControls { id: paneControls; editor: pane.editor }

    function turn(to) {
        forward = to === "styles"
        cube.turn(forward)
        page = to
    }

    readonly property bool noCaptions: !paneControls.hasCaptions
    onNoCaptionsChanged: if (noCaptions && page !== "main") page = "main"

    Item {
        id: pageFace
        width: pane.width
        height: pane.height
        Loader {
            anchors.fill: parent
            sourceComponent: pane.page === "styles" && paneControls.hasCaptions ? stylesPage : mainPage
        }
    }
    CubeTurn { id: cube; objectName: "captionsCube"; face: pageFace }

    Component {
        id: mainPage
        MainCaptionsPage { editor: pane.editor; controls: paneControls; onOpenStyles: pane.turn("styles") }
    }
    Component {
        id: stylesPage
        StylesPage { controls: paneControls; onBack: pane.turn("main") }
    }
}
