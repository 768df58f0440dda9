#include "layout/LookPresetStore.h"

#include "layout/LayoutLog.h"
#include "platform/settings/Settings.h"

#include <string>

namespace tessary {

namespace {

// The stored value as presets, or the decoding error. The list is an array value; a string
// holding the array's JSON text is read too.
Result<std::vector<NamedLook>, JsonError> decodeStored(const Json& stored) {
    if (stored.is_string())
        return decodeJson<std::vector<NamedLook>>(std::string_view(stored.get_ref<const std::string&>()));
    return decodeJson<std::vector<NamedLook>>(stored);
}

void keepUnreadable(Settings& settings, const Json& stored) {
    std::string backup(LookPresetStore::backupKey);
    // Appended in steps: gcc 12 takes `key + "." + number` for a copy past the end of a string.
    for (int n = 2; settings.contains(backup); ++n) {
        backup.assign(LookPresetStore::backupKey);
        backup += '.';
        backup += std::to_string(n);
    }
    settings.setJson(backup, stored);
    qCWarning(logLayout) << "unreadable look presets kept under" << QString::fromStdString(backup);
}

}  // namespace

std::vector<NamedLook> LookPresetStore::load(const Settings& settings) {
    auto stored = settings.json(key);
    if (!stored) return {};
    auto presets = decodeStored(*stored);
    if (!presets) {
        qCWarning(logLayout) << "look presets unreadable:" << QString::fromStdString(presets.error().message());
        return {};
    }
    return std::move(*presets);
}

bool LookPresetStore::save(const std::vector<NamedLook>& presets, Settings& settings) {
    auto encoded = encodeJson(presets);
    if (!encoded) {
        qCWarning(logLayout) << "look presets not saved:" << QString::fromStdString(encoded.error().message());
        return false;
    }
    if (auto stored = settings.json(key); stored && !decodeStored(*stored)) keepUnreadable(settings, *stored);
    settings.setJson(key, std::move(*encoded));
    return true;
}

}  // namespace tessary
