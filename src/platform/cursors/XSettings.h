#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <variant>

namespace tessary {

// One XSETTINGS value: a number, a text, or a colour (red, green, blue, alpha; 16 bits each).
struct XSettingColor {
    unsigned short red = 0, green = 0, blue = 0, alpha = 0;
    friend bool operator==(const XSettingColor&, const XSettingColor&) = default;
};
using XSettingValue = std::variant<int, std::string, XSettingColor>;
using XSettings = std::map<std::string, XSettingValue>;

// Reads the settings a desktop's settings manager publishes in the _XSETTINGS_SETTINGS property
// (freedesktop XSETTINGS, either byte order). Data that ends early or names an unknown type
// ends the reading there: what came before it is kept, nothing past the data is read.
XSettings parseXSettings(std::span<const std::byte> data);

}  // namespace tessary
