#pragma once

#include <QString>

namespace tessary {

class Settings;

// Carries the former product's settings over once, before anything reads a setting: every key
// of the former store that the current store lacks and whose name does not start with
// "update" (the updater's own state must not move) is copied as it is; then "movedFromTessary"
// is set, also when nothing was copied. The former store is only read.
class SettingsMigration {
public:
    static constexpr const char* kDoneKey = "movedFromTessary";

    // The former product's store: "Tessary/settings.json" in the XDG config folder.
    static QString formerFilePath();
    // Runs the migration from `formerFile` into `settings` unless it has run before. Returns
    // the number of keys copied.
    static int run(Settings& settings, const QString& formerFile);
};

}  // namespace tessary
