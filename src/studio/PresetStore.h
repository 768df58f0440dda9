#pragma once

#include "platform/core/Uuid.h"
#include "studio/PresetCategory.h"
#include "studio/RecordingPreset.h"

#include <QObject>

#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace tessary {

class Settings;

// The recording presets of all categories, in the order they were added, and the current
// preset of each category. Loaded from the settings store at creation and written back after
// every change, so nothing is pending at quit. GUI thread only.
//
// Stored values: "recordingPresets", a JSON array of presets, read strictly (one unreadable
// preset discards the whole list at load); "recordingPresetCurrent", an object from category
// name to preset id. A stored list that cannot be read is copied to "recordingPresets.unreadable"
// (or the first free "recordingPresets.unreadable.N") before the first save replaces it, so a
// list written by another version is never lost.
class PresetStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY presetsChanged)

public:
    static constexpr std::string_view key = "recordingPresets";
    static constexpr std::string_view currentKey = "recordingPresetCurrent";
    static constexpr std::string_view backupKey = "recordingPresets.unreadable";

    explicit PresetStore(Settings& settings, QObject* parent = nullptr);

    const std::vector<RecordingPreset>& presets() const { return m_presets; }
    const std::map<PresetCategory, Uuid>& current() const { return m_current; }
    int count() const { return int(m_presets.size()); }

    // The presets of one category, in list order.
    std::vector<RecordingPreset> presets(PresetCategory category) const;
    // The first preset whose id is the category's current entry; none without an entry or
    // when no preset has that id.
    std::optional<RecordingPreset> current(PresetCategory category) const;

    // Appends the preset, makes it its category's current preset and saves.
    void add(const RecordingPreset& preset);
    // Makes the preset its category's current preset and saves (the list is not consulted).
    void makeCurrent(const RecordingPreset& preset);
    // Replaces the settings, or the name, of the first preset with the id and saves; an id
    // that no preset has changes and saves nothing.
    void update(const Uuid& id, const PresetSettings& settings);
    void rename(const Uuid& id, const std::string& name);
    // Removes every preset with the id and every current entry naming it, then saves (also when
    // nothing matched). A category whose current preset went has none afterwards.
    void remove(const Uuid& id);

signals:
    void presetsChanged();
    void currentChanged();

private:
    void load();
    void save();

    Settings& m_settings;
    std::vector<RecordingPreset> m_presets;
    std::map<PresetCategory, Uuid> m_current;
};

}  // namespace tessary
