import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Studio

// The camera's light and colour: each amount on a slider with Reset, black and white, and the
// strength of the whole look. The live preview follows the sliders while they move.
PageScroll {
    id: lookPage
    required property StudioPage page
    readonly property var look: page.look

    FormSection {
        title: "Adjust"
        Repeater {
            model: [["brightness", "Brightness", -1], ["contrast", "Contrast", -1], ["saturation", "Saturation", -1],
                    ["warmth", "Warmth", -1], ["smoothing", "Smooth skin", 0], ["sharpness", "Sharpness", 0],
                    ["vignette", "Vignette", 0], ["intensity", "Intensity", 0]]
            ValueSlider {
                required property var modelData
                objectName: "look_" + modelData[0]
                width: parent.width
                title: modelData[1]
                from: modelData[2]; to: 1
                value: lookPage.look[modelData[0]] !== undefined ? lookPage.look[modelData[0]] : 0
                hasReset: true
                reset: modelData[0] === "intensity" ? 1 : 0
                onChanged: (v, editing) => lookPage.page.setLookValue(modelData[0], v)
            }
        }
        ToggleRow {
            text: "Black and white"
            symbol: "circle.lefthalf.filled"
            checked: lookPage.look.mono === true
            onToggled: (on) => lookPage.page.setLookValue("mono", on ? 1 : 0)
        }
    }
}
