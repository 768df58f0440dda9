/*
 * Keeps the preset list and the current ids in memory and mirrors both to the settings store.
 * Changes are made in memory first, then signalled, then saved, with both values written whole
 * each time. The current map holds ids only, which are looked up in the list on request, so an
 * entry may name a preset the list does not have.
 */
#include "studio/PresetStore.h"

#include "platform/settings/Settings.h"
#include "studio/StudioLog.h"

#include <string>

namespace tessary {

namespace {

// A stored value is the JSON value itself; a string holding the JSON text is read too.
template <class T>
Result<T, JsonError> decodeStored(const Json& stored) {
    // Both types read here are an array or an object in JSON, so a string can only be the text
    // form: the string "[]" is parsed to an empty list.
    if (stored.is_string()) return decodeJson<T>(std::string_view(stored.get_ref<const std::string&>()));
    return decodeJson<T>(stored);
}

}  // namespace

PresetStore::PresetStore(Settings& settings, QObject* parent) : QObject(parent), m_settings(settings) { load(); }

// The two values are read independently: an unreadable list leaves m_presets empty, but the
// current ids are still loaded.
void PresetStore::load() {
    if (auto stored = m_settings.json(key)) {
        auto presets = decodeStored<std::vector<RecordingPreset>>(*stored);
        if (presets) m_presets = std::move(*presets);
        else qCWarning(logStudio) << "recording presets unreadable:" << QString::fromStdString(presets.error().message());
    }
    if (auto stored = m_settings.json(currentKey)) {
        auto current = decodeStored<std::map<std::string, Uuid>>(*stored);
        if (current) {
            // A name that is no known category is skipped, and so disappears from the store at the
            // next save, which rebuilds the object from m_current.
            for (const auto& [name, id] : *current)
                if (auto category = enumFromName<PresetCategory>(name)) m_current[*category] = id;
        } else {
            qCWarning(logStudio) << "current recording presets unreadable:"
                                 << QString::fromStdString(current.error().message());
        }
    }
}

void PresetStore::save() {
    if (auto list = encodeJson(m_presets)) {
        // One bad preset must not wipe the others for good: the unreadable list is kept aside.
        if (auto stored = m_settings.json(key); stored && !decodeStored<std::vector<RecordingPreset>>(*stored)) {
            std::string backup(backupKey);
            // With "recordingPresets.unreadable" taken, ".2" is tried next, then ".3", so an
            // earlier backup is never overwritten.
            for (int n = 2; m_settings.contains(backup); ++n) backup = std::string(backupKey) + "." + std::to_string(n);
            m_settings.setJson(backup, *stored);
            qCWarning(logStudio) << "unreadable recording presets kept under" << QString::fromStdString(backup);
        }
        m_settings.setJson(key, std::move(*list));
    } else {
        // The stored list stays as it was in this case, while the current ids below are still
        // written.
        qCWarning(logStudio) << "recording presets not saved:" << QString::fromStdString(list.error().message());
    }
    std::map<std::string, Uuid> current;
    for (const auto& [category, id] : m_current) current.emplace(std::string(enumName(category)), id);
    if (auto encoded = encodeJson(current)) m_settings.setJson(currentKey, std::move(*encoded));
}

std::vector<RecordingPreset> PresetStore::presets(PresetCategory category) const {
    std::vector<RecordingPreset> out;
    for (const RecordingPreset& p : m_presets)
        if (p.category == category) out.push_back(p);
    return out;
}

std::optional<RecordingPreset> PresetStore::current(PresetCategory category) const {
    auto entry = m_current.find(category);
    if (entry == m_current.end()) return std::nullopt;
    for (const RecordingPreset& p : m_presets)
        if (p.id == entry->second) return p;
    return std::nullopt;
}

void PresetStore::add(const RecordingPreset& preset) {
    m_presets.push_back(preset);
    // Both members change before the first signal, so a slot that reads the store sees the new
    // preset as current already.
    m_current[preset.category] = preset.id;
    emit presetsChanged();
    emit currentChanged();
    save();
}

void PresetStore::makeCurrent(const RecordingPreset& preset) {
    m_current[preset.category] = preset.id;
    emit currentChanged();
    save();
}

void PresetStore::update(const Uuid& id, const PresetSettings& settings) {
    for (RecordingPreset& p : m_presets) {
        if (p.id != id) continue;
        p.settings = settings;
        emit presetsChanged();
        save();
        // Returning here ends the loop before it advances, so a slot that changed m_presets during
        // the signal cannot upset the iteration.
        return;
    }
}

void PresetStore::rename(const Uuid& id, const std::string& name) {
    for (RecordingPreset& p : m_presets) {
        if (p.id != id) continue;
        p.name = name;
        emit presetsChanged();
        save();
        return;
    }
}

void PresetStore::remove(const Uuid& id) {
    const auto removed = std::erase_if(m_presets, [&](const RecordingPreset& p) { return p.id == id; });
    const auto cleared = std::erase_if(m_current, [&](const auto& entry) { return entry.second == id; });
    // Each signal is sent only for what really changed: removing a preset that is not current
    // leaves currentChanged silent.
    if (removed) emit presetsChanged();
    if (cleared) emit currentChanged();
    save();
}

}  // namespace tessary

#include "moc_PresetStore.cpp"
