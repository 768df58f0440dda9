// The editor page's reads: lists and values of the open edit in QML's terms.
#include "ui/editor/EditorPage.h"

#include "layout/AppFolders.h"
#include "ui/editor/EditorText.h"
#include "ui/editor/EffectKind.h"
#include "ui/editor/EffectPacking.h"
#include "ui/editor/PanePreference.h"
#include "ui/editor/TimelineGestures.h"
#include "ui/editor/TimelineMetrics.h"

#include <QFileInfo>

#include <cmath>

namespace tessary {

namespace {

QString text(const Uuid& id) { return QString::fromStdString(id.toString()); }
// The length is passed along because a string_view need not end in a null character.
QString raw(std::string_view name) { return QString::fromLatin1(name.data(), qsizetype(name.size())); }

// These words are what the views see; band() reads the same words back, so both have to change
// together.
QString placeName(CutTransition::Place place) {
    switch (place) {
    case CutTransition::Place::start: return QStringLiteral("start");
    case CutTransition::Place::cut: return QStringLiteral("cut");
    case CutTransition::Place::end: return QStringLiteral("end");
    }
    // Reached only by a value outside the enumerators; the switch has no default, which lets a
    // compiler warn when a place is added.
    return {};
}

QVariantMap transitionEntry(const EditDocument& d, const CutTransition& t) {
    QVariantMap m{{QStringLiteral("id"), text(t.id)},
                  {QStringLiteral("place"), placeName(t.place)},
                  {QStringLiteral("into"), t.into ? text(*t.into) : QString()},
                  {QStringLiteral("kind"), raw(rawValue(t.kind))},
                  {QStringLiteral("title"), raw(title(t.kind))},
                  {QStringLiteral("symbol"), raw(symbol(t.kind))}};
    // The key is left out when the transition has no duration of its own. A view that hands the
    // missing value on to band() then gets the band for an unset duration.
    if (t.duration) m.insert(QStringLiteral("duration"), *t.duration);
    // An unplaceable transition (its clip is cut away) is listed but not drawn.
    const auto s = d.sourceTime(t);
    m.insert(QStringLiteral("placed"), s.has_value());
    // The 0.0 only fills the key when there is no place for the transition, so a reader has to
    // look at "placed" before using the time.
    m.insert(QStringLiteral("time"), s.value_or(0.0));
    return m;
}

QVariantMap zoomEntry(const ZoomRegion& z) {
    // An unset follow counts as on, and the two mode values below are chosen from the same result.
    const bool follow = z.follow.value_or(true);
    // The scale goes out twice, as a number for working with and as a text with one decimal, so
    // 1.6 reads 1.6×.
    return {{QStringLiteral("id"), text(z.id)},
            {QStringLiteral("kind"), QStringLiteral("zoom")},
            {QStringLiteral("start"), z.start},
            {QStringLiteral("end"), z.end},
            {QStringLiteral("scale"), z.scale},
            {QStringLiteral("focusX"), z.focus.x},
            {QStringLiteral("focusY"), z.focus.y},
            {QStringLiteral("follow"), follow},
            {QStringLiteral("symbol"), QStringLiteral("plus.magnifyingglass")},
            {QStringLiteral("scaleText"), QString::asprintf("%.1f\u00D7", z.scale)},
            {QStringLiteral("modeText"), follow ? QStringLiteral("Auto") : QStringLiteral("Fixed")},
            {QStringLiteral("modeSymbol"), follow ? QStringLiteral("computermouse.fill") : QStringLiteral("scope")}};
}

QVariantMap layoutEntry(const LayoutRegion& r) {
    // Any target other than the screen is shown as the camera.
    const bool screen = r.target == FullscreenTarget::screen;
    // The mode texts are empty but present, so a view can read those keys from zooms, layouts and
    // scenes alike. A ramp that is not set counts as 0.5.
    return {{QStringLiteral("id"), text(r.id)},
            {QStringLiteral("kind"), QStringLiteral("layout")},
            {QStringLiteral("start"), r.start},
            {QStringLiteral("end"), r.end},
            {QStringLiteral("target"), screen ? QStringLiteral("screen") : QStringLiteral("camera")},
            {QStringLiteral("follow"), r.follow.value_or(true)},
            {QStringLiteral("ramp"), r.transition.value_or(0.5)},
            {QStringLiteral("title"), screen ? QStringLiteral("Screen") : QStringLiteral("Camera")},
            {QStringLiteral("symbol"), screen ? QStringLiteral("display") : QStringLiteral("person.crop.rectangle")},
            {QStringLiteral("modeText"), QString()},
            {QStringLiteral("modeSymbol"), QString()}};
}

QVariantMap sceneEntry(const SceneRegion& r) {
    // "kind" tells which sort of effect this is, while "sceneKind" tells which scene. The ramp
    // defaults to 0.6 here, not to the 0.5 of a layout.
    return {{QStringLiteral("id"), text(r.id)},
            {QStringLiteral("kind"), QStringLiteral("scene")},
            {QStringLiteral("start"), r.start},
            {QStringLiteral("end"), r.end},
            {QStringLiteral("ramp"), r.transition.value_or(0.6)},
            {QStringLiteral("sceneKind"), raw(enumName(r.kind))},
            {QStringLiteral("title"), EffectKinds::sceneTitle(r.kind)},
            {QStringLiteral("symbol"), EffectKinds::sceneSymbol(r.kind)},
            {QStringLiteral("modeText"), QString()},
            {QStringLiteral("modeSymbol"), QString()}};
}

}  // namespace

// The page listens to its own signals, so a change relayed from the editor and one announced by
// setEditor() refill the list models the same way. Qt calls slots in the order they were
// connected, so models connected here are filled before handlers added later run.
EditorPage::EditorPage(QObject* parent) : QObject(parent) {
    connect(this, &EditorPage::segmentsChanged, this, [this] { m_segmentModel.setItems(segments()); });
    connect(this, &EditorPage::effectsChanged, this, [this] { m_effectModel.setItems(effects()); });
    connect(this, &EditorPage::transitionsChanged, this, [this] {
        m_transitionModel.setItems(transitions());
        // Each cut entry carries the transition that sits on it, so the cuts are rebuilt with the
        // transitions. Clip changes arrive here too, as connectEditor() relays them as
        // transitionsChanged as well.
        m_cutModel.setItems(cuts());
    });
}

void EditorPage::setEditor(EditorModel* editor) {
    if (editor == m_editor) return;
    // Cuts all links from the old editor to the page, so an editor that lives on elsewhere no
    // longer triggers updates here.
    if (m_editor) disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    m_musicOrigin.reset();
    // The editor gets the page's undo stack before editorChanged is sent, so a handler that edits
    // at once already records on the right stack.
    if (m_editor) m_editor->setUndoStack(undoStack());
    if (m_editor) PanePreference::shared().setEditor(m_editor);
    // Connecting comes before the signals below, so a change made by one of their handlers is
    // relayed too.
    connectEditor();
    emit editorChanged();
    // The relays fire when an editor changes, not when the page swaps one editor for another, so
    // the reads are announced by hand.
    emit segmentsChanged();
    emit effectsChanged();
    emit transitionsChanged();
    emit musicChanged();
    emit shapeChanged();
    emit selectionChanged();
}

void EditorPage::setUndoStack(QUndoStack* stack) {
    if (stack == m_undoStack) return;
    m_undoStack = stack;
    // An editor that is already open moves to the new stack; one set later receives it in
    // setEditor().
    if (m_editor) m_editor->setUndoStack(undoStack());
    emit undoStackChanged();
}

void EditorPage::connectEditor() {
    if (!m_editor) return;
    EditorModel* e = m_editor;
    connect(e, &EditorModel::segmentsChanged, this, &EditorPage::segmentsChanged);
    // Transitions are placed by the clips around them, so moving or removing a clip can change
    // their times although the transitions themselves stay the same.
    connect(e, &EditorModel::segmentsChanged, this, &EditorPage::transitionsChanged);
    connect(e, &EditorModel::transitionsChanged, this, &EditorPage::transitionsChanged);
    for (auto signal :
         {&EditorModel::zoomRegionsChanged, &EditorModel::layoutRegionsChanged, &EditorModel::sceneRegionsChanged}) {
        connect(e, signal, this, &EditorPage::effectsChanged);
        // The selected region is read from these lists. Dragging a selected zoom changes its
        // values while the selection stays on the same id, and without this link the views would
        // keep the old ones.
        connect(e, signal, this, &EditorPage::selectionChanged);
    }
    for (auto signal : {&EditorModel::selectedZoomChanged, &EditorModel::selectedLayoutChanged})
        connect(e, signal, this, &EditorPage::selectionChanged);
    connect(e, &EditorModel::musicChanged, this, &EditorPage::musicChanged);
    // The output size depends on the aspect, the screen and the orientation, so each of these
    // signals is relayed as the one shapeChanged.
    connect(e, &EditorModel::aspectChanged, this, &EditorPage::shapeChanged);
    connect(e, &EditorModel::screenSizeChanged, this, &EditorPage::shapeChanged);
    connect(e, &EditorModel::isLandscapeChanged, this, &EditorPage::shapeChanged);
    connect(e, &EditorModel::videoSizeChanged, this, &EditorPage::shapeChanged);
    // A load fills the same editor with new content. setEditor() does not run then, so the reads
    // are announced from here.
    connect(e, &EditorModel::loaded, this, [this] {
        emit editorChanged();
        emit segmentsChanged();
        emit effectsChanged();
        emit transitionsChanged();
        emit musicChanged();
        emit shapeChanged();
    });
    connect(e, &EditorModel::destroyed, this, [this] { setEditor(nullptr); });
}

// Without an editor these reads answer null or false, which lets a view bind to them before an
// edit is open.
EditPlayer* EditorPage::player() const { return m_editor ? m_editor->player() : nullptr; }
bool EditorPage::isDesktop() const { return m_editor && m_editor->isDesktop(); }
bool EditorPage::canFullscreen() const { return m_editor && m_editor->canFullscreen(); }
bool EditorPage::canAddScenes() const { return m_editor && m_editor->canAddScenes(); }

QVariantList EditorPage::sceneKinds() const {
    QVariantList list;
    if (!m_editor) return list;
    // The editor decides which kinds the recording allows; the page only adds the words and
    // symbols to show.
    for (SceneKind k : m_editor->sceneKinds())
        list.append(QVariantMap{{QStringLiteral("raw"), raw(enumName(k))},
                                {QStringLiteral("title"), EffectKinds::sceneTitle(k)},
                                {QStringLiteral("symbol"), EffectKinds::sceneSymbol(k)}});
    return list;
}

QVariantList EditorPage::segments() const {
    QVariantList list;
    if (!m_editor) return list;
    int index = 0;
    // No clip is skipped, so "index" counts removed ones too. "lengthText" is the playing time: a
    // clip of 6 source seconds at speed 2 shows the text for 3.
    for (const Segment& s : m_editor->segments())
        list.append(QVariantMap{{QStringLiteral("id"), text(s.id)},
                                {QStringLiteral("index"), index++},
                                {QStringLiteral("start"), s.start},
                                {QStringLiteral("end"), s.end},
                                {QStringLiteral("speed"), s.speed},
                                {QStringLiteral("removed"), s.removed},
                                {QStringLiteral("speedText"), EditorText::speedLabel(s.speed)},
                                {QStringLiteral("lengthText"), EditorText::shortDuration((s.end - s.start) / s.speed)}});
    return list;
}

QString EditorPage::lengthText() const {
    // This is the length of the finished video, not of the source.
    return EditorText::preciseClock(m_editor ? m_editor->document().outputDuration() : 0);
}

QVariantList EditorPage::effects() const {
    QVariantList list;
    if (!m_editor) return list;
    // The lists are held in locals because the packing's items refer to them by index; they must
    // be the very lists the packing was built from.
    const auto zooms = m_editor->zoomRegions();
    const auto layouts = m_editor->layoutRegions();
    const auto scenes = m_editor->sceneRegions();
    const EffectPacking packing(zooms, layouts, scenes);
    for (const EffectPacking::Item& item : packing.items) {
        QVariantMap entry;
        // An item's index counts within the list of its own kind, so the kind has to be looked at
        // before the index means anything.
        switch (item.kind) {
        case EffectPacking::Item::Kind::zoom: entry = zoomEntry(zooms[std::size_t(item.index)]); break;
        case EffectPacking::Item::Kind::layout: entry = layoutEntry(layouts[std::size_t(item.index)]); break;
        case EffectPacking::Item::Kind::scene: entry = sceneEntry(scenes[std::size_t(item.index)]); break;
        }
        // The row comes from the packing and not from the region, so a change to one effect can
        // move others to another row.
        entry.insert(QStringLiteral("row"), item.row);
        list.append(entry);
    }
    return list;
}

// Packs the same three lists again, so the count agrees with the rows that effects() hands out for
// the same state of the editor.
int EditorPage::effectRows() const {
    if (!m_editor) return 0;
    const auto zooms = m_editor->zoomRegions();
    const auto layouts = m_editor->layoutRegions();
    const auto scenes = m_editor->sceneRegions();
    return EffectPacking(zooms, layouts, scenes).rows;
}

// Asks the lists directly, which answers the question without packing them.
bool EditorPage::hasEffects() const {
    return m_editor &&
           !(m_editor->zoomRegions().empty() && m_editor->layoutRegions().empty() && m_editor->sceneRegions().empty());
}

QVariantList EditorPage::transitions() const {
    QVariantList list;
    if (!m_editor) return list;
    const EditDocument& d = m_editor->document();
    // The document goes along because only it can tell where in the source a transition falls.
    for (const CutTransition& t : m_editor->transitions()) list.append(transitionEntry(d, t));
    return list;
}

QVariantList EditorPage::cuts() const {
    QVariantList list;
    if (!m_editor) return list;
    const EditDocument& d = m_editor->document();
    const auto transitions = m_editor->transitions();
    // A cut lies between two neighbours, so three clips give two cuts. Writing i + 1 < size keeps
    // zero clips harmless: size - 1 would wrap round to a huge unsigned number.
    for (std::size_t i = 0; i + 1 < d.segments.size(); ++i) {
        const Segment& s = d.segments[i];
        const Segment& next = d.segments[i + 1];
        // A cut is listed even when the clip after it is removed; "nextRemoved" lets the view
        // treat it differently.
        QVariantMap cut{{QStringLiteral("segment"), text(s.id)},
                        {QStringLiteral("time"), s.end},
                        {QStringLiteral("next"), text(next.id)},
                        {QStringLiteral("nextRemoved"), next.removed}};
        for (const CutTransition& t : transitions)
            if (t.place == CutTransition::Place::cut && t.into == next.id) {
                cut.insert(QStringLiteral("transition"), transitionEntry(d, t));
                break;
            }
        list.append(cut);
    }
    return list;
}

QVariantMap EditorPage::music() const {
    const bool present = m_editor && m_editor->music();
    // Without music the default settings stand in, so the map has the same keys in both cases and
    // "present" tells them apart.
    const MusicSettings m = present ? *m_editor->music() : MusicSettings{};
    // The lower bound keeps the stretch from being worked out over a length of zero when there is
    // no editor or nothing is loaded yet.
    const double duration = std::max(m_editor ? m_editor->sourceDuration() : 0.0, TimelineMetrics::minimumDuration);
    const TimelineGestures::Span stretch = present ? TimelineGestures::musicStretch(m, duration) : TimelineGestures::Span{};
    // Only the folder and the last suffix are dropped: a file named song.final.mp3 shows as
    // song.final.
    const QString name = present ? QFileInfo(QString::fromStdString(m.file)).completeBaseName() : QString();
    // Rounding matters because the product can fall just short: 0.29 * 100 is 28.999… in floating
    // point, and cutting it off would show 28.
    const long long percent = std::llround(m.volume * 100);
    // "start" is the stored setting, whereas "from" and "end" bound the stretch that
    // musicStretch() worked out. A view that draws the music needs the latter two.
    return {{QStringLiteral("present"), present},
            {QStringLiteral("name"), name},
            {QStringLiteral("title"), present ? QStringLiteral("%1 · %2%").arg(name).arg(percent) : QString()},
            {QStringLiteral("volume"), m.volume},
            {QStringLiteral("start"), m.start},
            {QStringLiteral("from"), stretch.start},
            {QStringLiteral("end"), stretch.end}};
}

QSizeF EditorPage::videoSize() const {
    // A size that is not zero lets a view work out a ratio before an editor is set.
    if (!m_editor) return {1920, 1080};
    const Size s = m_editor->videoSize();
    return {s.width, s.height};
}

QString EditorPage::aspect() const {
    // No stored aspect is reported as "auto", the raw name of the first row in aspects().
    if (!m_editor || !m_editor->aspect()) return QStringLiteral("auto");
    return raw(enumName(*m_editor->aspect()));
}

QVariantMap EditorPage::selectedZoomRegion() const {
    const auto z = m_editor ? m_editor->selectedZoomRegion() : std::nullopt;
    // Without a selected zoom the map is built from a default region, so the bindings find the
    // same keys. The "selected" flag tells the cases apart.
    QVariantMap m = zoomEntry(z.value_or(ZoomRegion{}));
    m.insert(QStringLiteral("selected"), z.has_value());
    // Clears the id of the default region, which belongs to no zoom in the document.
    if (!z) m.insert(QStringLiteral("id"), QString());
    // Replaces the value from zoomEntry(): a zoom counts as following only when there is a cursor
    // timeline to follow. Without an editor z is empty, so the test stops before m_editor is used.
    m.insert(QStringLiteral("follow"), z && z->follow.value_or(true) && m_editor->hasCursorTimeline());
    return m;
}

QVariantMap EditorPage::selectedLayoutRegion() const {
    // Gives an empty map when nothing is selected, unlike selectedZoomRegion(), so a reader has to
    // expect missing keys.
    if (!m_editor) return {};
    const auto r = m_editor->selectedLayoutRegion();
    if (!r) return {};
    QVariantMap m = layoutEntry(*r);
    // Narrows the value from layoutEntry(), where an unset follow is on for both targets: here a
    // camera layout never follows.
    m.insert(QStringLiteral("follow"), r->target == FullscreenTarget::screen && r->follow.value_or(true));
    return m;
}

QString EditorPage::preciseClock(double seconds) { return EditorText::preciseClock(seconds); }

QString EditorPage::readout(double sourceSeconds) const {
    // The argument is a time in the source, and the text shows the matching time in the finished
    // video.
    return EditorText::preciseClock(m_editor ? m_editor->document().outputTime(sourceSeconds) : 0);
}

QVariantMap EditorPage::metrics(double width, double zoom) const {
    // With no editor the duration passed is 0, and the metrics are still made.
    const TimelineMetrics m = TimelineMetrics::make(width, m_editor ? m_editor->sourceDuration() : 0, zoom);
    return {{QStringLiteral("scale"), m.scale},
            {QStringLiteral("inset"), m.inset},
            {QStringLiteral("duration"), m.duration},
            {QStringLiteral("contentWidth"), m.contentWidth()},
            {QStringLiteral("snapTolerance"), m.snapTolerance()}};
}

// Rebuilds the metrics from numbers the view got from metrics(). The three have to come from the
// same call, or x is read against a scale that is not on show.
double EditorPage::timeAt(double x, double scale, double inset, double duration) {
    TimelineMetrics m;
    m.scale = scale, m.inset = inset, m.duration = duration;
    return m.time(x);
}

int EditorPage::laneCount(bool folded, int effectRows, bool hasMusic) {
    return TimelineMetrics::laneCount(folded, effectRows, hasMusic);
}

double EditorPage::pinchedZoom(double base, double magnification) {
    return TimelineMetrics::pinchedZoom(base, magnification);
}

QVariantMap EditorPage::band(const QString& place, const QVariant& duration, double scale) {
    // Any word other than "start" and "end" is taken as a cut.
    const CutTransition::Place p = place == QLatin1String("start") ? CutTransition::Place::start
                                   : place == QLatin1String("end") ? CutTransition::Place::end
                                                                   : CutTransition::Place::cut;
    // A value that is undefined or null in QML means the transition has no duration of its own.
    // Turning it into a number would give 0, which is a duration.
    const std::optional<double> d = duration.isValid() && !duration.isNull() ? std::optional(duration.toDouble())
                                                                             : std::nullopt;
    const auto b = TimelineGestures::transitionBand(p, d, scale);
    return {{QStringLiteral("left"), b.left}, {QStringLiteral("right"), b.right}, {QStringLiteral("peak"), b.peak}};
}

QVariantMap EditorPage::screenPanel(double t) const {
    // Without an editor the panel is the whole unit square.
    const Rect r = m_editor ? m_editor->screenPanel(t) : Rect{0, 0, 1, 1};
    return {{QStringLiteral("x"), r.origin.x},
            {QStringLiteral("y"), r.origin.y},
            {QStringLiteral("width"), r.size.width},
            {QStringLiteral("height"), r.size.height}};
}

QVariantMap EditorPage::slot(const QString& kind, double t, double duration) const {
    const auto k = EffectKinds::fromRawValue(kind);
    // An unknown kind, a missing editor and a time with no slot all give an empty map, so a view
    // needs a single test before it offers to add an effect.
    if (!k || !m_editor) return {};
    const auto zooms = m_editor->zoomRegions();
    const auto layouts = m_editor->layoutRegions();
    const auto scenes = m_editor->sceneRegions();
    const auto s = EffectKinds::slot(*k, t, zooms, layouts, scenes, duration);
    if (!s) return {};
    return {{QStringLiteral("start"), s->start},
            {QStringLiteral("end"), s->end},
            {QStringLiteral("name"), EffectKinds::name(*k)},
            {QStringLiteral("color"), EffectKinds::color(*k)}};
}

QPoint EditorPage::cutsNear(double t, double reach) const {
    // The pair is a first and a last index, both included. From 0 to -1 is an empty range, so a
    // loop over it does not run.
    if (!m_editor) return {0, -1};
    const auto r = TimelineGestures::cutsWithin(m_editor->document().segments, t, reach);
    // The point only carries two indices: x is the first cut and y the last.
    return {r.first, r.last};
}

QVariantMap EditorPage::transitionSpot(double t) const {
    if (!m_editor) return {};
    // Nothing to place a transition on gives an empty map. Otherwise "place" and "into" together
    // name the spot, and "into" is empty when it leads into no clip.
    const auto spot = m_editor->nearestTransitionSpot(t);
    if (!spot) return {};
    return {{QStringLiteral("place"), placeName(spot->place)},
            {QStringLiteral("into"), spot->into ? text(*spot->into) : QString()},
            {QStringLiteral("time"), spot->time}};
}

QVariantMap EditorPage::cursorState() const {
    if (!m_editor) return {};
    const CursorSettings c = m_editor->cursorSettings();
    return {{QStringLiteral("hidden"), c.hidden},
            {QStringLiteral("smooth"), c.smooth},
            {QStringLiteral("hasTimeline"), m_editor->hasCursorTimeline()}};
}

QVariant EditorPage::commonSpeed() const {
    if (!m_editor) return {};
    const auto s = m_editor->commonSpeed();
    // An invalid variant, undefined in QML, stands for mixed speeds, so it cannot be mistaken for
    // a real speed.
    return s ? QVariant(*s) : QVariant();
}

QVariantList EditorPage::speedGroups() {
    QVariantList groups;
    for (const auto& group : Segment::speedGroups()) {
        QVariantList speeds;
        for (double s : group)
            speeds.append(QVariantMap{{QStringLiteral("speed"), s}, {QStringLiteral("title"), EditorText::speedLabel(s)}});
        // The wrapping in a QVariant keeps the groups apart: appending the list itself would pick
        // the overload that joins lists and give one flat row of speeds.
        groups.append(QVariant(speeds));
    }
    return groups;
}

QVariantList EditorPage::transitionKinds() {
    QVariantList list;
    for (TransitionKind k : allTransitionKinds())
        list.append(QVariantMap{{QStringLiteral("raw"), raw(rawValue(k))},
                                {QStringLiteral("title"), raw(title(k))},
                                {QStringLiteral("symbol"), raw(symbol(k))}});
    return list;
}

QVariantList EditorPage::aspects() {
    struct Row {
        const char* raw;
        const char* name;
        const char* ratio;
        const char* symbol;
        const char* hint;
    };
    // The rows appear in this order. The raw names are compared with what aspect() returns, so
    // they have to match the enum's names, with "auto" standing for no aspect.
    static constexpr Row rows[] = {
        {"auto", "Auto", "Auto", "rectangle.dashed", "The shape of what you recorded"},
        {"wide", "Wide", "16:9", "rectangle", "YouTube, LinkedIn, websites"},
        {"square", "Square", "1:1", "square", "Instagram and LinkedIn feeds"},
        {"classic", "Classic", "4:3", "rectangle", "Presentations"},
        {"landscape", "Landscape", "5:4", "rectangle", "Feeds, a little wider than square"},
        {"vertical", "Vertical", "9:16", "rectangle.portrait", "TikTok, Shorts, Reels"},
        {"tall", "Tall", "3:4", "rectangle.portrait", "Instagram feed"},
        {"portrait", "Portrait", "4:5", "rectangle.portrait", "Instagram and Facebook feeds"},
    };
    QVariantList list;
    for (const Row& r : rows) {
        const QString name = QString::fromUtf8(r.name);
        const QString ratio = QString::fromUtf8(r.ratio);
        // The ratio is added to the name, as in "Wide 16:9", except for the automatic row, where
        // it would read "Auto Auto".
        const QString title = QLatin1String(r.raw) == QLatin1String("auto") ? name : name + QLatin1Char(' ') + ratio;
        list.append(QVariantMap{{QStringLiteral("raw"), QString::fromLatin1(r.raw)},
                                {QStringLiteral("title"), title},
                                {QStringLiteral("ratio"), ratio},
                                {QStringLiteral("symbol"), QString::fromLatin1(r.symbol)},
                                {QStringLiteral("hint"), QString::fromUtf8(r.hint)}});
    }
    return list;
}

}  // namespace tessary

#include "moc_EditorPage.cpp"
