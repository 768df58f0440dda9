/*
 * Reads an application's description from a JSON file in a given folder. An unreadable file or one
 * that is not a JSON object gives no result, while a missing or mistyped field is only left empty.
 */
#include "app/AppInfo.h"

#include "platform/files/Files.h"
#include "platform/json/Json.h"

#include <QDir>

#include <charconv>

namespace tessary {

std::optional<std::int64_t> parseBuildNumber(const QString& text) {
    const QByteArray latin = text.toLatin1();
    const char* begin = latin.constData();
    const char* end = begin + latin.size();
    // std::from_chars rejects a leading plus sign, so it is skipped here.
    if (begin != end && *begin == '+') ++begin;
    const char* digits = begin != end && *begin == '-' ? begin + 1 : begin;
    // Empty text or a sign alone is not a number.
    if (digits == end) return std::nullopt;
    for (const char* p = digits; p != end; ++p) {
        if (*p < '0' || *p > '9') return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // The digits are already checked, so this catches values outside the 64-bit range, such as
    // 9223372036854775808.
    if (ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

std::optional<AppInfo> AppInfo::read(const QString& folder) {
    auto data = files::readAll(QDir(folder).filePath(QString::fromLatin1(fileName)));
    if (!data) return std::nullopt;
    auto parsed = parseJson(std::string_view(data->constData(), std::size_t(data->size())));
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const Json& json = *parsed;
    auto text = [&](const char* key) {
        auto it = json.find(key);
        return it != json.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    };
    AppInfo info;
    info.id = text("id");
    info.version = text("version");
    info.updateFeed = text("updateFeed");
    // Accepts both "42" and 42. A fraction such as 42.0, or text that does not parse, leaves the
    // build without a value.
    if (auto it = json.find("build"); it != json.end()) {
        if (it->is_string()) info.build = parseBuildNumber(QString::fromStdString(it->get<std::string>()));
        else if (it->is_number_integer()) info.build = it->get<std::int64_t>();
    }
    return info;
}

}  // namespace tessary
