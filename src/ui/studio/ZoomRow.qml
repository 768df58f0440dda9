import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Studio

// The zoom of one panel of the canvas; the model clamps it between the fit zoom and 4.
ValueSlider {
    id: row
    required property StudioPage page
    property string panel: "camera"
    title: "Zoom"
    from: 0; to: 4
    value: { page.mode; page.panels; return page.framing(panel).zoom || 1 }
    hasReset: true
    reset: 1
    unit: function(v) { return v.toFixed(1) + "\u00D7" }
    onChanged: (v, editing) => page.setZoom(panel, v)
}
