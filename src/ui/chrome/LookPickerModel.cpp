/*
 * Serves one ordered list of looks, built-ins and then m_saved, as tile data, selection answers
 * and thumbnails, with forEachLook supplying that order. The setters drop unchanged values, store
 * the new one and then emit. Changes to the picture, the saved list or the store end in
 * renderThumbnails, which compares the picture key and saved count with those of its last run.
 * Saved looks go through LookPresetStore only while a store is set; title needs no model and reads
 * the store itself.
 */
#include "ui/chrome/LookPickerModel.h"

#include "layout/LookPresetStore.h"
#include "layout/LookThumbnails.h"
#include "platform/settings/Settings.h"

#include <cmath>

namespace tessary {

namespace {

constexpr std::string_view kAdjustingKey = "lookAdjustExpanded";

// Tiles, the thumbnail hash and every lookup by id use this same text, so a change of format has
// to reach all of them together.
QString idText(const NamedLook& look) { return QString::fromStdString(look.id.toString()); }

// Spaces (every Unicode space separator) and tabs, but not line breaks, at both ends go.
QString trimmedName(const QString& name) {
    auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    // For an all-blank name start runs up to end, the second loop does not run and the result is
    // empty, which save() refuses.
    qsizetype start = 0, end = name.size();
    while (start < end && blank(name[start])) ++start;
    while (end > start && blank(name[end - 1])) --end;
    return name.mid(start, end - start);
}

}  // namespace

LookPickerModel::LookPickerModel(QObject* parent) : QObject(parent) {}

LookPickerModel::LookPickerModel(Settings& settings, QObject* parent) : QObject(parent) { setStore(&settings); }

void LookPickerModel::setStore(Settings* settings) {
    if (settings == m_settings) return;
    m_settings = settings;
    // A null store leaves m_saved and m_adjusting as they are, so the looks already loaded stay
    // usable in memory.
    if (m_settings) {
        m_saved = LookPresetStore::load(*m_settings);
        m_adjusting = m_settings->boolValue(kAdjustingKey).value_or(false);
    }
    emit storeChanged();
    emit tilesChanged();
    emit adjustingChanged();
    // Other saved looks may have the same count: their thumbnails are made afresh.
    m_renderedKey = -1;
    // Without a picture the thumbnails are already empty; the reset key makes the next picture
    // render.
    if (!m_picture.isNull()) renderThumbnails();
}

void LookPickerModel::setLook(const CameraLook& look) {
    if (look == m_look) return;
    m_look = look;
    emit lookChanged();
}

void LookPickerModel::setPicture(const QImage& picture) {
    // A new still (even one with the same content) renders every thumbnail again; the same
    // still passed again renders nothing.
    const qint64 key = picture.isNull() ? 0 : picture.cacheKey();
    // Key 0 stands for no picture and is also the initial value, so passing a null picture first
    // emits nothing.
    if (key == m_pictureKey) return;
    m_picture = picture;
    m_pictureKey = key;
    emit pictureChanged();
    renderThumbnails();
}

void LookPickerModel::setAdjusting(bool adjusting) {
    if (adjusting == m_adjusting) return;
    m_adjusting = adjusting;
    // setStore assigns m_adjusting directly instead of coming through here, so loading the flag
    // does not write it back.
    if (m_settings) m_settings->setBool(kAdjustingKey, adjusting);
    emit adjustingChanged();
}

QVariantList LookPickerModel::tiles() const {
    QVariantList list;
    auto add = [&](const NamedLook& named) {
        list.append(
            QVariantMap{{"id", idText(named)}, {"name", QString::fromStdString(named.name)}, {"builtIn", named.builtIn}});
    };
    forEachLook(add);
    return list;
}

template <typename Visit>
void LookPickerModel::forEachLook(Visit&& visit) const {
    for (const NamedLook& named : NamedLook::builtIns()) visit(named);
    for (const NamedLook& named : m_saved) visit(named);
}

// The pointer to a saved look points into m_saved and may dangle after a save, a removal or a
// store change; use it at once, as the callers here do.
const NamedLook* LookPickerModel::find(const QString& id) const {
    const NamedLook* found = nullptr;
    forEachLook([&](const NamedLook& named) {
        // The visit cannot stop early, so the test of found keeps the first match while the rest
        // are walked.
        if (!found && idText(named) == id) found = &named;
    });
    return found;
}

bool LookPickerModel::isSelected(const QString& id) const {
    const NamedLook* named = find(id);
    return named && named->look.sameStyle(m_look);
}

QVariantMap LookPickerModel::lookOf(const QString& id) const {
    const NamedLook* named = find(id);
    return named ? toMap(named->look) : QVariantMap();
}

QVariantMap LookPickerModel::withValue(const QString& key, double value) const {
    QVariantMap map = toMap(m_look);
    // An unknown key or a NaN or infinite value gives back the current look unchanged, so the map
    // keeps exactly its nine keys.
    if (!map.contains(key) || !std::isfinite(value)) return map;
    // mono stays a bool in the map; any value other than zero, 0.5 included, turns it on.
    map[key] = key == QLatin1String("mono") ? QVariant(value != 0) : QVariant(value);
    return map;
}

bool LookPickerModel::save(const QString& name) {
    const QString trimmed = trimmedName(name);
    if (trimmed.isEmpty()) return false;
    // A fresh id per save lets two looks share a name and still be told apart.
    m_saved.push_back(NamedLook{Uuid::create(), trimmed.toStdString(), m_look, false});
    if (m_settings) LookPresetStore::save(m_saved, *m_settings);
    // The new tile is announced before its thumbnail exists; thumbnailsChanged follows once it is
    // rendered.
    emit tilesChanged();
    renderThumbnails();
    return true;
}

void LookPickerModel::remove(const QString& id) {
    const auto before = m_saved.size();
    std::erase_if(m_saved, [&](const NamedLook& named) { return idText(named) == id; });
    // An unchanged size means the id was unknown or built-in, so nothing is written or announced.
    if (m_saved.size() == before) return;
    if (m_settings) LookPresetStore::save(m_saved, *m_settings);
    emit tilesChanged();
    renderThumbnails();
}

void LookPickerModel::renderThumbnails() {
    // The count can stand for the list because save adds one look and remove takes at least one
    // away. A change that keeps the count must set m_renderedKey to -1 first, as setStore does, or
    // old thumbnails stay.
    if (m_pictureKey == m_renderedKey && m_saved.size() == m_renderedCount) return;
    m_renderedKey = m_pictureKey;
    m_renderedCount = m_saved.size();
    QHash<QString, QImage> thumbnails;
    if (!m_picture.isNull()) {
        ++m_renders;
        // The still is scaled down once, and every look is rendered from that small base rather
        // than from the full picture.
        const Frame base = LookThumbnails::base(Frame::fromImage(m_picture), thumbnailHeight);
        if (base)
            forEachLook([&](const NamedLook& named) {
                QImage image = LookThumbnails::render(named.look, base);
                if (!image.isNull()) thumbnails.insert(idText(named), image);
            });
    }
    // Replacing the whole hash also drops the thumbnails of deleted looks, and clears them all
    // when the picture is null.
    m_thumbnails = std::move(thumbnails);
    // Raised before the signal, so a handler already reads the new number.
    ++m_thumbnailRevision;
    emit thumbnailsChanged();
}

QString LookPickerModel::title(const CameraLook& look, const Settings* settings) {
    if (look.isNeutral()) return QStringLiteral("Off");
    for (const NamedLook& named : NamedLook::builtIns())
        if (named.look.sameStyle(look)) return QString::fromStdString(named.name);
    // The store is read only after the neutral and built-in checks fail, but then on each call.
    // Without settings the loop runs over an empty list.
    for (const NamedLook& named : settings ? LookPresetStore::load(*settings) : std::vector<NamedLook>{})
        if (named.look.sameStyle(look)) return QString::fromStdString(named.name);
    return QStringLiteral("Custom");
}

QString LookPickerModel::valueText(double value, bool isSigned) {
    // 0.125 becomes 12.5, rounds to 13 and reads "+13" when signed; 0.004 rounds to 0 and gets no
    // plus. NaN and infinity read as 0.
    const long n = std::isfinite(value) ? std::lround(value * 100) : 0;
    return isSigned && n >= 1 ? QStringLiteral("+%1").arg(n) : QString::number(n);
}

QVariantMap LookPickerModel::toMap(const CameraLook& l) {
    return {{"brightness", l.brightness}, {"contrast", l.contrast},   {"saturation", l.saturation},
            {"warmth", l.warmth},         {"smoothing", l.smoothing}, {"sharpness", l.sharpness},
            {"vignette", l.vignette},     {"mono", l.mono},           {"intensity", l.intensity}};
}

// Missing, non-numeric or non-finite entries take their fallback, so an empty map gives the reset
// look. Finite numbers pass through without being clamped.
CameraLook LookPickerModel::fromMap(const QVariantMap& map) {
    CameraLook l;
    auto number = [&](const char* key, double fallback) {
        bool ok = false;
        const double v = map.value(QLatin1String(key)).toDouble(&ok);
        return ok && std::isfinite(v) ? v : fallback;
    };
    l.brightness = number("brightness", 0);
    l.contrast = number("contrast", 0);
    l.saturation = number("saturation", 0);
    l.warmth = number("warmth", 0);
    l.smoothing = number("smoothing", 0);
    l.sharpness = number("sharpness", 0);
    l.vignette = number("vignette", 0);
    l.mono = map.value(QStringLiteral("mono")).toBool();
    // The fallback is 1 here, not 0 as for the amounts.
    l.intensity = number("intensity", 1);
    return l;
}

}  // namespace tessary

#include "moc_LookPickerModel.cpp"
