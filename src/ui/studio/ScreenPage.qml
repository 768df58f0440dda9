import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Studio

// What the screen panel records and how it fills its panel: displays, windows and apps to
// choose from, and the framing.
PageScroll {
    id: screenPage
    required property StudioPage page
    readonly property var studio: page.studio
    property string kind: page.preference("screenSourceKind", "display")
    readonly property var options: studio ? studio.screenOptions.filter(o => o.kind === kind) : []

    FormSection {
        title: "Source"
        SubpageTabs {
            width: parent.width
            tabs: [{title: "Display", symbol: "display"}, {title: "Window", symbol: "macwindow"}, {title: "App", symbol: "app"}]
            selection: ["display", "window", "app"].indexOf(screenPage.kind)
            onSelect: (i) => { screenPage.kind = ["display", "window", "app"][i]; screenPage.page.setPreference("screenSourceKind", screenPage.kind) }
        }
        Text {
            visible: screenPage.options.length === 0
            text: screenPage.studio && screenPage.studio.screenAccess === "denied" ? "Screen recording is not available." : "Nothing to record of this kind."
            color: Theme.secondary; font.pixelSize: 12
        }
        Repeater {
            model: screenPage.options
            SelectRow {
                required property var modelData
                width: parent.width
                text: modelData.title + (modelData.subtitle ? " \u2014 " + modelData.subtitle : "")
                symbol: modelData.kind === "display" ? "display" : modelData.kind === "window" ? "macwindow" : "app"
                selected: screenPage.studio && screenPage.studio.screenID === modelData.id
                onClicked: screenPage.studio.screenID = modelData.id
            }
        }
        Text {
            visible: screenPage.studio && screenPage.studio.screenError !== ""
            width: parent.width; wrapMode: Text.WordWrap
            text: screenPage.studio ? screenPage.studio.screenError : ""
            color: Theme.warning; font.pixelSize: 11
        }
    }
    FormSection {
        title: "Framing"
        visible: screenPage.page.mode === "dual"
        Row {
            spacing: 8
            width: parent.width
            Repeater {
                model: [["fit", "Entire Screen", "arrow.down.right.and.arrow.up.left"],
                        ["fill", "Zoomed", "plus.magnifyingglass"],
                        ["follow", "Follow Pointer", "cursorarrow.motionlines"]]
                OptionTile {
                    required property var modelData
                    width: (parent.width - 16) / 3
                    title: modelData[1]; symbol: modelData[2]
                    selected: screenPage.page.framingTitle === modelData[1]
                    onClicked: screenPage.page.setScreenFraming(modelData[0])
                }
            }
        }
        ZoomRow { page: screenPage.page; panel: "screen"; enabled: !screenPage.page.followPointer }
    }
}
