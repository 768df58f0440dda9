import QtQuick
import Tessary.Ui.Chrome
import Tessary.Ui.Editor

// The background music under the effect rows: a purple tile over the stretch of video where the
// song plays, with the song's waveform, name and volume. Dragging the tile slides the song under
// the stretch; dragging an end moves where the music starts or stops; a click seeks.
Item {
    id: root
    objectName: "musicLane"
    required property EditorPage page
    required property Item timeline
    required property Item space
    readonly property var music: page.music
    readonly property real x0: timeline.xOf(music.from)
    readonly property real x1: timeline.xOf(music.end)
    property bool dragging: false

    x: x0 + 1.5
    width: Math.max(x1 - x0 - 3, 8)
    height: 28

    Rectangle {
        anchors.fill: parent
        radius: 8
        clip: true
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0.45, 0.25, 0.80, 1) }
            GradientStop { position: 1; color: Qt.rgba(0.62, 0.42, 0.97, 1) }
        }
        WaveformItem {
            x: 0; y: 5
            width: parent.width
            height: parent.height - 5
            peaks: root.page.editor ? root.page.editor.musicWaveform : []
            start: root.music.start
            // From the song's own times: the item tells of every change at once, so a binding
            // on its own start would run again each time it sets the end.
            end: root.music.start + (root.music.end - root.music.from)
            volume: root.music.volume
            topColor: Qt.rgba(1, 1, 1, 0.22)
            bottomColor: Qt.rgba(1, 1, 1, 0.22)
        }
        Rectangle { anchors.fill: parent; radius: 8; color: "transparent"; border.width: 1; border.color: Qt.rgba(1, 1, 1, 0.25) }
        Row {
            x: 16
            width: Math.max(root.width - 32, 0)
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            clip: true
            SymbolIcon { width: 11; height: 11; anchors.verticalCenter: parent.verticalCenter; symbol: "music.note"; color: "white" }
            Text { text: root.music.title; color: "white"; font.pixelSize: 11; font.weight: Font.DemiBold; elide: Text.ElideRight }
        }
    }

    MouseArea {  // the slide
        Accessible.role: Accessible.ListItem
        Accessible.name: root.music.title || "Music"
        Accessible.description: "Drag to slide the song and choose which part plays. Drag an end to choose where the music starts or stops."
        anchors.fill: parent
        cursorShape: Qt.OpenHandCursor
        preventStealing: true
        property real pressX: 0
        property real originStart: 0
        function location(m) { return mapToItem(root.space, m.x, m.y) }
        onPressed: (m) => { pressX = location(m).x; root.dragging = false }
        onPositionChanged: (m) => {
            const dx = location(m).x - pressX
            if (!root.dragging && Math.abs(dx) <= 3) return
            if (!root.dragging) {
                root.dragging = true
                originStart = root.music.start
                root.page.beginMusicDrag()
            }
            root.page.slideMusic(originStart, dx, root.timeline.metrics.scale)
        }
        onReleased: (m) => {
            if (root.dragging) { root.dragging = false; root.page.commitMusic() }
            else root.page.seek(root.timeline.timeAt(location(m).x))
        }
        ToolTipArea {}
    }

    component End: Item {
        id: end
        required property bool leading
        width: 14
        height: root.height
        Rectangle { anchors.centerIn: parent; width: 4; height: parent.height * 0.5; radius: 2; color: Qt.rgba(1, 1, 1, 0.9) }
        MouseArea {
            Accessible.role: Accessible.Slider
            Accessible.name: end.leading ? "Drag to choose where the music starts" : "Drag to choose where the music stops"
            anchors.fill: parent
            cursorShape: Qt.SizeHorCursor
            preventStealing: true
            function drag(m) {
                root.page.dragMusicEnd(end.leading, root.timeline.timeAt(mapToItem(root.space, m.x, m.y).x), root.timeline.metrics.duration)
            }
            onPressed: (m) => { root.page.beginMusicDrag(); drag(m) }
            onPositionChanged: (m) => { if (pressed) drag(m) }
            onReleased: root.page.commitMusic()
        }
        HoverTip { text: end.leading ? "Drag to choose where the music starts" : "Drag to choose where the music stops" }
    }
    End { leading: true; anchors.left: parent.left }
    End { leading: false; anchors.right: parent.right }

    component ToolTipArea: HoverTip {
        text: "Drag to slide the song and choose which part plays. Drag an end to choose where the music starts or stops."
    }
}
