#include "platform/cursors/XSettings.h"

#include "support/XSettingsBytes.h"

#include <gtest/gtest.h>

namespace tessary::test {
namespace {

std::span<const std::byte> bytesOf(const QByteArray& data) {
    return {reinterpret_cast<const std::byte*>(data.constData()), std::size_t(data.size())};
}

const std::vector<XSettingEntry> kCursorSettings = {
    {"Gtk/CursorThemeName", std::string("Breeze_Snow")},
    {"Gtk/CursorThemeSize", 48},
    {"Net/ThemeName", std::string("Adw")},  // a length already a multiple of four
    {"Xft/DPI", -1},
};

TEST(XSettingsTest, ReadsBothByteOrders) {
    for (const bool mostFirst : {false, true}) {
        SCOPED_TRACE(mostFirst ? "most significant byte first" : "least significant byte first");
        const XSettings settings = parseXSettings(bytesOf(XSettingsBytes(mostFirst).build(kCursorSettings)));
        ASSERT_EQ(settings.size(), 4u);
        EXPECT_EQ(std::get<std::string>(settings.at("Gtk/CursorThemeName")), "Breeze_Snow");
        EXPECT_EQ(std::get<int>(settings.at("Gtk/CursorThemeSize")), 48);
        EXPECT_EQ(std::get<std::string>(settings.at("Net/ThemeName")), "Adw");
        EXPECT_EQ(std::get<int>(settings.at("Xft/DPI")), -1);
    }
}

// Whatever a broken or hostile manager writes, the reading stays inside the data and keeps
// the settings before the fault.
TEST(XSettingsTest, DamagedDataKeepsWhatCameBefore) {
    const QByteArray whole = XSettingsBytes().build(kCursorSettings);
    for (qsizetype length = 0; length < whole.size(); ++length) {
        const QByteArray cut = whole.left(length);  // a copy: reading past it shows under ASan
        const XSettings settings = parseXSettings(bytesOf(cut));
        EXPECT_LT(settings.size(), 4u) << length;
        if (settings.contains("Gtk/CursorThemeName")) {
            EXPECT_EQ(std::get<std::string>(settings.at("Gtk/CursorThemeName")), "Breeze_Snow");
        }
    }

    QByteArray unknownType = whole;
    unknownType[12 + 44] = char(9);  // the second entry's type (the first takes 44 bytes)
    const XSettings first = parseXSettings(bytesOf(unknownType));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first.contains("Gtk/CursorThemeName"));

    // A count far beyond the entries, and a text length far beyond the data.
    QByteArray manyEntries = whole;
    manyEntries[8] = char(0xff);
    manyEntries[9] = char(0xff);
    EXPECT_EQ(parseXSettings(bytesOf(manyEntries)).size(), 4u);
    QByteArray longText = whole;
    longText[12 + 28 + 3] = char(0x7f);  // the high byte of the first value's length
    EXPECT_TRUE(parseXSettings(bytesOf(longText)).empty());
}

}  // namespace
}  // namespace tessary::test
