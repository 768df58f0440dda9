/*
 * Reads and writes the seam decoration of a dual edit as JSON and decides whether it counts as
 * active. The number ranges sit in one table that serves both the reader and `jsonNumbers`, so the
 * limits reported are the limits applied.
 */
#include "layout/DividerSettings.h"

#include <QString>

#include <algorithm>

namespace tessary {

namespace {
constexpr DividerStyle styles[] = {DividerStyle::none, DividerStyle::line, DividerStyle::shadow, DividerStyle::label};

// QChar::isSpace is also true for these characters, so `isActive` needs this test to tell them
// from spaces and tabs.
bool isLineBreak(QChar c) {
    return c == QChar(0x0A) || c == QChar(0x0B) || c == QChar(0x0C) || c == QChar(0x0D) || c == QChar(0x85) ||
           c == QChar(0x2028) || c == QChar(0x2029);
}

// `fromJson` picks these entries by index, so a new or moved row must be matched there.
constexpr JsonNumber dividerFields[] = {
    {"lineThickness", minimumLineThickness, maximumLineThickness},
    {"shadowSize", 0, 1},
    {"shadowOpacity", 0, 1},
};
// A label is a few words on the seam; far longer text is damage that would take its drawing for
// ever.
constexpr JsonBound labelTextBound{"labelText", 1000};
}  // namespace

std::span<const JsonNumber> jsonNumbers(const DividerSettings&) { return dividerFields; }

std::span<const DividerStyle> allDividerStyles() { return styles; }

// No trimming is needed: one character that trimming would keep settles the answer. A label of "
// \t" is inactive, while " \n" is active.
bool DividerSettings::isActive() const {
    switch (style) {
    case DividerStyle::none: return false;
    case DividerStyle::line:
    case DividerStyle::shadow: return true;
    case DividerStyle::label:
        // Whitespace other than line breaks is trimmed; anything left makes the label active.
        for (QChar c : QString::fromStdString(labelText))
            if (!c.isSpace() || isLineBreak(c)) return true;
        return false;
    }
    return false;
}

Json toJson(const DividerSettings& d) {
    return JsonObjectWriter()
        .add("style", d.style)
        .add("lineColor", d.lineColor)
        .add("lineThickness", d.lineThickness)
        .add("shadowSize", d.shadowSize)
        .add("shadowOpacity", d.shadowOpacity)
        .add("labelText", d.labelText)
        .add("labelColor", d.labelColor)
        .add("labelBackground", d.labelBackground)
        .take();
}

void fromJson(const Json& json, DividerSettings& d) {
    JsonObjectReader r(json);
    d.style = r.required<DividerStyle>("style");
    d.lineColor = r.required<RGBA>("lineColor");
    d.lineThickness = r.required<double>(dividerFields[0]);
    d.shadowSize = r.required<double>(dividerFields[1]);
    // Without the key the opacity stays unset and the renderer derives the darkness from the size:
    // 0.5 * 0.35 + 0.5 = 0.675.
    d.shadowOpacity = r.optional<double>(dividerFields[2]);
    d.labelText = r.required<std::string>(labelTextBound);
    d.labelColor = r.required<RGBA>("labelColor");
    d.labelBackground = r.required<RGBA>("labelBackground");
}

}  // namespace tessary
