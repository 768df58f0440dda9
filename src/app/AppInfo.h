#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tessary {

// What an installed copy of the application says about itself: the file "app-info.json" at the
// top of its folder, for example
//   {"id": "app.tessary.Brimvo Studio", "version": "1.4", "build": "57", "updateFeed": "https://…"}
// A folder without a readable "app-info.json" is not an installed copy (a development build).
struct AppInfo {
    QString id;
    QString version;                    // "" when missing or not text
    std::optional<std::int64_t> build;  // none when missing or not a plain integer
    QString updateFeed;                 // the built-in feed address, "" when none

    static constexpr const char* fileName = "app-info.json";
    // Reads "<folder>/app-info.json"; nothing when it is missing or not a JSON object.
    static std::optional<AppInfo> read(const QString& folder);
};

// A build number: an optional sign, then decimal digits, nothing else; nothing otherwise
// (also for "1.2", " 5", "" and values that do not fit 64 bits).
std::optional<std::int64_t> parseBuildNumber(const QString& text);

}  // namespace tessary
