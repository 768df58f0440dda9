// The settings of an edit's picture and sound: captions, pointer, music, desktop style, camera
// look and divider, each shown live while dragged and committed as one step; the transcript
// word editor; the edited video's size.
#include "editor/EditorModel.h"

#include "editor/QmlValue.h"

#include <QThread>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// Neutral values are stored as absent, so an edit that sets nothing stays empty on disk.
std::optional<CursorSettings> storedCursor(const CursorSettings& c) {
    if (c == CursorSettings{}) return std::nullopt;
    return c;
}
std::optional<CameraLook> storedLook(const CameraLook& look) {
    if (look.isNeutral()) return std::nullopt;
    return look;
}
std::optional<DividerSettings> storedDivider(const DividerSettings& d) {
    if (d.style == DividerStyle::none) return std::nullopt;
    return d;
}

} // namespace

void EditorModel::liveEdit(const EditDocument& document, const QString& action) {
    beginDrag(action);
    setDocument(document);
    m_lookBox->store(LookState::of(document, m_sources));
}

void EditorModel::setCaptions(std::optional<Captions> captions, bool editing) {
    EditDocument next = m_storedDocument;
    next.captions = captions;
    if (editing) {
        liveEdit(next, QStringLiteral("Change Captions"));
        return redrawFrame();
    }
    commitDrag(next, QStringLiteral("Change Captions"));
}

void EditorModel::setCursor(const CursorSettings& cursor, bool editing) {
    EditDocument next = m_storedDocument;
    next.cursor = storedCursor(cursor);
    if (editing) {
        liveEdit(next, QStringLiteral("Change Cursor"));
        return redrawFrame();
    }
    commitDrag(next, QStringLiteral("Change Cursor"));
}

void EditorModel::setMusic(std::optional<MusicSettings> music, bool editing) {
    if (music && (!std::isfinite(music->volume) || music->volume < 0)) return;
    EditDocument next = m_storedDocument;
    next.music = music;
    if (editing) {
        // The song's volume is heard at once through its gain box; nothing to redraw.
        liveEdit(next, QStringLiteral("Change Music"));
        m_musicGain->setGain(music ? float(music->volume) : 0.0f);
        return;
    }
    commitDrag(next, QStringLiteral("Change Music"));
}

void EditorModel::setDesktop(const DesktopStyle& desktop, bool editing) {
    EditDocument next = m_storedDocument;
    next.desktop = desktop;  // never stored as absent: undo keeps the style it started from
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
    EditDocument next = m_storedDocument;
    next.look = storedLook(look);
    if (editing) {
        liveEdit(next, QStringLiteral("Change Camera Look"));
        m_lookBox->setValue(look);  // as given: a look too faint to store still shows
        return redrawFrame();
    }
    commitDrag(next, QStringLiteral("Change Camera Look"));
}

void EditorModel::setDivider(const DividerSettings& divider, bool editing) {
    EditDocument next = m_storedDocument;
    next.divider = storedDivider(divider);
    if (editing) {
        liveEdit(next, QStringLiteral("Change Divider"));
        m_lookBox->setDividerValue(divider);  // as given, also while its style is none
        return redrawFrame();
    }
    commitDrag(next, QStringLiteral("Change Divider"));
}

void EditorModel::setWord(const Uuid& id, const QString& text) {
    if (!m_storedDocument.captions) return;
    EditDocument next = m_storedDocument;
    auto& words = next.captions->words;
    auto it = std::find_if(words.begin(), words.end(), [&](const CaptionWord& w) { return w.id == id; });
    if (it == words.end()) return;
    const std::string trimmed = text.trimmed().toStdString();
    QString action;
    if (trimmed.empty()) {
        words.erase(it);
        action = QStringLiteral("Delete Word");
    } else {
        if (it->text == trimmed) return;
        it->text = trimmed;
        action = QStringLiteral("Edit Word");
    }
    apply(next, action);
}

Size EditorModel::videoSize() const {
    if (isDesktop()) return outputSize(m_storedDocument.aspect.value_or(OutputAspect::automatic), m_screenSize);
    return m_isLandscape ? Size{1920, 1080} : Size{1080, 1920};
}

void EditorModel::connectCommands() {
    // The views hand the typed commands ids and document values as QML holds them.
    qml::registerConverters();
    // Jobs: a few at once (a scan, the isolation, a transcript, a waveform), at low priority.
    m_jobPool.setMaxThreadCount(4);
    m_jobPool.setThreadPriority(QThread::LowPriority);
    // The video's size follows the document's shape, the screen size and the orientation.
    connect(this, &EditorModel::aspectChanged, this, &EditorModel::videoSizeChanged);
    connect(this, &EditorModel::screenSizeChanged, this, &EditorModel::videoSizeChanged);
    connect(this, &EditorModel::isLandscapeChanged, this, &EditorModel::videoSizeChanged);
}

// --- QML forms.

QSizeF EditorModel::videoSizeValue() const {
    const Size s = videoSize();
    return {s.width, s.height};
}

} // namespace tessary
