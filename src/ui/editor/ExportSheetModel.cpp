/*
 * Backs the export sheet: it holds the chosen options, derives the texts and choices shown for
 * them, and starts the export through the studio. A picked value goes through set() into change(),
 * which stores, saves and announces it and then schedules a size measurement. The measurement runs
 * on the editor after a short delay, and its result comes back through a callback that refreshes
 * the summary. Settings, studio and editor are set separately and may each be absent, so the
 * getters fall back to defaults.
 */
#include "ui/editor/ExportSheetModel.h"

#include "editor/EditorModel.h"
#include "platform/settings/Settings.h"
#include "studio/StudioModel.h"
#include "ui/editor/EditorText.h"

#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tessary {

namespace {

// The view carries its own length and need not end in a zero byte, so the size is passed along.
template <class E>
QString name(E value) {
    const std::string_view n = enumName(value);
    return QString::fromLatin1(n.data(), qsizetype(n.size()));
}

// An unknown name gives none, which set() takes as "leave the option as it is".
template <class E>
std::optional<E> fromName(const QVariant& value) {
    return enumFromName<E>(value.toString().toStdString());
}

QString resolutionTitle(ExportOptions::Resolution r) {
    switch (r) {
    case ExportOptions::Resolution::p480: return QStringLiteral("480p");
    case ExportOptions::Resolution::p720: return QStringLiteral("720p");
    case ExportOptions::Resolution::p1080: return QStringLiteral("1080p");
    case ExportOptions::Resolution::p1440: return QStringLiteral("1440p");
    case ExportOptions::Resolution::p2160: return QStringLiteral("4K");
    }
    return {};
}

}  // namespace

ExportSheetModel::ExportSheetModel(QObject* parent) : QObject(parent) {
    // Clicking through the pickers measures once, for the choice the clicks end on.
    m_measureTimer.setSingleShot(true);
    // Each start() restarts the 250 ms, so only a pause in the clicking lets the timer fire.
    m_measureTimer.setInterval(250);
    connect(&m_measureTimer, &QTimer::timeout, this, &ExportSheetModel::measure);
}

// Without settings the defaults apply, and later changes are kept in memory but not saved.
void ExportSheetModel::setSettings(Settings* settings) {
    m_settings = settings;
    m_options = m_settings ? ExportOptions::load(*m_settings) : ExportOptions{};
    emit optionsChanged();
}

void ExportSheetModel::setStudio(StudioModel* studio) {
    m_studio = studio;
    emit exportEnabledChanged();
}

void ExportSheetModel::setEditor(EditorModel* editor) {
    // Setting the same editor again must not throw away a rate already measured for it.
    if (editor == m_editor) return;
    // The stored connection is cut before the editor is replaced, so progress of the former one no
    // longer reaches the sheet.
    disconnect(m_progress);
    m_editor = editor;
    // A rate belongs to the edit it was sampled from, so it is not carried over to another editor.
    m_rate.reset();
    m_measuring = false;
    if (m_editor)
        m_progress = connect(m_editor, &EditorModel::exportProgressChanged, this, &ExportSheetModel::exportEnabledChanged);
    emit editorChanged();
    // The options themselves are unchanged, but the offered resolutions and rates, the output size
    // and the summary depend on the editor and have to be read again.
    emit optionsChanged();
    emit exportEnabledChanged();
}

QString ExportSheetModel::format() const { return name(m_options.format); }
// GIF keeps its own resolution and frame rate beside those of the video formats; set() writes to
// the same pair that is read here.
QString ExportSheetModel::resolution() const {
    return name(m_options.format == ExportOptions::Format::gif ? m_options.gifResolution : m_options.resolution);
}
int ExportSheetModel::fps() const {
    return m_options.format == ExportOptions::Format::gif ? m_options.gifFPS : m_options.fps;
}
QString ExportSheetModel::quality() const { return name(m_options.quality); }
QString ExportSheetModel::proRes() const { return name(m_options.proRes); }
QString ExportSheetModel::destination() const { return name(m_options.destination); }

QVariantList ExportSheetModel::resolutions() const {
    QVariantList list;
    for (ExportOptions::Resolution r : ExportOptions::choices(m_options.format, m_editor && m_editor->isDesktop()))
        list.append(QVariantMap{{QStringLiteral("value"), name(r)}, {QStringLiteral("title"), resolutionTitle(r)}});
    return list;
}

// Video offers 60 only when the recording has it, and just 30 when there is no editor. settle()
// repeats this rule for stored rates, so the two have to change together.
std::vector<int> ExportSheetModel::offeredRates() const {
    if (m_options.format == ExportOptions::Format::gif)
        return {ExportOptions::gifFrameRates.begin(), ExportOptions::gifFrameRates.end()};
    if (m_editor && m_editor->recordedFPS() > 59) return {30, 60};
    return {30};
}

QVariantList ExportSheetModel::frameRates() const {
    QVariantList list;
    for (int rate : offeredRates()) list.append(rate);
    return list;
}

// Without an editor a 1920 × 1080 video stands in, so the size text still has something to show.
Size ExportSheetModel::outputSize() const {
    const Size video = m_editor ? m_editor->videoSize() : Size{1920, 1080};
    return m_options.size(video, m_editor && m_editor->isDesktop());
}

QString ExportSheetModel::sizeText() const {
    const Size s = outputSize();
    return QStringLiteral("%1 \u00D7 %2").arg(std::llround(s.width)).arg(std::llround(s.height));
}

QString ExportSheetModel::summary() const {
    const double seconds = m_editor ? m_editor->document().outputDuration() : 0;
    const QString length = EditorText::preciseClock(seconds);
    if (m_options.format == ExportOptions::Format::gif) return length + QStringLiteral(" · size depends on how much moves");
    // The size the encoder really spends on this edit, from a sample of it; the nominal rates
    // of the formats overstate a mostly still screen many times over.
    if (!m_rate || !sameSize(m_rateFor, m_options)) return length + QStringLiteral(" · working out the size…");
    // The rate is in bytes per second: 250,000 over 75.5 s gives 18,875,000 bytes, shown as about
    // 18.9 MB in SI units.
    const auto whole = qint64(std::trunc(*m_rate * seconds));
    return length + QStringLiteral(" · about ") + QLocale().formattedDataSize(whole, 1, QLocale::DataSizeSIFormat);
}

// Compares just the options a measured rate depends on. The GIF fields are left out because GIFs
// are not measured, and the destination because it does not alter the size; switching it therefore
// keeps the rate.
bool ExportSheetModel::sameSize(const ExportOptions& a, const ExportOptions& b) {
    return a.format == b.format && a.resolution == b.resolution && a.fps == b.fps && a.quality == b.quality &&
           a.proRes == b.proRes;
}

// Starts the delay only if there is something to learn: not for a GIF, nor when the rate for these
// options is known or already being measured.
void ExportSheetModel::measureSoon() {
    if (!m_editor || m_options.format == ExportOptions::Format::gif) return;
    if (m_rate && sameSize(m_rateFor, m_options)) return;
    if (m_measuring && sameSize(m_measuringFor, m_options)) return;
    m_measureTimer.start();
}

void ExportSheetModel::measure() {
    // Checked again because the format or the editor may have changed while the timer ran.
    if (!m_editor || m_options.format == ExportOptions::Format::gif) return;
    // An export that runs has the processor; the sheet is closed then anyway.
    if (m_editor->exportProgress()) return;
    // The callback keeps this copy, so the result is filed under the options it was measured for
    // even if the user has since picked others.
    const ExportOptions options = m_options;
    m_measuring = true;
    m_measuringFor = options;
    const OutputSettings::Codec codec = m_studio ? m_studio->output().codec : OutputSettings::Codec::h264;
    // The model may be gone by the time the editor answers; the guarded pointer then reads null
    // and the answer is dropped.
    QPointer<ExportSheetModel> self(this);
    m_editor->measureExportRate(options, codec, [self, options](std::optional<double> rate) {
        if (!self) return;
        // Cleared before the result is looked at, so a failed measurement does not stop
        // measureSoon() from trying the same options again.
        self->m_measuring = false;
        if (!rate) return;
        self->m_rate = rate;
        self->m_rateFor = options;
        // No option changed, but the summary did, and this signal is what makes it be read again.
        emit self->optionsChanged();
    });
}

// Explains why the picker has a single rate; empty when 60 is offered or the format is GIF.
QString ExportSheetModel::fpsNote() const {
    if (m_options.format == ExportOptions::Format::gif) return {};
    if (m_editor && m_editor->recordedFPS() > 59) return {};
    return QStringLiteral("Recorded at 30 fps");
}

QString ExportSheetModel::qualityHint() const {
    // Only ProRes is described by its own profile; the other formats go by the general quality.
    if (m_options.format == ExportOptions::Format::proRes) {
        switch (m_options.proRes) {
        case ExportOptions::ProRes::lt: return QStringLiteral("The lightest. Fine for rough cuts and long recordings.");
        case ExportOptions::ProRes::standard:
            return QStringLiteral("A good balance for editing: clean, at about two thirds the size of HQ.");
        case ExportOptions::ProRes::hq:
            return QStringLiteral(
                "Visually lossless, even for detailed screens and gradients. The usual choice for editing and archiving.");
        case ExportOptions::ProRes::full:
            return QStringLiteral("Full color detail, nothing thrown away. For grading and effects work; the biggest files.");
        }
    }
    switch (m_options.quality) {
    case ExportOptions::Quality::studio:
        return QStringLiteral("Best quality and a big file. For editing further or archiving.");
    case ExportOptions::Quality::social:
        return QStringLiteral("Sharp after LinkedIn, TikTok or YouTube compress it again. The usual choice.");
    case ExportOptions::Quality::web:
        return QStringLiteral("Smallest file, for websites and email. Compression is slightly visible.");
    }
    return {};
}

QString ExportSheetModel::formatNote() const {
    switch (m_options.format) {
    case ExportOptions::Format::mp4: return QStringLiteral("Plays everywhere. The one to share.");
    case ExportOptions::Format::proRes: return QStringLiteral("ProRes is made for editing apps. Use MP4 to share.");
    case ExportOptions::Format::gif:
        return QStringLiteral("GIFs have no sound and are much larger than MP4. Use MP4 when you can.");
    }
    return {};
}

QString ExportSheetModel::exportTitle() const {
    if (m_options.destination == ExportOptions::Destination::file) return QStringLiteral("Export…");
    return m_options.format == ExportOptions::Format::gif ? QStringLiteral("Copy GIF") : QStringLiteral("Copy Video");
}

// An export in progress blocks a second one. setEditor() forwards the editor's progress signal so
// that this is read again as an export starts and ends.
bool ExportSheetModel::exportEnabled() const { return m_editor && m_studio && !m_editor->exportProgress().has_value(); }

// Equal options end here without a save, a signal or a measurement, so callers can pass an
// unchanged copy freely.
void ExportSheetModel::change(const ExportOptions& options) {
    if (options == m_options) return;
    m_options = options;
    if (m_settings) m_options.save(*m_settings);
    emit optionsChanged();
    measureSoon();
}

// Changes one option by its name. An unknown field, an unknown value name or a rate that is not
// above 0 leaves the copy equal to the current options, and change() then does nothing.
void ExportSheetModel::set(const QString& field, const QVariant& value) {
    ExportOptions o = m_options;
    const bool gif = o.format == ExportOptions::Format::gif;
    if (field == QLatin1String("format")) {
        if (auto v = fromName<ExportOptions::Format>(value)) o.format = *v;
    } else if (field == QLatin1String("resolution")) {
        if (auto v = fromName<ExportOptions::Resolution>(value)) (gif ? o.gifResolution : o.resolution) = *v;
    } else if (field == QLatin1String("fps")) {
        if (value.toInt() > 0) (gif ? o.gifFPS : o.fps) = value.toInt();
    } else if (field == QLatin1String("quality")) {
        if (auto v = fromName<ExportOptions::Quality>(value)) o.quality = *v;
    } else if (field == QLatin1String("proRes")) {
        if (auto v = fromName<ExportOptions::ProRes>(value)) o.proRes = *v;
    } else if (field == QLatin1String("destination")) {
        if (auto v = fromName<ExportOptions::Destination>(value)) o.destination = *v;
    } else if (field == QLatin1String("gifHighQuality")) {
        o.gifHighQuality = value.toBool();
    } else if (field == QLatin1String("gifLoops")) {
        o.gifLoops = value.toBool();
    }
    // Compared before change(), which overwrites m_options and would make the two formats equal.
    const bool formatChanged = o.format != m_options.format;
    change(o);
    if (formatChanged) settle();
}

// Moves options that the current format and recording do not offer to ones they do, then stores
// them through change().
void ExportSheetModel::settle() {
    ExportOptions o = m_options;
    const int recorded = m_editor ? m_editor->recordedFPS() : 30;
    // With a 30 fps recording a stored 60 becomes 30.
    if (o.fps > recorded) o.fps = recorded;
    if (o.format != ExportOptions::Format::gif) {
        const auto offered = ExportOptions::choices(o.format, m_editor && m_editor->isDesktop());
        if (std::find(offered.begin(), offered.end(), o.resolution) == offered.end())
            o.resolution = ExportOptions::Resolution::p1080;
        // A stored rate the sheet does not offer (a hand-edited 25, a 60 from a faster recording
        // clamped below) snaps to the nearest offered one, so the picker always marks a choice.
        const std::vector<int> rates = m_editor && m_editor->recordedFPS() > 59 ? std::vector<int>{30, 60}
                                                                                : std::vector<int>{30};
        // For a 60 fps recording a stored 25 is 5 away from 30 and 35 away from 60, so it becomes
        // 30. On a tie, as with 45, the first and lower rate wins.
        if (std::find(rates.begin(), rates.end(), o.fps) == rates.end())
            o.fps = *std::min_element(rates.begin(), rates.end(),
                                      [&](int a, int b) { return std::abs(a - o.fps) < std::abs(b - o.fps); });
    }
    // The GIF choices are corrected whatever the format, so they are already valid when the user
    // switches to GIF.
    if (o.gifResolution == ExportOptions::Resolution::p1440 || o.gifResolution == ExportOptions::Resolution::p2160)
        o.gifResolution = ExportOptions::Resolution::p720;
    const auto& gifRates = ExportOptions::gifFrameRates;
    if (std::find(gifRates.begin(), gifRates.end(), o.gifFPS) == gifRates.end()) o.gifFPS = 20;
    change(o);
    // Needed even after change(), which returns early when nothing had to be corrected; a second
    // call merely restarts the delay.
    measureSoon();
}

void ExportSheetModel::exportNow() {
    // Also guarantees that the studio used on the next line is set.
    if (!exportEnabled()) return;
    m_studio->runExport(m_options);
}

void ExportSheetModel::cancel() {
    if (m_studio) m_studio->setShowingExport(false);
}

}  // namespace tessary

#include "moc_ExportSheetModel.cpp"
