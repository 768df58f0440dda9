/*
 * Exposes the caption settings of the editor's document as flat values and turns each control's
 * input into an edit of them. The getters take a fresh copy through captions(); most setters pass
 * a small edit to change(), which applies it to such a copy and hands the whole back through
 * send(). The editor's documentChanged signal then refreshes the getters, so no caption state is
 * kept here. The chosen tab and transcript language live in the settings store instead, and
 * generate() passes that language to the editor.
 */
#include "ui/editor/inspector/CaptionControls.h"

#include "editor/QmlValue.h"
#include "effects/CaptionFonts.h"
#include "platform/settings/Settings.h"
#include "platform/speech/SpeechRecognizer.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>

namespace tessary {

namespace {

// Keys of the stored choices; renaming one would lose what users have already saved under it.
constexpr std::string_view kStylesTab = "captionStylesTab";
constexpr std::string_view kLanguage = "captionLanguage";

// A string_view need not end in a zero byte, so the length is passed explicitly.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

QColor colorOf(const RGBA& c) { return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)); }

// A picked colour in sRGB; none when it cannot be expressed there.
std::optional<RGBA> rgbaOf(const QColor& color) {
    if (!color.isValid()) return std::nullopt;
    // The picker may deliver HSV or another colour model; converting first makes the components
    // read below plain RGB.
    const QColor c = color.toRgb();
    return RGBA{c.redF(), c.greenF(), c.blueF(), c.alphaF()};
}

// The swatches of the colour grids, in display order.
constexpr std::array<RGBA, 12> kSwatches{{
    {1, 1, 1, 1},
    {0, 0, 0, 1},
    {1, 0.84, 0.15, 1},
    {1, 0.55, 0.1, 1},
    {0.96, 0.26, 0.26, 1},
    {1, 0.3, 0.55, 1},
    {1, 0.25, 0.75, 1},
    {0.6, 0.36, 1, 1},
    {0.36, 0.55, 1, 1},
    {0.2, 0.82, 1, 1},
    {0.35, 0.95, 0.55, 1},
    {0.07, 0.07, 0.08, 1},
}};

}  // namespace

// The languages are loaded before any editor is set, because settleLanguage() does nothing while
// the list is empty.
CaptionControls::CaptionControls(QObject* parent) : QObject(parent) { loadLanguages(); }

void CaptionControls::setEditor(EditorModel* editor) {
    if (editor == m_editor) return;
    // Drops the connections to the previous editor, whose changes would otherwise keep refreshing
    // these controls.
    if (m_editor) disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    if (editor) {
        connect(editor, &EditorModel::documentChanged, this, &CaptionControls::captionsChanged);
        connect(editor, &EditorModel::transcribingChanged, this, &CaptionControls::transcriptChanged);
        connect(editor, &EditorModel::transcriptErrorChanged, this, &CaptionControls::transcriptChanged);
    }
    // Runs before the signals so that whoever rereads language() on languagesChanged finds the
    // settled value; settleLanguage() itself sends no signal.
    settleLanguage();
    emit languagesChanged();
    emit stylesTabChanged();
    emit editorChanged();
    emit captionsChanged();
    emit transcriptChanged();
}

// Returns a copy, so callers can edit it freely and nothing reaches the document until send().
// Without an editor there is none, and each getter below falls back to a neutral value.
std::optional<Captions> CaptionControls::captions() const {
    if (!m_editor) return std::nullopt;
    return m_editor->document().captions;
}

// The editing flag goes to the editor unchanged: true comes from setSize() during a running
// adjustment, false from a finished change.
void CaptionControls::send(const Captions& captions, bool editing) {
    if (m_editor) m_editor->setCaptions(captions, editing);
}

// The path of every single-step edit: copy, modify, send back as finished. The callback does not
// run when there are no captions, so it can assume a valid object.
template <class Change>
void CaptionControls::change(Change change) {
    auto c = captions();
    if (!c) return;
    change(*c);
    send(*c, false);
}

bool CaptionControls::enabled() const {
    auto c = captions();
    return c && c->enabled;
}
double CaptionControls::size() const {
    auto c = captions();
    return c ? c->style.size : 1;
}
int CaptionControls::wordsPerCaption() const {
    auto c = captions();
    return c ? c->style.wordsPerCaption : 3;
}
bool CaptionControls::uppercase() const {
    auto c = captions();
    return c && c->style.uppercase;
}
int CaptionControls::wordCount() const {
    auto c = captions();
    return c ? int(c->words.size()) : 0;
}
QString CaptionControls::preset() const {
    auto c = captions();
    return c ? text(rawValue(c->style.preset)) : QString();
}
QString CaptionControls::presetTitle() const {
    auto c = captions();
    return c ? text(title(c->style.preset)) : QString();
}
QString CaptionControls::presetDetail() const {
    auto c = captions();
    return c ? text(detail(c->style.preset)) : QString();
}
QString CaptionControls::fontId() const {
    auto c = captions();
    return c ? QString::fromStdString(c->style.font) : QString();
}
QString CaptionControls::fontTitle() const {
    auto c = captions();
    return c ? QString::fromStdString(CaptionFonts::title(c->style.font)) : QString();
}
QColor CaptionControls::textColor() const {
    auto c = captions();
    return c ? colorOf(c->style.textColor) : QColor();
}
bool CaptionControls::outline() const {
    auto c = captions();
    return c && c->style.outline;
}
bool CaptionControls::usesOutline() const {
    auto c = captions();
    return c && tessary::usesOutline(c->style.preset);
}
QColor CaptionControls::outlineColor() const {
    auto c = captions();
    return c ? colorOf(c->style.outlineColor) : QColor();
}
QColor CaptionControls::highlight() const {
    auto c = captions();
    return c ? colorOf(c->style.highlight) : QColor();
}
QString CaptionControls::highlightTitle() const {
    auto c = captions();
    if (!c) return {};
    // The qualified name reaches the free function; unqualified, the member of the same name would
    // hide it. Presets without a highlight title give an empty string.
    const auto t = tessary::highlightTitle(c->style.preset);
    return t ? text(*t) : QString();
}
QVariantMap CaptionControls::style() const {
    auto c = captions();
    return c ? qml::toVariant(c->style).toMap() : QVariantMap();
}

// Accepts only the three known tab names, so a missing store, a missing key or an unknown stored
// value all read as "Styles".
QString CaptionControls::stylesTab() const {
    const Settings* settings = store();
    const QString stored = QString::fromStdString((settings ? settings->string(kStylesTab) : std::nullopt).value_or("Styles"));
    for (const char* tab : {"Styles", "Fonts", "Colors"})
        if (stored == QLatin1String(tab)) return stored;
    return QStringLiteral("Styles");
}

void CaptionControls::setStylesTab(const QString& tab) {
    Settings* settings = store();
    // stylesTab() also reports "Styles" when nothing is stored, so equality alone is not enough to
    // skip: choosing "Styles" for the first time still writes the key.
    if (!settings || (tab == stylesTab() && settings->contains(kStylesTab))) return;
    settings->setString(kStylesTab, tab.toStdString());
    emit stylesTabChanged();
}

// Read through the property system, which hands the value over as a QVariant whatever its C++
// type; an invalid one stands for no editor.
QVariant CaptionControls::transcribing() const { return m_editor ? m_editor->property("transcribing") : QVariant(); }
QVariant CaptionControls::transcriptError() const { return m_editor ? m_editor->property("transcriptError") : QVariant(); }

// --- The main page.

bool CaptionControls::showsReset(double size) { return std::abs(size - 1) >= 0.01; }

void CaptionControls::setEnabled(bool on) {
    change([&](Captions& c) { c.enabled = on; });
}

// While editing is true each call applies a new size. The closing call with false ignores its size
// and resends the captions as they are, marked as finished.
void CaptionControls::setSize(double size, bool editing) {
    auto c = captions();
    if (!c || !std::isfinite(size)) return;
    // Holds the size within 0.5 to 2.5, so a drag to 3 stores 2.5. NaN was turned away above,
    // since clamp would let it through.
    if (editing) c->style.size = std::clamp(size, 0.5, 2.5);
    send(*c, editing);
}

// Sets the value that showsReset() measures from; that test hides the reset for differences under
// 0.01, so 1.005 still counts as unchanged.
void CaptionControls::resetSize() {
    change([](Captions& c) { c.style.size = 1; });
}
void CaptionControls::setWordsPerCaption(int count) {
    // Zero and negative counts are ignored, not raised to 1.
    if (count < 1) return;
    change([&](Captions& c) { c.style.wordsPerCaption = count; });
}
void CaptionControls::setUppercase(bool on) {
    change([&](Captions& c) { c.style.uppercase = on; });
}

QVariantList CaptionControls::wordChoices() {
    QVariantList out;
    // Seven is offered under the title "Line", but the stored value remains the number 7.
    for (int n : {1, 2, 3, 4, 5, 7})
        out.append(QVariantMap{{QStringLiteral("value"), n},
                               {QStringLiteral("title"), n == 7 ? QStringLiteral("Line") : QString::number(n)}});
    return out;
}

// --- The styles page.

QVariantList CaptionControls::presetGroups() {
    QVariantList out;
    // Groups and presets both keep the order of their own lists. Each group scans all presets and
    // picks its own, and a group without any would still appear with an empty list.
    for (CaptionPresetGroup g : allCaptionPresetGroups()) {
        QVariantList presets;
        for (CaptionPreset p : allCaptionPresets()) {
            if (group(p) != g) continue;
            presets.append(QVariantMap{{QStringLiteral("raw"), text(rawValue(p))},
                                       {QStringLiteral("title"), text(title(p))},
                                       {QStringLiteral("detail"), text(detail(p))}});
        }
        out.append(QVariantMap{{QStringLiteral("title"), text(title(g))}, {QStringLiteral("presets"), presets}});
    }
    return out;
}

QVariantList CaptionControls::fontGroups() {
    QVariantList out;
    // The same nesting as presetGroups(): an option shows up only if its group string equals one
    // returned by groups().
    for (std::string_view g : CaptionFonts::groups()) {
        QVariantList fonts;
        for (const CaptionFontOption& f : CaptionFonts::all())
            if (f.group == g)
                fonts.append(QVariantMap{{QStringLiteral("id"), QString::fromStdString(f.id)},
                                         {QStringLiteral("title"), QString::fromStdString(f.title)}});
        out.append(QVariantMap{{QStringLiteral("title"), text(g)}, {QStringLiteral("fonts"), fonts}});
    }
    return out;
}

QFont CaptionControls::tileFont(const QString& id) {
    QFont f = CaptionFonts::font(id.toStdString(), 20, CaptionFontWeight::black);
    // Fixes the size in pixels, which replaces any point size on the font, so tiles do not vary
    // with the screen's DPI.
    f.setPixelSize(20);
    return f;
}

QVariantList CaptionControls::swatches() {
    QVariantList out;
    for (const RGBA& c : kSwatches) out.append(colorOf(c));
    return out;
}

// Tells whether a swatch is the current colour. Alpha is left out, so a translucent colour still
// matches its opaque swatch, and an invalid colour matches nothing.
bool CaptionControls::matches(const QColor& swatch, const QColor& color) {
    const auto a = rgbaOf(swatch), b = rgbaOf(color);
    if (!a || !b) return false;
    // The tolerance absorbs rounding in QColor and in the picker: a green of 0.84 matches 0.845
    // but not 0.86.
    return std::abs(a->red - b->red) < 0.01 && std::abs(a->green - b->green) < 0.01 && std::abs(a->blue - b->blue) < 0.01;
}

void CaptionControls::choosePreset(const QString& raw) {
    const auto preset = qml::enumValue<CaptionPreset>(raw);
    // An unknown raw value is dropped before change(), so no edit is sent.
    if (!preset) return;
    change([&](Captions& c) { c.style.choose(*preset); });
}

void CaptionControls::setFont(const QString& id) {
    change([&](Captions& c) { c.style.font = id.toStdString(); });
}

void CaptionControls::setTextColor(const QColor& color) {
    // An invalid colour keeps the present one, though the captions are still sent. The outline and
    // highlight colours follow the same rule.
    change([&](Captions& c) { c.style.textColor = rgbaOf(color).value_or(c.style.textColor); });
}
void CaptionControls::setOutline(bool on) {
    change([&](Captions& c) { c.style.outline = on; });
}
void CaptionControls::setOutlineColor(const QColor& color) {
    change([&](Captions& c) { c.style.outlineColor = rgbaOf(color).value_or(c.style.outlineColor); });
}
void CaptionControls::setHighlight(const QColor& color) {
    change([&](Captions& c) { c.style.highlight = rgbaOf(color).value_or(c.style.highlight); });
}

// Finds the preset's own colours by choosing it on a new style, then copies just the three colours
// and the outline switch. Calling choose() on the live style could also touch settings that are
// not colours.
void CaptionControls::resetColors() {
    change([](Captions& c) {
        CaptionStyle fresh;
        fresh.choose(c.style.preset);
        c.style.textColor = fresh.textColor;
        c.style.outline = fresh.outline;
        c.style.outlineColor = fresh.outlineColor;
        c.style.highlight = fresh.highlight;
    });
}

// --- The transcript.

QString CaptionControls::languageTitle(const QString& id) {
    const QLocale locale(id);
    // QLocale falls back to the C locale for an identifier it cannot parse; the empty result lets
    // callers supply their own title.
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage) return {};
    const QString language = QLocale::languageToString(locale.language());
    if (locale.territory() == QLocale::AnyTerritory) return language;
    // For "en_US" this gives "English (United States)".
    return language + QStringLiteral(" (") + QLocale::territoryToString(locale.territory()) + QStringLiteral(")");
}

// Takes the list by value so the caller can move it in. The order follows the displayed titles,
// not the identifiers, and the stable sort keeps entries with equal titles in their given order.
std::vector<QString> CaptionControls::sortedByTitle(std::vector<QString> ids) {
    std::stable_sort(ids.begin(), ids.end(), [](const QString& a, const QString& b) {
        return languageTitle(a).compare(languageTitle(b), Qt::CaseSensitive) < 0;
    });
    return ids;
}

// Picks in falling order of preference: the stored choice, the exact system locale, the first
// offered entry in the same language, then "en_US". With only "en_US" offered, a system set to
// "en_GB" gets it through the shared language and "de_DE" through the last fallback. An empty
// result means none of these was offered.
QString CaptionControls::chooseLanguage(const QString& stored, const std::vector<QString>& offered, const QString& current) {
    const auto has = [&](const QString& id) { return std::find(offered.begin(), offered.end(), id) != offered.end(); };
    // A stored language counts only while it is still offered.
    if (!stored.isEmpty() && has(stored)) return stored;
    if (has(current)) return current;
    // Cuts at either separator, so "en_US" and "en-GB" both give "en".
    const auto languageOf = [](const QString& id) {
        return id.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0);
    };
    for (const QString& id : offered)
        if (languageOf(id) == languageOf(current)) return id;
    if (has(QStringLiteral("en_US"))) return QStringLiteral("en_US");
    return {};
}

void CaptionControls::loadLanguages() {
    // The recogniser on this computer: English, as "en_US".
    std::vector<QString> offered;
    // If the recogniser does not support the locale, the list stays empty, which languages() and
    // settleLanguage() handle separately.
    if (SpeechRecognizer::supportedLocale("en_US")) offered.push_back(QStringLiteral("en_US"));
    m_languages = sortedByTitle(std::move(offered));
}

void CaptionControls::settleLanguage() {
    Settings* settings = store();
    // With nothing to choose from, a stored language is left alone instead of being overwritten
    // with an empty one.
    if (m_languages.empty() || !settings) return;
    const QString stored = QString::fromStdString(settings->string(kLanguage).value_or(""));
    const QString chosen = chooseLanguage(stored, m_languages, QLocale::system().name());
    // Writes only when the choice differs, for instance when the stored language is no longer
    // offered or none was stored yet.
    if (chosen != stored) settings->setString(kLanguage, chosen.toStdString());
}

QVariantList CaptionControls::languages() const {
    QVariantList out;
    // Keeps the menu from being empty: one entry with an empty id, titled after the system
    // language, or "Current" if that has no title. Choosing it stores the empty id, which
    // generate() reads as the system locale.
    if (m_languages.empty()) {
        const QString name = languageTitle(QLocale::system().name());
        out.append(QVariantMap{{QStringLiteral("id"), QString()},
                               {QStringLiteral("title"), name.isEmpty() ? QStringLiteral("Current") : name}});
        return out;
    }
    for (const QString& id : m_languages) {
        const QString name = languageTitle(id);
        // An identifier without a readable title is shown as it is.
        out.append(QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("title"), name.isEmpty() ? id : name}});
    }
    return out;
}

// Returns the stored id without checking it against the offered list; it is empty when there is no
// store or no key.
QString CaptionControls::language() const {
    const Settings* settings = store();
    return QString::fromStdString((settings ? settings->string(kLanguage) : std::nullopt).value_or(""));
}

void CaptionControls::setLanguage(const QString& id) {
    Settings* settings = store();
    // Choosing the current language again writes nothing and sends no signal.
    if (!settings || id == language()) return;
    settings->setString(kLanguage, id.toStdString());
    emit languagesChanged();
}

void CaptionControls::generate() {
    if (!m_editor) return;
    // Without a stored language the system locale is used, even if it is not among those offered.
    const QString chosen = language().isEmpty() ? QLocale::system().name() : language();
    // Stored and system names use an underscore, while the editor is given a hyphen: "en_US" goes
    // out as "en-US". The replacement works on a copy.
    m_editor->generateTranscript(QString(chosen).replace(QLatin1Char('_'), QLatin1Char('-')));
}

void CaptionControls::cancel() {
    if (m_editor) m_editor->cancelTranscript();
}

}  // namespace tessary

#include "moc_CaptionControls.cpp"
