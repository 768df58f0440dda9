import QtQuick
import QtQuick.Controls
import Tessary.Ui.Chrome
import Tessary.Ui.Editor
import Tessary.Ui.Inspector

// The cursor pane: how the recorded pointer is drawn in the edit (size and picture), how it
// moves and what a click shows and sounds like. It changes only the edit's pointer settings;
// the recording is never touched. Sliders preview while dragged and commit once on release;
// every other control is one undoable step.
Flickable {
    id: pane
    required property EditorModel editor
    property int page: 0
    readonly property var cursor: paneValues.cursor
    contentHeight: body.height + 24
    clip: true

    InspectorValues { id: paneValues; editor: pane.editor }

    Column {
        id: body
        x: 16; y: 12
        width: pane.width - 32
        spacing: 14

        // A pointer drawn into the picture itself cannot be restyled.
        FormSection {
            objectName: "cursorInPicture"
            visible: !pane.editor.hasCursorTimeline
            Row {
                spacing: 8
                SymbolIcon { symbol: "cursorarrow.slash"; width: 14; height: 14; color: Theme.primary; y: 1 }
                Text { text: "The pointer is part of this video's picture"; color: Theme.primary; font.pixelSize: 12; font.weight: Font.Medium }
            }
            Text {
                width: parent.width
                wrapMode: Text.WordWrap
                objectName: "cursorInPictureReason"
                text: pane.editor.pointerInPicture
                      ? "The desktop drew the pointer into this recording, so it can't be restyled, resized or hidden."
                      : "Recordings made before Brimvo Studio tracked the pointer on its own can't restyle it. Every new Dual recording can."
                color: Theme.secondary; font.pixelSize: 12
            }
        }

        FormSection {
            visible: pane.editor.hasCursorTimeline
            ToggleRow {
                objectName: "hideCursor"
                text: "Hide cursor"; symbol: "eye.slash"
                checked: pane.cursor.hidden === true
                onToggled: (on) => paneValues.setCursorField("hidden", on, false)
            }
        }

        Column {
            objectName: "cursorPage"
            visible: pane.editor.hasCursorTimeline
            enabled: pane.cursor.hidden !== true
            opacity: enabled ? 1 : 0.5
            width: parent.width
            spacing: 14

            // Style.
            FormSection {
                visible: pane.page === 0
                ValueSlider {
                    objectName: "cursorSize"
                    title: "Cursor size"
                    from: 0.5; to: 4.0
                    value: pane.cursor.size
                    hasReset: true; reset: 1.5
                    unit: function(v) { return v.toFixed(1) + "\u00D7" }
                    onChanged: (v, editing) => paneValues.setCursorField("size", v, editing)
                }
            }
            FormSection {
                visible: pane.page === 0
                title: "Cursor style"
                Grid {
                    objectName: "cursorStyleGrid"
                    columns: 5
                    columnSpacing: 8; rowSpacing: 8
                    Repeater {
                        model: paneValues.cursorStyles
                        delegate: StyleTile {
                            required property var modelData
                            style: modelData.name
                            title: modelData.title
                            selected: pane.cursor.style === modelData.name
                            onClicked: paneValues.setCursorField("style", modelData.name, false)
                        }
                    }
                }
                ToggleRow {
                    objectName: "alwaysPointer"
                    text: "Always use pointer cursor"
                    subtitle: "Don't change to a text beam or a hand over text and links."
                    enabled: !paneValues.pointerLocked
                    checked: pane.cursor.alwaysPointer === true
                    onToggled: (on) => paneValues.setCursorField("alwaysPointer", on, false)
                }
            }

            // Motion.
            FormSection {
                visible: pane.page === 1
                ToggleRow {
                    objectName: "smoothMovement"
                    text: "Smooth movement"
                    subtitle: "Glides instead of following every jitter of your hand."
                    checked: pane.cursor.smooth === true
                    onToggled: (on) => paneValues.setCursorField("smooth", on, false)
                }
                ToggleRow {
                    objectName: "hideWhenIdle"
                    text: "Hide cursor if not moving"
                    checked: pane.cursor.hideWhenIdle === true
                    onToggled: (on) => paneValues.setCursorField("hideWhenIdle", on, false)
                }
                ToggleRow {
                    objectName: "loopCursor"
                    text: "Loop cursor position"
                    subtitle: "Near the end the cursor moves back to where it started, so a looping video has no jump."
                    checked: pane.cursor.loop === true
                    onToggled: (on) => paneValues.setCursorField("loop", on, false)
                }
            }
            FormSection {
                visible: pane.page === 1
                ValueSlider {
                    objectName: "motionBlur"
                    title: "Motion blur"
                    from: 0; to: 1
                    value: pane.cursor.motionBlur
                    hasReset: true; reset: 0
                    unit: function(v) { return paneValues.amount(v) }
                    onChanged: (v, editing) => paneValues.setCursorField("motionBlur", v, editing)
                }
                Text {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: "Blurs whatever moves fast, like a real camera: the pointer, zooms and 3D turns."
                    color: Theme.secondary; font.pixelSize: 11
                }
            }

            // Clicks.
            FormSection {
                visible: pane.page === 2
                title: "Clicks"
                Item {
                    width: parent.width; height: effect.implicitHeight
                    Text { text: "Click effect"; color: Theme.primary; font.pixelSize: 12; anchors.verticalCenter: parent.verticalCenter }
                    Segmented {
                        id: effect
                        objectName: "clickEffect"
                        anchors.right: parent.right
                        values: ["none", "circle", "ripple"]
                        titles: ["None", "Circle", "Ripple"]
                        current: pane.cursor.clickEffect
                        onPicked: (v) => paneValues.setCursorField("clickEffect", v, false)
                    }
                }
                ToggleRow {
                    objectName: "clickSound"
                    text: "Click sound"
                    checked: pane.cursor.clickSound === true
                    onToggled: (on) => paneValues.setCursorField("clickSound", on, false)
                }
                Text {
                    objectName: "noClicks"
                    visible: !paneValues.clicksRecorded
                    width: parent.width; wrapMode: Text.WordWrap
                    text: paneValues.clicksObservable ? "No clicks were recorded in this video."
                                                      : "No clicks were recorded in this video: on Wayland the desktop keeps clicks from applications, so click effects and the click sound have nothing to show."
                    color: Theme.secondary; font.pixelSize: 11
                }
            }
        }
    }
}
