// The settings of an edit's picture and sound: captions, pointer, music, desktop style, camera
// look and divider, each shown live while dragged and committed as one step; the transcript
// word editor; the edited video's size.
#include "editor/EditorModel.h"

#include "editor/CaptionEdits.h"
#include "editor/SettingEdits.h"

namespace tessary {

void EditorModel::setCaptions(std::optional<Captions> captions, bool editing) {
    const EditDocument next = SettingEdits::withCaptions(document(), std::move(captions));
    if (editing) {
        liveEdit(next, QStringLiteral("Change Captions"));
        return redrawFrame();
    }
    commitDrag(next, QStringLiteral("Change Captions"));
}

void EditorModel::setCursor(const CursorSettings& cursor, bool editing) {
    const EditDocument next = SettingEdits::withCursor(document(), cursor);
    if (editing) {
        liveEdit(next, QStringLiteral("Change Cursor"));
        return redrawFrame();
    }
    commitDrag(next, QStringLiteral("Change Cursor"));
}

void EditorModel::setMusic(std::optional<MusicSettings> music, bool editing) {
    const auto next = SettingEdits::withMusic(document(), music);
    if (!next) return;
    if (editing) {
        // The song's volume is heard at once through its gain box; nothing to redraw.
        liveEdit(*next, QStringLiteral("Change Music"));
        m_live.musicGain()->setGain(music ? float(music->volume) : 0.0f);
        return;
    }
    commitDrag(*next, QStringLiteral("Change Music"));
}

void EditorModel::setDesktop(const DesktopStyle& desktop, bool editing) {
    const EditDocument next = SettingEdits::withDesktop(document(), desktop);
    if (editing) {
        liveEdit(next, QStringLiteral("Change Look"));
        return redrawFrame();
    }
    commitDrag(next, QStringLiteral("Change Look"));
    // A style that hides sensitive data or follows the face needs its scan.
    ensurePrivacyScan();
    ensureFaceScan();
}

void EditorModel::setLook(const CameraLook& look, bool editing) {
    const EditDocument next = SettingEdits::withLook(document(), look);
    if (editing) {
        liveEdit(next, QStringLiteral("Change Camera Look"));
        m_live.lookBox()->setValue(look);  // as given: a look too faint to store still shows
        return redrawFrame();
    }
    commitDrag(next, QStringLiteral("Change Camera Look"));
}

void EditorModel::setDivider(const DividerSettings& divider, bool editing) {
    const EditDocument next = SettingEdits::withDivider(document(), divider);
    if (editing) {
        liveEdit(next, QStringLiteral("Change Divider"));
        m_live.lookBox()->setDividerValue(divider);  // as given, also while its style is none
        return redrawFrame();
    }
    commitDrag(next, QStringLiteral("Change Divider"));
}

void EditorModel::setWord(const Uuid& id, const QString& text) {
    if (auto edit = CaptionEdits::setWord(document(), id, text)) apply(std::move(edit->document), edit->action);
}

Size EditorModel::videoSize() const {
    if (isDesktop()) return outputSize(document().aspect.value_or(OutputAspect::automatic), screenSize());
    return isLandscape() ? Size{1920, 1080} : Size{1080, 1920};
}

}  // namespace tessary
