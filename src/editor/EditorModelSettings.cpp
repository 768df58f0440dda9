// The settings of an edit's picture and sound: captions, pointer, music, desktop style, camera
// look and divider, each shown live while dragged and committed as one step; the transcript
// word editor; the edited video's size.
#include "editor/EditorModel.h"

#include "editor/CaptionEdits.h"
#include "editor/QmlValue.h"
#include "editor/SettingEdits.h"

#include <QThread>

namespace tessary {

void EditorModel::liveEdit(const EditDocument& document, const QString& action) {
    beginDrag(action);
    setDocument(document);
    m_lookBox->store(LookState::of(document, m_recording->sources));
}

void EditorModel::setCaptions(std::optional<Captions> captions, bool editing) {
    const EditDocument next = SettingEdits::withCaptions(m_storedDocument, std::move(captions));
    if (editing) {
        liveEdit(next, QStringLiteral("Change Captions"));
        return redrawFrame();
    }
    commitDrag(next, QStringLiteral("Change Captions"));
}

void EditorModel::setCursor(const CursorSettings& cursor, bool editing) {
    const EditDocument next = SettingEdits::withCursor(m_storedDocument, cursor);
    if (editing) {
        liveEdit(next, QStringLiteral("Change Cursor"));
        return redrawFrame();
    }
    commitDrag(next, QStringLiteral("Change Cursor"));
}

void EditorModel::setMusic(std::optional<MusicSettings> music, bool editing) {
    const auto next = SettingEdits::withMusic(m_storedDocument, music);
    if (!next) return;
    if (editing) {
        // The song's volume is heard at once through its gain box; nothing to redraw.
        liveEdit(*next, QStringLiteral("Change Music"));
        m_musicGain->setGain(music ? float(music->volume) : 0.0f);
        return;
    }
    commitDrag(*next, QStringLiteral("Change Music"));
}

void EditorModel::setDesktop(const DesktopStyle& desktop, bool editing) {
    const EditDocument next = SettingEdits::withDesktop(m_storedDocument, desktop);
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
    const EditDocument next = SettingEdits::withLook(m_storedDocument, look);
    if (editing) {
        liveEdit(next, QStringLiteral("Change Camera Look"));
        m_lookBox->setValue(look);  // as given: a look too faint to store still shows
        return redrawFrame();
    }
    commitDrag(next, QStringLiteral("Change Camera Look"));
}

void EditorModel::setDivider(const DividerSettings& divider, bool editing) {
    const EditDocument next = SettingEdits::withDivider(m_storedDocument, divider);
    if (editing) {
        liveEdit(next, QStringLiteral("Change Divider"));
        m_lookBox->setDividerValue(divider);  // as given, also while its style is none
        return redrawFrame();
    }
    commitDrag(next, QStringLiteral("Change Divider"));
}

void EditorModel::setWord(const Uuid& id, const QString& text) {
    if (auto edit = CaptionEdits::setWord(m_storedDocument, id, text)) apply(std::move(edit->document), edit->action);
}

Size EditorModel::videoSize() const {
    if (isDesktop()) return outputSize(m_storedDocument.aspect.value_or(OutputAspect::automatic), screenSize());
    return isLandscape() ? Size{1920, 1080} : Size{1080, 1920};
}

void EditorModel::connectCommands() {
    // The views hand the typed commands ids and document values as QML holds them.
    qml::registerConverters();
    // The jobs' observed fields are the model's.
    connect(&m_jobs, &BackgroundJobs::privacyScanChanged, this, &EditorModel::privacyScanChanged);
    connect(&m_jobs, &BackgroundJobs::faceScanChanged, this, &EditorModel::faceScanChanged);
    connect(&m_jobs, &BackgroundJobs::privacyScanErrorChanged, this, &EditorModel::privacyScanErrorChanged);
    connect(&m_jobs, &BackgroundJobs::faceScanErrorChanged, this, &EditorModel::faceScanErrorChanged);
    connect(&m_jobs, &BackgroundJobs::voiceIsolationProgressChanged, this, &EditorModel::voiceIsolationProgressChanged);
    connect(&m_jobs, &BackgroundJobs::voiceIsolationErrorChanged, this, &EditorModel::voiceIsolationErrorChanged);
    connect(&m_jobs, &BackgroundJobs::transcribingChanged, this, &EditorModel::transcribingChanged);
    connect(&m_jobs, &BackgroundJobs::transcriptErrorChanged, this, &EditorModel::transcriptErrorChanged);
    connect(&m_jobs, &BackgroundJobs::lookChanged, this, &EditorModel::redrawFrame);
    connect(&m_jobs, &BackgroundJobs::voiceReady, this, [this] {
        // The mix and the waveform now use the isolated voice.
        if (m_storedDocument.voiceIsolation.value_or(false)) voiceChanged();
    });
    connect(&m_jobs, &BackgroundJobs::transcriptReady, this,
            [this](const std::vector<CaptionWord>& words, const QString& locale) {
                apply(CaptionEdits::withTranscript(m_storedDocument, words, locale.toStdString()),
                      QStringLiteral("Generate Transcript"));
            });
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

}  // namespace tessary
