/*
 * Joins an editor's document with a music library and offers the result as one set of properties.
 * Every value is computed on request from the two sources, and any change in either is passed on
 * as the single changed() signal, so no cached copy can go stale. Commands take a row of the
 * library's list, resolve it through track(), and do nothing when the row does not exist. Music
 * changes go to the editor, preview and file commands to the library.
 */
#include "ui/editor/inspector/MusicSectionModel.h"

#include "ui/editor/EditorText.h"
#include "ui/editor/inspector/MusicRules.h"

#include <cmath>

namespace tessary {

void MusicSectionModel::setEditor(EditorModel* editor) {
    if (editor == m_editor) return;
    if (m_editor) disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    if (editor) connect(editor, &EditorModel::documentChanged, this, &MusicSectionModel::changed);
    // The constructor connects nothing, so setting an editor is also what starts the library's
    // signals when no library is ever set.
    watchLibrary();
    emit changed();
}

// The QPointer turns null when a given library is destroyed, and the shared one then takes its
// place.
MusicLibrary* MusicSectionModel::library() const { return m_library ? m_library.data() : MusicLibrary::shared(); }

void MusicSectionModel::setLibrary(MusicLibrary* library) {
    if (library == m_library) return;
    m_library = library;
    watchLibrary();
    emit changed();
}

void MusicSectionModel::watchLibrary() {
    // The old connections go first, because the library may be the same object as before and would
    // otherwise report each change twice.
    disconnect(m_tracks);
    disconnect(m_playing);
    MusicLibrary* lib = library();
    m_tracks = connect(lib, &MusicLibrary::tracksChanged, this, &MusicSectionModel::changed);
    m_playing = connect(lib, &MusicLibrary::playingChanged, this, &MusicSectionModel::changed);
}

std::optional<MusicSettings> MusicSectionModel::music() const {
    return m_editor ? m_editor->document().music : std::nullopt;
}

int MusicSectionModel::current() const {
    const auto index = MusicRules::currentIndex(library()->tracks(), music());
    return index ? int(*index) : -1;
}

// Row -1, which current() gives for no song, ends as null here. Use the pointer at once and do not
// keep it across a change of the list.
const MusicTrack* MusicSectionModel::track(int row) const {
    const auto& tracks = library()->tracks();
    return row >= 0 && std::size_t(row) < tracks.size() ? &tracks[std::size_t(row)] : nullptr;
}

const MusicTrack* MusicSectionModel::currentTrack() const { return track(current()); }

QString MusicSectionModel::title() const {
    const auto m = music();
    return m ? MusicRules::cardTitle(currentTrack(), *m) : QString();
}

QString MusicSectionModel::subtitle() const { return music() ? MusicRules::cardSubtitle(currentTrack()) : QString(); }

bool MusicSectionModel::offersStart() const {
    const MusicTrack* t = currentTrack();
    return t && MusicRules::offersStart(t->duration);
}

double MusicSectionModel::startUpper() const {
    const MusicTrack* t = currentTrack();
    return t ? MusicRules::startUpper(t->duration) : 1.0;
}

QString MusicSectionModel::folderHint() const { return MusicRules::folderHint(library()->folder()); }

void MusicSectionModel::choose(int row) {
    const MusicTrack* t = track(row);
    if (!m_editor || !t) return;
    // The settings are built before the preview stops, so the track pointer is not read after that
    // call into the library.
    const MusicSettings next = MusicRules::chosen(*t, music());
    library()->stopPreview();
    m_editor->setMusic(next, false);
}

void MusicSectionModel::removeMusic() {
    if (m_editor) m_editor->setMusic(std::nullopt, false);
}

void MusicSectionModel::setVolume(double volume, bool editing) {
    auto next = music();
    // NaN and infinity are dropped here, so they never reach the document. Without music there is
    // nothing to adjust, and no settings are created.
    if (!m_editor || !next || !std::isfinite(volume)) return;
    next->volume = volume;
    m_editor->setMusic(next, editing);
}

void MusicSectionModel::setStart(double seconds, bool editing) {
    auto next = music();
    if (!m_editor || !next || !std::isfinite(seconds)) return;
    next->start = seconds;
    m_editor->setMusic(next, editing);
}

void MusicSectionModel::togglePreview(int row) {
    if (const MusicTrack* t = track(row)) library()->togglePreview(t->path);
}

void MusicSectionModel::trash(int row) {
    if (const MusicTrack* t = track(row)) library()->remove(t->path);
}

void MusicSectionModel::importUrls(const QList<QUrl>& urls) { library()->importUrls(urls); }

void MusicSectionModel::reveal() { library()->revealFolder(); }

void MusicSectionModel::shown() { library()->reload(); }

void MusicSectionModel::hidden() { library()->stopPreview(); }

QString MusicSectionModel::clock(double seconds) { return EditorText::preciseClock(seconds); }

}  // namespace tessary

#include "moc_MusicSectionModel.cpp"
