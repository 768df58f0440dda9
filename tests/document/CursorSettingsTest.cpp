/*
 * Checks how cursor settings pass between memory and JSON. Absent or null keys take the defaults,
 * encoding writes the keys in a fixed order, and a style is stored under its raw name, not its
 * display title. The last test covers the document, whose optional settings read as the defaults
 * until they are set.
 */
#include "document/CursorSettings.h"
#include "document/EditDocument.h"

#include <gtest/gtest.h>

using namespace tessary;

TEST(CursorSettings, EmptyObjectAndNullsReadAsTheDefaults) {
    const CursorSettings defaults;
    EXPECT_EQ(defaults.size, 1.5);
    EXPECT_EQ(defaults.style, CursorStyle::macOS);
    EXPECT_TRUE(defaults.smooth);
    EXPECT_EQ(*decodeJson<CursorSettings>(Json::object()), defaults);
    EXPECT_EQ(*decodeJson<CursorSettings>(std::string_view(R"({"size":null,"style":null})")), defaults);
}

TEST(CursorSettings, DefaultsWriteAllTenKeysInOrder) {
    auto j = encodeJson(CursorSettings{});
    ASSERT_TRUE(j);
    EXPECT_EQ(j->dump(), R"({"size":1.5,"style":"macOS","alwaysPointer":false,"smooth":true,"hideWhenIdle":false,)"
                         R"("loop":false,"hidden":false,"clickEffect":"none","clickSound":false,"motionBlur":0.0})");
}

TEST(CursorSettings, StylesDecodeByStoredNameOnly) {
    auto accent = decodeJson<CursorSettings>(std::string_view(R"({"style":"accent","clickEffect":"ripple"})"));
    ASSERT_TRUE(accent);
    EXPECT_EQ(accent->style, CursorStyle::accent);
    EXPECT_EQ(title(accent->style), "Purple");
    EXPECT_EQ(accent->clickEffect, ClickEffect::ripple);
    EXPECT_EQ(accent->size, 1.5);
    // One bad field refuses the whole object: a lower-case display title, an unknown effect name,
    // text for a number and 0 for a boolean are not coerced or replaced by defaults.
    for (const char* text : {R"({"style":"purple"})", R"({"clickEffect":"Circle"})", R"({"size":"big"})", R"({"hidden":0})"})
        EXPECT_FALSE(decodeJson<CursorSettings>(std::string_view(text))) << text;
    EXPECT_EQ(allCursorStyles().size(), 15u);
    EXPECT_EQ(title(CursorStyle::macOS), "Classic");
    EXPECT_EQ(rawValue(CursorStyle::cartoonHand), "cartoonHand");
}

TEST(CursorSettings, DocumentWithoutSettingsReportsTheDefaults) {
    EditDocument document(10);
    EXPECT_EQ(document.cursorSettings(), CursorSettings{});
    document.cursor = CursorSettings{};
    EXPECT_EQ(document.cursorSettings(), CursorSettings{});
    // Writing through the optional is valid only because the line above gave it a value.
    document.cursor->hidden = true;
    EXPECT_TRUE(document.cursorSettings().hidden);
}
