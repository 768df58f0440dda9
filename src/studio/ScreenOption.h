#pragma once

#include <QString>

#include <optional>

namespace tessary {

// One display, application or window offered for screen recording. Identifiers: "d" + display
// id, "a" + application identifier, "w" + window id; "r" + display id names an area of a
// display and is never offered as an option.
struct ScreenOption {
    enum class Kind { display, app, window };
    QString id;
    Kind kind = Kind::display;
    QString title;
    QString subtitle;
    std::optional<int> processID;  // none for displays
    friend bool operator==(const ScreenOption&, const ScreenOption&) = default;
};

}  // namespace tessary
