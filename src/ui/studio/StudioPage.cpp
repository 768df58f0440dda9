/*
 * Puts the studio model and the preset store behind strings, numbers and maps that a page can bind
 * to. Reads are worked out from the model when asked for; edits go to the model, often as a
 * changed copy of its whole layout, output or look. The model's own signals then come back through
 * connectAll() as this object's signals, which tell the page to read again. Without a model the
 * getters give defaults and edits to it do nothing. Preferences stand apart: they live in the
 * settings store or, without one, in m_memory.
 */
#include "ui/studio/StudioPage.h"

#include "ui/chrome/LookPickerModel.h"
#include "ui/studio/ControlBarRules.h"
#include "ui/studio/SplitRule.h"

#include "platform/json/Json.h"
#include "studio/PresetCategory.h"
#include "studio/PresetStore.h"
#include "studio/StudioModel.h"

#include <QJsonDocument>

#include <cmath>

namespace tessary {

namespace {

// An unknown name gives no panel, and the framing calls below then do nothing or return an empty
// map.
std::optional<Panel> panelNamed(const QString& name) {
    if (name == QLatin1String("camera")) return Panel::camera;
    if (name == QLatin1String("screen")) return Panel::screen;
    return std::nullopt;
}

// Also the base of the names suggestedName() makes, so a changed title changes those too.
QString categoryTitle(PresetCategory category) {
    switch (category) {
    case PresetCategory::dual: return QStringLiteral("Dual");
    case PresetCategory::desktop: return QStringLiteral("Desktop");
    case PresetCategory::cameraVertical: return QStringLiteral("Camera 9:16");
    case PresetCategory::cameraLandscape: return QStringLiteral("Camera 16:9");
    }
    return {};
}

// Ids cross to the page as text; one that does not parse gives nullopt, which the callers must
// check before they use it.
std::optional<Uuid> idOf(const QString& text) { return Uuid::parse(text.toStdString()); }

}  // namespace

StudioPage::StudioPage(QObject* parent) : QObject(parent) {}

void StudioPage::setStudio(StudioModel* studio) {
    if (studio == m_studio) return;
    // Cuts the links to the old model first, so that its later changes no longer reach the page.
    if (m_studio) m_studio->disconnect(this);
    m_studio = studio;
    connectAll();
    // What the page shows from the model may differ under the new one, so each group of values is
    // announced, not just the pointer.
    emit studioChanged();
    emit layoutChanged();
    emit stateChanged();
    emit presetsChanged();
    emit outputChanged();
    emit lookChanged();
}

// The preset getters need both the store and the model, so this may be set before or after
// setStudio(); until both are there they return empty values.
void StudioPage::setPresets(PresetStore* presets) {
    if (presets == m_presets) return;
    if (m_presets) m_presets->disconnect(this);
    m_presets = presets;
    connectAll();
    emit studioChanged();
    emit presetsChanged();
}

// Runs from both setters and goes over both objects each time. Qt::UniqueConnection keeps that
// harmless: when setPresets() follows setStudio(), the model's links already exist and are not
// made twice, so one change does not reach the page as two signals.
void StudioPage::connectAll() {
    if (m_studio) {
        StudioModel* s = m_studio;
        connect(s, &StudioModel::layoutChanged, this, &StudioPage::layoutChanged, Qt::UniqueConnection);
        // The capture mode is part of the layout and decides what enabled() returns, so a layout
        // change is a state change as well.
        connect(s, &StudioModel::layoutChanged, this, &StudioPage::stateChanged, Qt::UniqueConnection);
        connect(s, &StudioModel::recordingStateChanged, this, &StudioPage::stateChanged, Qt::UniqueConnection);
        // The screen framing is read beside the layout, by framingSymbol() and framingTitle(), and
        // shares its signal.
        connect(s, &StudioModel::screenOptionsChanged, this, &StudioPage::layoutChanged, Qt::UniqueConnection);
        connect(s, &StudioModel::outputChanged, this, &StudioPage::outputChanged, Qt::UniqueConnection);
        connect(s, &StudioModel::cameraLookChanged, this, &StudioPage::lookChanged, Qt::UniqueConnection);
        // A preset compares against every setting it keeps.
        for (auto signal : {&StudioModel::layoutChanged, &StudioModel::outputChanged, &StudioModel::cameraLookChanged,
                            &StudioModel::recordsSystemAudioChanged, &StudioModel::showsCameraBubbleChanged,
                            &StudioModel::recordingStateChanged})
            connect(s, signal, this, &StudioPage::presetsChanged, Qt::UniqueConnection);
    }
    if (m_presets) {
        // Both the list of presets and the choice of the current one feed presetList() and the
        // current preset's name, so both end in one signal.
        connect(m_presets, &PresetStore::presetsChanged, this, &StudioPage::presetsChanged, Qt::UniqueConnection);
        connect(m_presets, &PresetStore::currentChanged, this, &StudioPage::presetsChanged, Qt::UniqueConnection);
    }
}

// --- Layout ---

QString StudioPage::mode() const { return m_studio ? m_studio->captureModeName() : QString(); }
bool StudioPage::landscape() const { return m_studio && m_studio->layout().isLandscape(); }
bool StudioPage::mirrorCamera() const { return m_studio && m_studio->layout().mirrorCamera; }
bool StudioPage::followPointer() const { return m_studio && m_studio->layout().followPointer; }

// Lists the panels on the canvas with their places. Dual has both; desktop has the camera only
// when its style shows it. The screen comes before the camera, so a view that stacks them in list
// order puts the camera on top.
QVariantList StudioPage::panels() const {
    QVariantList list;
    if (!m_studio) return list;
    const Layout& layout = m_studio->layout();
    std::vector<Panel> order;
    if (layout.mode == CaptureMode::camera) order = {Panel::camera};
    else if (layout.mode == CaptureMode::dual || layout.desktop.showsCamera) order = {Panel::screen, Panel::camera};
    else order = {Panel::screen};
    for (Panel panel : order) {
        const auto rect = layout.normalizedRect(panel);
        // A panel the layout has no place for is left out, so the list can be shorter than the
        // order above.
        if (!rect) continue;
        list.append(QVariantMap{{"panel", panel == Panel::camera ? "camera" : "screen"},
                                {"x", rect->origin.x},
                                {"y", rect->origin.y},
                                {"width", rect->size.width},
                                {"height", rect->size.height}});
    }
    return list;
}

QString StudioPage::proportions() const {
    // The split belongs to the top panel, whichever that is: 0.62 with the camera on top reads as
    // Screen 38% and Camera 62%.
    return m_studio ? SplitRule::proportions(m_studio->layout().split, m_studio->layout().screenOnTop) : QString();
}

QString StudioPage::framingSymbol() const {
    if (!m_studio) return {};
    switch (m_studio->screenFraming()) {
    case ScreenFraming::fit: return QStringLiteral("arrow.down.right.and.arrow.up.left");
    case ScreenFraming::fill: return QStringLiteral("plus.magnifyingglass");
    case ScreenFraming::follow: return QStringLiteral("cursorarrow.motionlines");
    }
    return {};
}

QString StudioPage::framingTitle() const {
    if (!m_studio) return {};
    switch (m_studio->screenFraming()) {
    case ScreenFraming::fit: return QStringLiteral("Entire Screen");
    case ScreenFraming::fill: return QStringLiteral("Zoomed");
    case ScreenFraming::follow: return QStringLiteral("Follow Pointer");
    }
    return {};
}

// Desktop has its own entry point in the model, while the other two modes share setMode(). A name
// that matches none of the three changes nothing.
void StudioPage::setMode(const QString& mode) {
    if (!m_studio) return;
    if (mode == QLatin1String("camera")) m_studio->setMode(CaptureMode::camera);
    else if (mode == QLatin1String("dual")) m_studio->setMode(CaptureMode::dual);
    else if (mode == QLatin1String("desktop")) m_studio->enterDesktopMode();
}

// Unlike setMode(), this has a fallback: any name other than "landscape" selects the vertical
// format.
void StudioPage::setFormat(const QString& format) {
    if (m_studio)
        m_studio->setFormat(format == QLatin1String("landscape") ? CanvasFormat::landscape : CanvasFormat::vertical);
}

void StudioPage::toggleMirror() {
    if (!m_studio) return;
    // A copy, since the model's layout is changed only by handing a whole one back through
    // setLayout(); that keeps the other fields as they are.
    Layout layout = m_studio->layout();
    layout.mirrorCamera = !layout.mirrorCamera;
    m_studio->setLayout(layout);
}

void StudioPage::swapPanels() {
    // The same condition as the swap flag in ControlBarRules::enabled(), checked again here
    // because a call can come from elsewhere than the button.
    if (!m_studio || m_studio->layout().mode != CaptureMode::dual) return;
    Layout layout = m_studio->layout();
    // The split stays with the top position and does not travel with the panel: at 0.62 the screen
    // goes from 62% of the height to 38%.
    layout.screenOnTop = !layout.screenOnTop;
    m_studio->setLayout(layout);
}

void StudioPage::setScreenFraming(const QString& framing) {
    if (!m_studio) return;
    if (framing == QLatin1String("fit")) m_studio->setScreenFraming(ScreenFraming::fit);
    else if (framing == QLatin1String("fill")) m_studio->setScreenFraming(ScreenFraming::fill);
    else if (framing == QLatin1String("follow")) m_studio->setScreenFraming(ScreenFraming::follow);
}

// Made to be called for each move of one drag: `start` is the split when the drag began and `dy`
// the whole distance since then, not the last step. The caller passes the returned "snapped" back
// as `wasSnapped` on the next move; otherwise "tap" would be true on each move inside the snap
// zone.
QVariantMap StudioPage::dragSplit(double start, double dy, double height, bool wasSnapped) {
    const SplitRule::Step step = SplitRule::drag(start, dy, height, wasSnapped);
    setSplit(step.split);
    return {{"split", step.split}, {"snapped", step.snapped}, {"tap", step.tap}};
}

void StudioPage::setSplit(double split) {
    if (!m_studio) return;
    Layout layout = m_studio->layout();
    layout.split = std::clamp(split, 0.2, 0.8);
    // While a drag rests in the snap zone or against a limit the split does not change, and this
    // test spares the model a needless setLayout() for each move.
    if (layout != m_studio->layout()) m_studio->setLayout(layout);
}

bool StudioPage::screenOnTop() const { return !m_studio || m_studio->layout().screenOnTop; }

// The screen's part of the height. The split is the top panel's, so with the camera on top a split
// of 0.62 gives 0.38.
double StudioPage::screenShare() const {
    if (!m_studio) return 0.5;
    const Layout& layout = m_studio->layout();
    return layout.screenOnTop ? layout.split : 1 - layout.split;
}

// Unlike swapPanels() this names the wanted order and works in any mode; asking for the order
// already set does nothing.
void StudioPage::setScreenOnTop(bool onTop) {
    if (!m_studio || m_studio->layout().screenOnTop == onTop) return;
    Layout layout = m_studio->layout();
    layout.screenOnTop = onTop;
    m_studio->setLayout(layout);
}

void StudioPage::setScreenShare(double share) {
    // NaN would pass through the clamp in setSplit(), because comparisons with it are false, so it
    // is turned away here.
    if (!m_studio || !std::isfinite(share)) return;
    // The reverse of screenShare(): a share of 0.3 with the camera on top becomes a split of 0.7.
    // The clamp in setSplit() still applies, so a share of 0.9 ends at 0.8.
    setSplit(m_studio->layout().screenOnTop ? share : 1 - share);
}

// Goes through JSON text, so the map's keys are those of the style's JSON form and this class
// needs no list of the fields. Without a model the default style is returned; a style that cannot
// be encoded gives an empty map.
QVariantMap StudioPage::desktopStyle() const {
    const auto text = encodeJsonText(m_studio ? m_studio->layout().desktop : DesktopStyle{});
    if (!text) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(*text)).toVariant().toMap();
}

void StudioPage::setDesktopStyle(const QVariantMap& style) {
    if (!m_studio) return;
    const QByteArray text = QJsonDocument::fromVariant(style).toJson(QJsonDocument::Compact);
    const auto decoded = decodeJson<DesktopStyle>(std::string_view(text.constData(), std::size_t(text.size())));
    // A map that does not decode is dropped whole, leaving the style as it was. An equal style
    // also stops here, so a page that writes back what it has just read starts no new round of
    // layout signals.
    if (!decoded || *decoded == m_studio->layout().desktop) return;
    Layout layout = m_studio->layout();
    layout.desktop = *decoded;
    m_studio->setLayout(layout);
}

QImage StudioPage::screenThumbnail(const QString& id) const { return m_studio ? m_studio->screenThumbnail(id) : QImage(); }

QVariantMap StudioPage::framing(const QString& panel) const {
    const auto p = panelNamed(panel);
    // An empty map, without the three keys, so the caller must allow for their absence.
    if (!m_studio || !p) return {};
    const Framing& f = *p == Panel::camera ? m_studio->layout().camera : m_studio->layout().screen;
    return {{"x", f.focus.x}, {"y", f.focus.y}, {"zoom", f.zoom}};
}

void StudioPage::pan(const QString& panel, double fromX, double fromY, double dx, double dy, double viewWidth) {
    // The movement travels as a Size, whose width and height stand for dx and dy. The arithmetic
    // is left to the model, which also gets the view's width.
    if (const auto p = panelNamed(panel); m_studio && p) m_studio->pan(*p, Point{fromX, fromY}, Size{dx, dy}, viewWidth);
}

void StudioPage::setZoom(const QString& panel, double zoom) {
    // The zoom is passed on as given; no range is applied at this point.
    if (const auto p = panelNamed(panel); m_studio && p) m_studio->setZoom(zoom, *p);
}

void StudioPage::resetFraming(const QString& panel) {
    if (const auto p = panelNamed(panel); m_studio && p) m_studio->resetFraming(*p);
}

// Describes the card that covers a panel without a picture. When nothing is needed the map holds
// "needed" alone, so the other keys may be read only after that one. Any name other than "screen"
// is answered for the camera.
QVariantMap StudioPage::permission(const QString& panel) const {
    QVariantMap card{{"needed", false}};
    if (!m_studio) return card;
    if (panel == QLatin1String("screen")) {
        // The screen could not be had (a refused picker, no sharing service, a failing
        // back-end): the panel says what happened in that kind's own words.
        if (m_studio->screenUnavailable())
            return {{"needed", true},
                    {"symbol", "exclamationmark.triangle.fill"},
                    {"title", "No Screen to Record"},
                    {"message", m_studio->screenErrorText()},
                    {"button", false}};
        // Tested after the failure above, so a screen that could not be had shows its own error
        // text even when access is denied as well. Access states other than denied bring up no
        // card.
        if (m_studio->screenAccess() != AccessState::denied) return card;
        return {{"needed", true},
                {"symbol", "rectangle.dashed.badge.record"},
                {"title", "Allow Screen Recording"},
                {"message",
                 "Turn on Brimvo Studio in Settings \u203A Privacy \u203A Screen Recording, then reopen Brimvo Studio."},
                {"button", true}};
    }
    const auto notice = m_studio->cameraNotice();
    if (!notice) return card;
    return {{"needed", true},
            {"symbol", "video.slash"},
            {"title", notice->title},
            {"message", notice->message},
            {"button", notice->asksAccess}};
}

void StudioPage::openSettings(const QString& panel) {
    // The toast below is raised through the model too, so without one there is no answer at all.
    if (!m_studio) return;
    // The desktop may have no privacy page to open (and none at all for the screen): a toast
    // then says where the setting lives.
    const bool opened = panel == QLatin1String("camera") && m_studio->openPrivacySettings(StudioModel::PrivacyPane::camera);
    if (!opened)
        m_studio->raiseToast(QStringLiteral("exclamationmark.triangle.fill"),
                             panel == QLatin1String("screen")
                                 ? QStringLiteral("Screen recording is set in your desktop's settings")
                                 : QStringLiteral("Camera access is set in your desktop's settings"));
}

// --- State ---

QString StudioPage::phase() const { return m_studio ? m_studio->recordingPhaseName() : QStringLiteral("idle"); }

// The phase takes a detour through its name: the model's text is mapped back to a Phase, and one
// the rules do not know counts as idle. Without a model the mode is dual and the phase idle, which
// leaves every control enabled.
QVariantMap StudioPage::enabled() const {
    const auto mode = m_studio ? m_studio->layout().mode : CaptureMode::dual;
    const auto e = ControlBarRules::enabled(mode, ControlBarRules::phase(phase()));
    return {{"microphone", e.microphone}, {"systemAudio", e.systemAudio},     {"mirror", e.mirror}, {"swap", e.swap},
            {"framing", e.framing},       {"cameraPreview", e.cameraPreview}, {"record", e.record}};
}

QString StudioPage::recordTip() const { return ControlBarRules::recordTip(ControlBarRules::phase(phase())); }
QString StudioPage::recordLabel() const { return ControlBarRules::recordLabel(ControlBarRules::phase(phase())); }
// Empty while recording, so the page has to supply the running time itself.
QString StudioPage::readout() const { return ControlBarRules::idleReadout(ControlBarRules::phase(phase())); }

void StudioPage::toggleSystemAudio() {
    // Locked outside idle, as the systemAudio flag in ControlBarRules::enabled() shows it, so a
    // running take keeps the sound setting it began with.
    if (!m_studio || !m_studio->recordingState().isIdle()) return;
    m_studio->setRecordsSystemAudio(!m_studio->recordsSystemAudio());
    // Reads the model again after the change, so the toast tells the state now in force and not
    // merely the one asked for.
    if (m_studio->recordsSystemAudio())
        m_studio->raiseToast(QStringLiteral("speaker.wave.2.fill"),
                             QStringLiteral("System audio on: sound from your computer is recorded too"));
    else m_studio->raiseToast(QStringLiteral("speaker.slash"), QStringLiteral("System audio off"));
}

void StudioPage::toggleCameraPreview() {
    // Follows the cameraPreview flag of ControlBarRules::enabled(): refused in camera mode,
    // whatever the phase. Unlike system audio it can therefore be switched during a take.
    if (!m_studio || m_studio->layout().mode == CaptureMode::camera) return;
    m_studio->setShowsCameraBubble(!m_studio->showsCameraBubble());
    if (m_studio->showsCameraBubble())
        m_studio->raiseToast(QStringLiteral("person.crop.square.fill"),
                             QStringLiteral("Camera preview on: you'll see yourself in a corner while recording"));
    else m_studio->raiseToast(QStringLiteral("person.crop.square"), QStringLiteral("Camera preview off"));
}

// --- Presets ---

QString StudioPage::presetTitle() const { return m_studio ? categoryTitle(presetCategory(m_studio->layout())) : QString(); }

QString StudioPage::currentPresetName() const {
    if (!m_studio || !m_presets) return {};
    // The current preset is kept per category, and the category is worked out from the layout.
    // Changing the mode can therefore change which preset counts as current without the store
    // being touched.
    const auto current = m_presets->current(presetCategory(m_studio->layout()));
    return current ? QString::fromStdString(current->name) : QString();
}

QString StudioPage::currentPresetID() const {
    if (!m_studio || !m_presets) return {};
    const auto current = m_presets->current(presetCategory(m_studio->layout()));
    return current ? QString::fromStdString(current->id.toString()) : QString();
}

bool StudioPage::presetChanged() const {
    if (!m_studio || !m_presets) return false;
    const auto current = m_presets->current(presetCategory(m_studio->layout()));
    // With no current preset there is nothing to differ from, and the answer is false.
    return current && !(current->settings == m_studio->presetSettings());
}

// Only the presets of the layout's category are listed. The current one is fetched once ahead of
// the loop and matched by id, so two presets with the same name are still told apart.
QVariantList StudioPage::presetList() const {
    QVariantList list;
    if (!m_studio || !m_presets) return list;
    const PresetCategory category = presetCategory(m_studio->layout());
    const auto current = m_presets->current(category);
    for (const RecordingPreset& preset : m_presets->presets(category))
        list.append(QVariantMap{{"id", QString::fromStdString(preset.id.toString())},
                                {"name", QString::fromStdString(preset.name)},
                                {"current", current && current->id == preset.id}});
    return list;
}

QString StudioPage::suggestedName() const {
    if (!m_studio || !m_presets) return {};
    const PresetCategory category = presetCategory(m_studio->layout());
    const auto count = m_presets->presets(category).size();
    const QString base = QStringLiteral("My ") + categoryTitle(category);
    // The number comes from the count alone: with no dual preset the name is "My Dual", with two
    // it is "My Dual 3".
    return count == 0 ? base : base + QLatin1Char(' ') + QString::number(count + 1);
}

void StudioPage::applyPreset(const QString& id) {
    if (!m_studio || !m_presets) return;
    const auto uuid = idOf(id);
    // Searches the presets of all categories, not just those presetList() shows, so an id from
    // another category is found too. An id that does not parse matches nothing.
    for (const RecordingPreset& preset : m_presets->presets())
        if (uuid && preset.id == *uuid) {
            (void)m_studio->apply(preset);
            // Leaves at once, so the loop does not go on over the list after apply() has run.
            return;
        }
}

// Strips spaces and tabs from both ends and keeps those inside: two spaces, "My Take" and a tab
// become "My Take". In a name of blanks only, the first loop runs to the end and the result is
// empty, which saving and renaming refuse.
QString StudioPage::trimmedName(const QString& name) {
    qsizetype begin = 0;
    qsizetype end = name.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(name[begin])) ++begin;
    while (end > begin && blank(name[end - 1])) --end;
    return name.mid(begin, end - begin);
}

bool StudioPage::saveNewPreset(const QString& name) {
    const QString trimmed = trimmedName(name);
    if (!m_studio || !m_presets || trimmed.isEmpty()) return false;
    RecordingPreset preset;
    // A fresh id for each save: a repeated name makes a second preset and does not overwrite the
    // first.
    preset.id = Uuid::create();
    preset.name = trimmed.toStdString();
    // Category and settings are taken from the model in the same call, so the preset is filed
    // under the mode its settings describe.
    preset.category = presetCategory(m_studio->layout());
    preset.settings = m_studio->presetSettings();
    m_presets->add(preset);
    return true;
}

void StudioPage::updatePreset() {
    // The stored settings are overwritten only while idle; during a take the preset stays as it
    // is.
    if (!m_studio || !m_presets || !m_studio->recordingState().isIdle()) return;
    if (const auto current = m_presets->current(presetCategory(m_studio->layout())))
        m_presets->update(current->id, m_studio->presetSettings());
}

// The opposite of updatePreset(): here the stored preset is applied to the model, and the changes
// made since are given up.
void StudioPage::revertPreset() {
    if (!m_studio || !m_presets) return;
    if (const auto current = m_presets->current(presetCategory(m_studio->layout()))) (void)m_studio->apply(*current);
}

bool StudioPage::renamePreset(const QString& id, const QString& name) {
    const QString trimmed = trimmedName(name);
    const auto uuid = idOf(id);
    if (!m_presets || trimmed.isEmpty() || !uuid) return false;
    m_presets->rename(*uuid, trimmed.toStdString());
    // True means that the name and id were usable and the store was asked, so the caller can close
    // its editor; it does not tell whether a preset had that id.
    return true;
}

void StudioPage::deletePreset(const QString& id) {
    if (const auto uuid = idOf(id); m_presets && uuid) m_presets->remove(*uuid);
}

// --- Output and look ---

int StudioPage::codec() const { return m_studio ? int(m_studio->output().codec) : 0; }
int StudioPage::quality() const { return m_studio ? int(m_studio->output().quality) : 0; }
bool StudioPage::showsCursor() const { return m_studio && m_studio->output().showsCursor; }
bool StudioPage::hideSelf() const { return m_studio && m_studio->output().hideSelf; }

void StudioPage::setCodec(int codec) {
    // The cast below would take any number, so the bounds have to keep step with the values of
    // OutputSettings::Codec. A number outside them is ignored.
    if (!m_studio || codec < 0 || codec > 1) return;
    OutputSettings o = m_studio->output();
    o.codec = OutputSettings::Codec(codec);
    m_studio->setOutput(o);
}

void StudioPage::setQuality(int quality) {
    // The same guard with three values, 0 to 2, to be widened together with
    // OutputSettings::Quality.
    if (!m_studio || quality < 0 || quality > 2) return;
    OutputSettings o = m_studio->output();
    o.quality = OutputSettings::Quality(quality);
    m_studio->setOutput(o);
}

void StudioPage::setShowsCursor(bool on) {
    if (!m_studio) return;
    // The whole output goes back to the model, so it starts from the current one; a fresh
    // OutputSettings would reset codec, quality and hideSelf.
    OutputSettings o = m_studio->output();
    o.showsCursor = on;
    m_studio->setOutput(o);
}

void StudioPage::setHideSelf(bool on) {
    if (!m_studio) return;
    OutputSettings o = m_studio->output();
    o.hideSelf = on;
    m_studio->setOutput(o);
}

// Uses the same keys as setLookValue(), so a control can read its value here and write it back
// there under one name.
QVariantMap StudioPage::look() const {
    if (!m_studio) return {};
    const CameraLook& l = m_studio->cameraLook();
    return {{"brightness", l.brightness}, {"contrast", l.contrast},   {"saturation", l.saturation},
            {"warmth", l.warmth},         {"smoothing", l.smoothing}, {"sharpness", l.sharpness},
            {"vignette", l.vignette},     {"mono", l.mono},           {"intensity", l.intensity}};
}

// Replaces the look as a whole, whereas setLookValue() changes one field and keeps the others.
void StudioPage::setLook(const QVariantMap& look) {
    if (m_studio) m_studio->setCameraLook(LookPickerModel::fromMap(look));
}

QVariant StudioPage::cameraStill() const {
    if (!m_studio) return {};
    const auto still = m_studio->cameraStill();
    // No still yet gives an invalid QVariant, which the page can tell from an image.
    if (!still) return {};
    // Our own copy: the still must not keep a buffer of the engine's pool alive.
    return QVariant(still->image().copy());
}

bool StudioPage::lookEdited() const { return m_studio && !m_studio->cameraLook().isNeutral(); }

void StudioPage::setPreferences(Settings* preferences) {
    if (preferences == m_preferences) return;
    // Values set while there was no store stay in m_memory and are not copied into the new one.
    m_preferences = preferences;
    emit preferencesChanged();
}

QString StudioPage::preference(const QString& key, const QString& fallback) const {
    if (m_preferences) {
        const auto value = m_preferences->string(key.toStdString());
        // With a store, only the store is asked: a key it lacks gives the fallback, even if
        // m_memory holds a value for it.
        return value ? QString::fromStdString(*value) : fallback;
    }
    return m_memory.value(key, fallback).toString();
}

void StudioPage::setPreference(const QString& key, const QString& value) {
    // Chooses the place by the same test as preference(), so a value is read back from where it
    // was written. What goes to m_memory lasts only as long as this object.
    if (m_preferences) m_preferences->setString(key.toStdString(), value.toStdString());
    else m_memory.insert(key, value);
}

void StudioPage::setLookValue(const QString& key, double value) {
    if (!m_studio) return;
    // Changed on a copy and handed over at the end, so an unknown key returns before the model is
    // touched. Numbers are passed on unclamped, and mono is a switch: 0 turns it off, any other
    // value, such as 0.3, turns it on.
    CameraLook l = m_studio->cameraLook();
    if (key == QLatin1String("brightness")) l.brightness = value;
    else if (key == QLatin1String("contrast")) l.contrast = value;
    else if (key == QLatin1String("saturation")) l.saturation = value;
    else if (key == QLatin1String("warmth")) l.warmth = value;
    else if (key == QLatin1String("smoothing")) l.smoothing = value;
    else if (key == QLatin1String("sharpness")) l.sharpness = value;
    else if (key == QLatin1String("vignette")) l.vignette = value;
    else if (key == QLatin1String("mono")) l.mono = value != 0;
    else if (key == QLatin1String("intensity")) l.intensity = value;
    else return;
    m_studio->setCameraLook(l);
}

}  // namespace tessary

#include "moc_StudioPage.cpp"
