/*
 * Turns the library's items, the stored choices and the selection into what QML shows, and carries
 * out what the cards ask for. Changes of filter, sort, search, selection or library data lead to
 * refresh(), which evaluates everything through LibraryRules, keeps the results in members and
 * ends in rebuildRows(); zoom and width only lay out the rows again. Actions reach the studio, the
 * library and the desktop through the host, and several look their path up with find() first.
 * Until setHost() supplies a library, the page is empty.
 */
#include "ui/library/LibraryPage.h"

#include "platform/settings/Settings.h"
#include "studio/Library.h"
#include "studio/StudioModel.h"
#include "ui/chrome/ClockText.h"
#include "ui/library/CardGrid.h"
#include "ui/library/LibraryKinds.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {
// The names the choices are stored under: with a changed name, values stored before are no longer
// found and the defaults apply.
constexpr char kFilterKey[] = "libraryFilter";
constexpr char kSortKey[] = "librarySort";
constexpr char kZoomKey[] = "libraryZoom";
// The window shows a notice for this long; a second notice waits for the first to go.
constexpr int kToastMs = 3000;
}  // namespace

// Both signals need a full evaluation: the mode is part of the query, and the picked recordings
// come from the urls. The library's data has not changed, so the revision stays as it is.
LibraryPage::LibraryPage(QObject* parent) : QObject(parent) {
    connect(&m_selection, &LibrarySelection::activeChanged, this, [this] { refresh(); });
    connect(&m_selection, &LibrarySelection::urlsChanged, this, [this] { refresh(); });
}

// Null without a host, and also once the library itself is gone, as the host holds it by QPointer.
// That is why it is looked up afresh each time rather than kept.
Library* LibraryPage::library() const { return m_host ? m_host->library() : nullptr; }
LibraryPictures* LibraryPage::pictures() const { return library() ? library()->pictures() : nullptr; }

// The old connections go first, or the former library would go on refreshing this page.
// Preferences are read before the signals and the refresh, so bindings and the first evaluation
// already see the stored filter, sort and zoom. A null host leaves those three as they are and
// empties the lists.
void LibraryPage::setHost(LibraryHost* host) {
    if (host == m_host) return;
    for (const auto& c : m_connections) disconnect(c);
    m_connections.clear();
    m_host = host;
    if (Library* l = library()) {
        for (auto signal :
             {&Library::itemsChanged, &Library::kindsChanged, &Library::durationsChanged, &Library::countChanged})
            m_connections << connect(l, signal, this, &LibraryPage::libraryChanged);
    }
    if (m_host && m_host->studio())
        m_connections << connect(m_host->studio(), &StudioModel::recordingStateChanged, this,
                                 &LibraryPage::studioStateChanged);
    readPreferences();
    emit hostChanged();
    emit choicesChanged();
    emit sortChanged();
    emit studioStateChanged();
    refresh(true);
}

// Items, kinds and durations signalled in one turn of the event loop give a single refresh(true).
// The flag is cleared before that refresh, so a change signalled while it runs queues another. The
// page is the timer's context: if it is destroyed in the meantime, the call is dropped.
void LibraryPage::libraryChanged() {
    if (m_refreshPending) return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshPending = false;
        refresh(true);
    });
}

// A value that was not stored leaves the member's default standing. The members are set directly,
// not through the setters, so nothing is written back; setHost() sends the signals.
void LibraryPage::readPreferences() {
    Settings* store = m_host ? m_host->preferences() : nullptr;
    if (!store) return;
    // Clamped while still 64 bits wide, so narrowing to int cannot change the number: a stored
    // 5000000000 becomes 1000.
    if (auto v = store->integer(kFilterKey)) m_filterRaw = int(std::clamp<std::int64_t>(*v, -1000, 1000));
    if (auto v = store->string(kSortKey)) m_sortRaw = QString::fromStdString(*v);
    // NaN would pass through clamp unchanged, since its comparisons with both limits are false, so
    // only finite values are taken. A stored 2.5 becomes 1.6.
    if (auto v = store->doubleValue(kZoomKey); v && std::isfinite(*v)) m_zoom = std::clamp(*v, 0.7, 1.6);
}

void LibraryPage::setFilterRaw(int raw) {
    if (raw == m_filterRaw) return;
    m_filterRaw = raw;
    if (m_host && m_host->preferences()) m_host->preferences()->setInteger(kFilterKey, raw);
    emit choicesChanged();
    refresh();
}

// Sends two signals: sortRaw listens to choicesChanged, while the label and the options listen to
// sortChanged, so a new search text does not rebuild the sort options.
void LibraryPage::setSortRaw(const QString& raw) {
    if (raw == m_sortRaw) return;
    m_sortRaw = raw;
    if (m_host && m_host->preferences()) m_host->preferences()->setString(kSortKey, raw.toStdString());
    emit choicesChanged();
    emit sortChanged();
    refresh();
}

// Clamping comes before the comparison, so pushing past a limit does nothing: at 1.6 a request for
// 2.0 ends without a write or a signal. cardHeight and columnMinimum follow the zoom; at 1.6 they
// are 240 and 368.
void LibraryPage::setZoom(double zoom) {
    if (!std::isfinite(zoom)) return;
    zoom = std::clamp(zoom, 0.7, 1.6);
    if (zoom == m_zoom) return;
    m_zoom = zoom;
    if (m_host && m_host->preferences()) (void)m_host->preferences()->setDouble(kZoomKey, zoom);
    emit choicesChanged();
    rebuildRows();
}

void LibraryPage::setSearch(const QString& search) {
    if (search == m_search) return;
    m_search = search;
    emit choicesChanged();
    refresh();
}

// The width only decides how many cards fit on a line, so the rows are laid out again without
// evaluating the library.
void LibraryPage::setViewWidth(double width) {
    if (width == m_viewWidth) return;
    m_viewWidth = width;
    emit choicesChanged();
    rebuildRows();
}

void LibraryPage::setConfirmingTrash(bool on) {
    if (on == m_confirmingTrash) return;
    m_confirmingTrash = on;
    emit confirmingTrashChanged();
}

bool LibraryPage::hasItems() const { return library() && !library()->items().empty(); }

// A missing host or studio counts as idle, since nothing can be recording then.
bool LibraryPage::studioIdle() const { return !m_host || !m_host->studio() || m_host->studio()->recordingState().isIdle(); }

// Members are replaced step by step, so the order counts: groups need the grid, the grid needs the
// shown items and the hero, and the rows need the groups. changed() goes out last, when texts,
// rows and picked recordings belong to the same evaluation.
void LibraryPage::refresh(bool libraryData) {
    Library* l = library();
    m_calendar = m_host ? m_host->calendar() : LibraryCalendar::system();
    // Without a library these stand in, so the same steps run and clear what an earlier library
    // left behind.
    static const std::vector<LibraryItem> none;
    static const QHash<QString, RecordingKind> noKinds;
    static const QHash<QString, double> noDurations;
    const LibraryFacts facts{l ? l->items() : none, l ? l->kinds() : noKinds, l ? l->durations() : noDurations};

    // Positions in the library's list as it is now. The list can change before the queued refresh
    // runs, which is why find() checks each position again.
    m_index.clear();
    for (std::size_t i = 0; i < facts.items.size(); ++i) m_index.insert(facts.items[i].path, i);

    const LibraryQuery query{m_filterRaw, m_sortRaw, m_search, m_selection.active()};
    m_shown = LibraryRules::shown(facts, query, *m_calendar);
    m_hero = LibraryRules::hero(facts, query);
    const std::vector<LibraryItem> grid = LibraryRules::gridItems(m_shown, m_hero);
    m_gridCount = grid.size();
    m_groups = LibraryRules::groups(grid, LibraryRules::effectiveSort(m_sortRaw), *m_calendar, &facts);

    m_countText = LibraryRules::recordingCountText(LibraryRules::recordingCount(facts));
    m_lengthText = LibraryRules::totalLengthText(LibraryRules::totalSeconds(facts));
    m_sizeText = LibraryRules::bytesText(LibraryRules::totalBytes(facts));
    const std::optional<RecordingKind> filter = LibraryRules::filter(m_filterRaw);
    QVariantList pills;
    pills << QVariantMap{{"kind", -1},
                         {"title", QStringLiteral("All")},
                         {"symbol", QStringLiteral("square.grid.2x2")},
                         {"count", LibraryRules::allCount(facts)},
                         {"selected", !filter.has_value()}};
    for (RecordingKind kind : LibraryKinds::all) {
        const int count = LibraryRules::kindCount(facts, kind);
        // A kind without recordings gets no pill, while "All" stays even at a count of 0.
        if (count <= 0) continue;
        pills << QVariantMap{{"kind", rawValue(kind)},
                             {"title", LibraryKinds::title(kind)},
                             {"symbol", LibraryKinds::symbol(kind)},
                             {"count", count},
                             {"selected", filter == kind}};
    }
    // Search and selection play no part in the pills, so typing or picking alone leaves the lists
    // equal and sends no pillsChanged.
    if (pills != m_pills) {
        m_pills = std::move(pills);
        emit pillsChanged();
    }
    // Taken from all the facts, not from m_shown, so a recording hidden by a new filter or search
    // stays picked and still counts in the totals.
    m_picked = LibraryRules::picked(facts, m_selection.urls());
    m_pickedBytes = 0;
    for (const LibraryItem& item : m_picked) m_pickedBytes += item.bytes;
    // Raised only for new library data, so a view can tell facts that may have changed from a mere
    // change of filter, search or selection.
    if (libraryData) ++m_revision;
    rebuildRows();
    emit changed();
}

void LibraryPage::rebuildRows() {
    std::vector<LibraryRows::Row> rows;
    const CardGrid grid{columnMinimum(), 18, 22};
    const int perLine = grid.adaptiveColumns(m_viewWidth).count;
    for (const LibraryGroup& group : m_groups) {
        QStringList paths;
        paths.reserve(qsizetype(group.items.size()));
        for (const LibraryItem& item : group.items) paths << item.path;
        const int count = int(paths.size());
        // The prefixes t:, g: and r: tell a section's rows apart although they share its title.
        // The count is the section's total in each of them, not the number of cards on a line.
        rows.push_back({LibraryRows::Type::title, QStringLiteral("t:") + group.title, group.title, count, {}});
        if (count < lazySection) {
            rows.push_back({LibraryRows::Type::grid, QStringLiteral("g:") + group.title, group.title, count, paths});
            continue;
        }
        for (int first = 0, line = 0; first < count; first += perLine, ++line)
            rows.push_back({LibraryRows::Type::cards, QStringLiteral("r:%1:%2").arg(group.title).arg(line), group.title,
                            count, paths.mid(first, perLine)});
    }
    m_rows.replace(std::move(rows));
}

// The pointer leads into the library's own list, so use it at once and do not keep it across a
// reload or a move to the trash. A position from an older list counts only if it is still in range
// and holds the same path; otherwise the result is null, never another recording.
const LibraryItem* LibraryPage::find(const QString& path) const {
    Library* l = library();
    const auto it = m_index.constFind(path);
    if (!l || it == m_index.cend() || *it >= l->items().size() || l->items()[*it].path != path) return nullptr;
    return &l->items()[*it];
}

QString LibraryPage::sortLabel() const { return LibraryRules::label(LibraryRules::effectiveSort(m_sortRaw)); }

QVariantList LibraryPage::sortOptions() const {
    QVariantList list;
    for (LibrarySort sort : LibraryRules::sorts)
        list << QVariantMap{{"raw", LibraryRules::rawValue(sort)},
                            {"label", LibraryRules::label(sort)},
                            {"checked", LibraryRules::rawValue(sort) == m_sortRaw}};
    return list;
}

QStringList LibraryPage::shownPaths() const {
    QStringList list;
    for (const LibraryItem& item : m_shown) list << item.path;
    return list;
}

QString LibraryPage::selectionTitle() const {
    return m_picked.empty() ? QStringLiteral("Select recordings") : QStringLiteral("%1 selected").arg(m_picked.size());
}

QString LibraryPage::selectionDetail() const {
    return m_picked.empty() ? QStringLiteral("Click recordings to pick them") : LibraryRules::bytesText(m_pickedBytes);
}

QString LibraryPage::confirmTitle() const { return QStringLiteral("Move %1 recordings to the Trash?").arg(m_picked.size()); }

QVariantMap LibraryPage::card(const QString& path) const {
    const LibraryItem* item = find(path);
    Library* l = library();
    if (!item || !l) return {};
    if (!m_calendar) m_calendar = m_host ? m_host->calendar() : LibraryCalendar::system();
    const RecordingKind kind = l->kind(*item);
    const auto duration = l->durations().constFind(path);
    // A length the library does not have yet is given as -1 with an empty text, so it cannot be
    // mistaken for a recording of 0 seconds.
    const bool known = duration != l->durations().cend();
    // A damaged movie is not opened: there is nothing to play.
    const bool unusable = kind == RecordingKind::empty || kind == RecordingKind::damaged;
    // An export can be shared but not edited; an empty or damaged file can be neither.
    const bool isEditable = kind != RecordingKind::exported && !unusable;
    return {{"path", path},
            {"name", item->fileName()},
            {"date", m_calendar->cardDate(item->dateMs)},
            {"longDate", m_calendar->longDate(item->dateMs)},
            {"time", m_calendar->timeOfDay(item->dateMs)},
            {"size", LibraryRules::bytesText(item->bytes)},
            {"kind", rawValue(kind)},
            {"kindTitle", LibraryKinds::title(kind)},
            {"kindSymbol", LibraryKinds::symbol(kind)},
            {"kindColor", LibraryKinds::color(kind)},
            {"duration", known ? *duration : -1.0},
            {"durationText", known ? ClockText::clock(*duration) : QString()},
            {"isExport", kind == RecordingKind::exported},
            {"empty", unusable},
            {"tip", kind == RecordingKind::exported ? QStringLiteral("Click to play") : QStringLiteral("Click to edit")},
            {"canEdit", isEditable},
            {"canShare", !unusable}};
}

void LibraryPage::appeared() {
    if (Library* l = library()) l->reload();
}

void LibraryPage::cardClicked(const QString& path, bool control) {
    if (m_selection.active() || control) {
        m_selection.toggle(path);
        return;
    }
    open(path);
}

// Looking the path up again makes a click on a recording that has just gone do nothing. A found
// item also proves that library() is not null for the call below.
void LibraryPage::open(const QString& path) {
    const LibraryItem* item = find(path);
    if (!item || !studioIdle()) return;
    const RecordingKind kind = library()->kind(*item);
    if (kind == RecordingKind::empty || kind == RecordingKind::damaged) return;
    if (kind == RecordingKind::exported) {
        play(path);
        return;
    }
    edit(path);
}

void LibraryPage::edit(const QString& path) {
    if (m_host && m_host->studio()) m_host->studio()->openEditor(path);
}

void LibraryPage::play(const QString& path) {
    if (!m_host || !m_host->desktop.openFile) return;
    if (m_host->desktop.openFile(path)) return;
    // Nothing opened: say so, rather than leave the click without an answer.
    if (StudioModel* studio = m_host->studio())
        studio->raiseToast(QStringLiteral("exclamationmark.triangle.fill"), LibraryRules::noPlayerText());
}

void LibraryPage::reveal(const QString& path) { revealItems({path}); }

void LibraryPage::revealFolder() {
    if (!m_host || !m_host->desktop.openFolder || !library()) return;
    if (!m_host->desktop.openFolder(library()->folder())) noFileManager();
}

void LibraryPage::revealPicked() {
    QStringList paths;
    for (const LibraryItem& item : m_picked) paths << item.path;
    revealItems(paths);
}

void LibraryPage::revealItems(const QStringList& paths) {
    // revealPicked() passes an empty list when nothing is picked; the desktop is not asked then.
    if (paths.isEmpty() || !m_host || !m_host->desktop.showItems) return;
    // The answer comes later (a file manager may have to start first), perhaps after this page.
    m_host->desktop.showItems(paths, [page = QPointer<LibraryPage>(this)] {
        if (page) page->noFileManager();
    });
}

// No file manager showed what was asked: say so, rather than leave the click without an answer.
void LibraryPage::noFileManager() {
    if (StudioModel* studio = m_host ? m_host->studio() : nullptr)
        studio->raiseToast(QStringLiteral("exclamationmark.triangle.fill"), LibraryRules::noFileManagerText());
}

void LibraryPage::share(const QString& path) {
    if (!find(path)) return;
    // Neither parented nor deleted here: setMimeData() takes ownership.
    auto* data = new QMimeData;
    const QUrl url = QUrl::fromLocalFile(path);
    // Two forms of the same file: the URL list for applications that paste files, the text for
    // those that accept only text.
    data->setUrls({url});
    data->setText(url.toString());
    QGuiApplication::clipboard()->setMimeData(data);
    // The clipboard shows nothing of itself: the notice tells what happened and what to do next.
    if (StudioModel* studio = m_host ? m_host->studio() : nullptr)
        studio->raiseToast(QStringLiteral("doc.on.clipboard.fill"), LibraryRules::sharedText(path));
}

// Runs before the files move, so the editor is not left open on a recording bound for the trash.
// An editor showing some other recording stays open.
void LibraryPage::closeEditorShowing(const QStringList& paths) {
    StudioModel* studio = m_host ? m_host->studio() : nullptr;
    if (studio && studio->editor() && paths.contains(*studio->editor())) studio->openEditor(std::nullopt);
}

void LibraryPage::moveToTrash(const QStringList& paths, bool announce) {
    Library* l = library();
    if (!l || paths.isEmpty()) return;
    closeEditorShowing(paths);
    // trash() returns what it moved, and the rest of the request counts as refused: 5 asked and 3
    // moved leaves 2. With `announce` the 3 are reported at once and the 2 after kToastMs; without
    // it, or when nothing moved, the refusal is shown at once. With no studio the files still
    // move, but without a notice.
    const int moved = int(l->trash(paths).size());
    const int refused = int(paths.size()) - moved;
    StudioModel* studio = m_host ? m_host->studio() : nullptr;
    if (!studio) return;
    const bool movedNotice = announce && moved > 0;
    if (movedNotice) studio->raiseToast(QStringLiteral("trash"), LibraryRules::movedText(moved));
    if (refused > 0) {
        const QString text = LibraryRules::refusedText(refused);
        if (!movedNotice) studio->raiseToast(QStringLiteral("exclamationmark.triangle"), text);
        else  // after the first notice has been read; the studio outlives the page
            QTimer::singleShot(kToastMs, studio,
                               [studio, text] { studio->raiseToast(QStringLiteral("exclamationmark.triangle"), text); });
    }
}

void LibraryPage::trashCard(const QString& path) {
    if (find(path)) moveToTrash({path}, true);
}

void LibraryPage::trashFromMenu(const QString& path) {
    // Announced like the card's button: a menu that closes on a card that fades later leaves
    // the user unsure whether anything happened.
    if (find(path)) moveToTrash({path}, true);
}

// Works from the groups as last built, so it takes the failed recordings of the section on the
// page, not those a filter or search has left out. Success goes without a notice, but refusals are
// still told.
void LibraryPage::trashFailed() {
    QStringList paths;
    for (const LibraryGroup& group : m_groups)
        if (group.title == LibraryRules::failedTitle())
            for (const LibraryItem& item : group.items)
                // A take still being written can read 0 bytes; it has not failed.
                if (item.path != library()->recordingPath()) paths << item.path;
    moveToTrash(paths, false);
}

// A single recording moves at once. For more, only the flag is raised, and nothing moves until
// trashSelected() is called.
void LibraryPage::moveSelectedToTrash() {
    if (m_picked.size() == 1) trashSelected();
    else if (m_picked.size() > 1) setConfirmingTrash(true);
}

// The paths are copied out of m_picked before anything moves, because a change of the selection
// refreshes the page and rebuilds that list. Selection mode ends even when some files were
// refused.
void LibraryPage::trashSelected() {
    setConfirmingTrash(false);
    QStringList paths;
    for (const LibraryItem& item : m_picked) paths << item.path;
    moveToTrash(paths, true);
    m_selection.finish();
}

// Takes what filter and search leave on the page, not the whole library, and replaces the earlier
// picks rather than adding to them.
void LibraryPage::selectAll() {
    QSet<QString> paths;
    for (const LibraryItem& item : m_shown) paths.insert(item.path);
    m_selection.replace(std::move(paths));
}

void LibraryPage::exitCommand() {
    if (m_selection.active()) m_selection.finish();
}

}  // namespace tessary

#include "moc_LibraryPage.cpp"
