import QtQuick
import Tessary.Ui.Studio

// Desktop mode set up from the floating panels: when the page shows in desktop mode while
// idle and no desktop start is under way, the studio goes back to the mode used before.
Item {
    id: start
    required property StudioPage page
    // Deferred: the page is still switching to this view when it becomes visible.
    onVisibleChanged: if (visible) Qt.callLater(check)
    Component.onCompleted: if (visible) Qt.callLater(check)
    function check() {
        const s = page.studio
        if (s && visible && page.phase === "idle")
            s.leaveDesktopMode()  // the model leaves only when no launcher panel is up
    }
}
