/*
 * Checks when a divider counts as active and which keys its JSON form writes and requires.
 */
#include "layout/DividerSettings.h"

#include <gtest/gtest.h>

using namespace tessary;

TEST(DividerSettings, ActiveByStyleAndLabelText) {
    struct Case {
        DividerStyle style;
        const char* text;
        bool active;
    } cases[] = {
        {DividerStyle::none, "x", false},     {DividerStyle::line, "", true},   {DividerStyle::shadow, "", true},
        {DividerStyle::label, " \t ", false}, {DividerStyle::label, "a", true}, {DividerStyle::label, "\n", true},
        {DividerStyle::label, "", false},
    };
    // Only the label style looks at the text. Spaces and tabs alone count as no text, but a line
    // break alone makes the label active.
    for (const auto& c : cases) {
        DividerSettings d;
        d.style = c.style;
        d.labelText = c.text;
        EXPECT_EQ(d.isActive(), c.active) << enumName(c.style) << " '" << c.text << "'";
    }
}

TEST(DividerSettings, JsonWritesOpacityOnlyWhenSetAndRequiresTheRest) {
    DividerSettings d;
    auto j = encodeJson(d);
    ASSERT_TRUE(j);
    // The unset shadow opacity is the one field left out.
    EXPECT_EQ(j->size(), 7u);
    EXPECT_FALSE(j->contains("shadowOpacity"));
    EXPECT_EQ(*decodeJson<DividerSettings>(*j), d);

    d.style = DividerStyle::label;
    d.shadowOpacity = 0.4;
    d.labelText = "Before";
    j = encodeJson(d);
    EXPECT_EQ(j->begin().key(), "style");
    EXPECT_EQ(*decodeJson<DividerSettings>(*j), d);

    // There are no defaults to fall back on: one missing key fails the read, even when it is the
    // alpha inside a colour.
    Json noText = *j;
    noText.erase("labelText");
    EXPECT_FALSE(decodeJson<DividerSettings>(noText));
    Json badColor = *j;
    badColor["lineColor"].erase("alpha");
    EXPECT_FALSE(decodeJson<DividerSettings>(badColor));
}
