/*
 * Copies settings from a former JSON store into the current one, at most once per current store.
 * The flag under kDoneKey is tested first and set last, so a run that is interrupted midway starts
 * again next time. Such a repeat does no harm, because keys already present are skipped.
 */
#include "app/SettingsMigration.h"

#include "app/AppLog.h"
#include "platform/files/Files.h"
#include "platform/json/Json.h"
#include "platform/settings/Settings.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace tessary {

QString SettingsMigration::formerFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Tessary/settings.json");
}

int SettingsMigration::run(Settings& settings, const QString& formerFile) {
    if (settings.boolValue(kDoneKey).value_or(false)) return 0;
    int copied = 0;
    // A missing or unreadable former store counts as empty: there is nothing to carry over.
    if (QFileInfo::exists(formerFile)) {
        const auto bytes = files::readAll(formerFile);
        std::optional<Json> former;
        if (bytes) {
            auto parsed = parseJson(std::string_view(bytes->constData(), std::size_t(bytes->size())));
            if (parsed) former = std::move(*parsed);
        }
        if (former && former->is_object()) {
            for (const auto& [key, value] : former->items()) {
                // The current store wins: a value already set here is never overwritten by the
                // former one.
                if (settings.contains(key)) continue;
                if (key.starts_with("update")) continue;
                // Only keys that setJson() accepts are counted, so the result can be lower than
                // the number of keys tried.
                if (settings.setJson(key, value)) ++copied;
            }
        } else {
            qCWarning(logApp) << "former settings not readable, nothing carried over:" << formerFile;
        }
    }
    settings.setBool(kDoneKey, true);
    qCInfo(logApp) << "settings migration copied" << copied << "keys";
    return copied;
}

}  // namespace tessary
