/*
 * Checks how caption settings survive JSON and how presets reshape them. Reading a style is
 * forgiving, with defaults filling in for absent keys, while reading whole captions demands every
 * top-level key and reports where a word is incomplete. The preset tests cover what choosing one
 * overwrites and how the presets divide into groups.
 */
#include "document/Captions.h"

#include <gtest/gtest.h>

using namespace tessary;

TEST(CaptionStyle, LenientReadFallsBackToTheDefaultStyle) {
    const CaptionStyle defaults;
    // An absent key, an unknown preset name, a preset of the wrong type and a null font all count
    // as not given.
    for (const char* text : {"{}", R"({"preset":"sparkle"})", R"({"preset":3})", R"({"font":null})"})
        EXPECT_EQ(*decodeJson<CaptionStyle>(std::string_view(text)), defaults) << text;
    // Here a value is present but malformed, which fails the whole decode: text for a number, one
    // coordinate for a point, a fraction for a word count, a colour with only red.
    for (const char* text :
         {R"({"size":"big"})", R"({"center":[0.5]})", R"({"wordsPerCaption":2.5})", R"({"textColor":{"red":1}})"})
        EXPECT_FALSE(decodeJson<CaptionStyle>(std::string_view(text))) << text;

    auto neon = decodeJson<CaptionStyle>(std::string_view(R"({"preset":"neon","center":[0.2,0.9]})"));
    ASSERT_TRUE(neon);
    EXPECT_EQ(neon->preset, CaptionPreset::neon);
    EXPECT_EQ(neon->center, (Point{0.2, 0.9}));
}

TEST(CaptionStyle, WritesAllTenKeysAndRoundTrips) {
    CaptionStyle style;
    style.choose(CaptionPreset::comic);
    style.size = 1.3;
    auto j = encodeJson(style);
    ASSERT_TRUE(j);
    std::vector<std::string> keys;
    for (auto& [k, v] : j->items()) keys.push_back(k);
    // The list is compared in order, so the written key order is fixed too; alphabetical output
    // would put center first and fail.
    EXPECT_EQ(keys, (std::vector<std::string>{"preset", "font", "size", "center", "uppercase", "textColor", "outline",
                                              "outlineColor", "highlight", "wordsPerCaption"}));
    EXPECT_EQ(*decodeJson<CaptionStyle>(*j), style);
}

TEST(CaptionStyle, ChoosingAPresetResetsTheLookButKeepsSizeAndPlace) {
    CaptionStyle style;
    style.size = 1.8;
    style.center = {0.3, 0.2};
    // A font set by hand belongs to the look, so the preset below replaces it.
    style.font = "Didot-Bold";
    style.choose(CaptionPreset::bubble);
    EXPECT_EQ(style.size, 1.8);
    EXPECT_EQ(style.center, (Point{0.3, 0.2}));
    EXPECT_EQ(style.wordsPerCaption, 5);
    EXPECT_FALSE(style.uppercase);
    EXPECT_FALSE(style.outline);
    EXPECT_EQ(style.font, "rounded");
    EXPECT_EQ(style.textColor, (RGBA{0.07, 0.07, 0.08, 1}));
    EXPECT_EQ(style.highlight, (RGBA{1, 1, 1, 1}));

    // Equality with a default style that differs only in size and center shows that pop is the
    // default look and that nothing of bubble lingers.
    style.choose(CaptionPreset::pop);
    CaptionStyle expected;
    expected.size = 1.8;
    expected.center = {0.3, 0.2};
    EXPECT_EQ(style, expected);
}

TEST(CaptionPreset, TableOfTextsAndGroups) {
    ASSERT_EQ(allCaptionPresets().size(), 15u);
    int perGroup[3] = {};
    for (CaptionPreset p : allCaptionPresets()) {
        // The group's numeric value is the index, so it must stay within 0 to 2.
        ++perGroup[int(group(p))];
        EXPECT_FALSE(title(p).empty());
        EXPECT_FALSE(detail(p).empty());
    }
    EXPECT_EQ(perGroup[0], 5);
    EXPECT_EQ(perGroup[1], 5);
    EXPECT_EQ(perGroup[2], 5);
    EXPECT_EQ(highlightTitle(CaptionPreset::comic), "Spoken word");
    EXPECT_FALSE(highlightTitle(CaptionPreset::classic));
    EXPECT_FALSE(usesOutline(CaptionPreset::box));
    EXPECT_TRUE(usesOutline(CaptionPreset::typewriter));
    EXPECT_EQ(title(CaptionPresetGroup::clean), "Clean");
}

TEST(Captions, EveryKeyIsRequired) {
    Captions captions;
    captions.words = {{Uuid::create(), "Hello,", 0.2, 0.5}, {Uuid::create(), "world.", 0.5, 0.9}};
    captions.language = "en_US";
    captions.enabled = false;
    auto j = encodeJson(captions);
    ASSERT_TRUE(j);
    EXPECT_EQ(*decodeJson<Captions>(*j), captions);
    EXPECT_EQ((*j)["words"][0]["id"], captions.words[0].id.toString());
    for (const char* key : {"words", "language", "style", "enabled"}) {
        // A fresh copy for each key means exactly one is missing at a time.
        Json bad = *j;
        bad.erase(key);
        EXPECT_FALSE(decodeJson<Captions>(bad)) << key;
    }
    Json badWord = *j;
    badWord["words"][1].erase("end");
    auto failed = decodeJson<Captions>(badWord);
    ASSERT_FALSE(failed);
    // The path counts from zero, so the second word is words[1].
    EXPECT_EQ(failed.error().path, "words[1].end");
}
