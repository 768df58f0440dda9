/*
 * Checks the camera look value, its JSON form, the built-in looks, the stored list of saved looks
 * and the choice of a camera rectangle by time. The value tests work in memory, while each store
 * test opens a settings file in its own temporary directory, so nothing passes from one test to
 * the next. Inside a store test the order of steps matters: each save or direct write replaces
 * what the step before left under the same key, and the later expectations build on that.
 */
#include "layout/CameraLook.h"
#include "layout/CameraRegion.h"
#include "layout/LookPresetStore.h"
#include "layout/NamedLook.h"

#include "platform/files/Files.h"
#include "platform/settings/Settings.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace tessary;

TEST(CameraLookValue, NeutralTestAndSameStyle) {
    struct Case {
        const char* name;
        CameraLook look;
        bool neutral;
    };
    // The values stand for brightness, contrast, saturation, warmth, smoothing, sharpness,
    // vignette, mono and intensity, in that order. The amounts are strong, but an intensity of
    // exactly 0.001 still counts as neutral, so the limit itself belongs to the neutral side.
    CameraLook strongButFaded{0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, true, 0.001};
    CameraLook monoOnly;
    monoOnly.mono = true;
    CameraLook negative;
    // A neutral test that only looked for amounts above zero would miss this look.
    negative.smoothing = -0.5;
    CameraLook zeroAmountsWeak;
    zeroAmountsWeak.intensity = 0.5;
    const Case cases[] = {
        {"default", CameraLook(), true},
        {"intensity at most 0.001", strongButFaded, true},
        {"zero amounts, any intensity", zeroAmountsWeak, true},
        {"mono alone", monoOnly, false},
        {"negative smoothing is a change of amount", negative, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.look.isNeutral(), c.neutral) << c.name;

    CameraLook a{0.3, 0.1, 0, 0, 0, 0, 0, false, 1};
    CameraLook b = a;
    b.intensity = 0.4;
    // The two looks differ only in intensity, 1 against 0.4: the style comparison leaves intensity
    // out, while equality counts it.
    EXPECT_TRUE(a.sameStyle(b));
    EXPECT_FALSE(a == b);
    // Intensity was just shown not to matter, so the mismatch that follows can only come from
    // mono.
    b.mono = true;
    EXPECT_FALSE(a.sameStyle(b));
}

TEST(CameraLookValue, JsonFillsMissingKeysAndRefusesWrongTypes) {
    EXPECT_EQ(*decodeJson<CameraLook>(std::string_view("{}")), CameraLook());
    // An unknown key is skipped and a null counts as a missing key. The missing intensity becomes
    // 1, not 0, so a sparse look still has its full effect.
    CameraLook mono = *decodeJson<CameraLook>(std::string_view(R"({"mono":true,"extra":"ignored","warmth":null})"));
    EXPECT_TRUE(mono.mono);
    EXPECT_EQ(mono.intensity, 1);
    EXPECT_EQ(mono.warmth, 0);
    // A wrong type fails the whole read; it is not replaced by the default the way a missing key
    // is.
    EXPECT_FALSE(decodeJson<CameraLook>(std::string_view(R"({"mono":"yes"})")));
    EXPECT_FALSE(decodeJson<CameraLook>(std::string_view(R"({"contrast":"high"})")));

    CameraLook l{0.1, -0.2, 0.3, -0.4, 0.5, 0.6, 0.7, true, 0.8};
    auto text = encodeJsonText(l);
    ASSERT_TRUE(text);
    // The exact text fixes the key order and the number format as well as the values.
    EXPECT_EQ(*text, R"({"brightness":0.1,"contrast":-0.2,"saturation":0.3,"warmth":-0.4,"smoothing":0.5,)"
                     R"("sharpness":0.6,"vignette":0.7,"mono":true,"intensity":0.8})");
    EXPECT_EQ(*decodeJson<CameraLook>(std::string_view(*text)), l);

    // JSON has no way to write infinity, so encoding must fail rather than store something that
    // reads back differently.
    l.warmth = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(encodeJson(l));
}

TEST(NamedLook, BuiltInsAreExact) {
    const auto& looks = NamedLook::builtIns();
    // The loop below indexes the expected rows by the size of this list, so a wrong size has to
    // stop the test here.
    ASSERT_EQ(looks.size(), 8u);
    struct Row {
        const char* name;
        CameraLook look;
    };
    const Row expected[] = {
        {"Original", {0, 0, 0, 0, 0, 0, 0, false, 1}},         {"Natural", {0.3, 0, 0.15, 0.1, 0.25, 0.15, 0, false, 1}},
        {"Bright", {0.65, -0.1, 0.2, 0, 0.2, 0, 0, false, 1}}, {"Warm", {0.2, 0, 0.15, 0.45, 0.15, 0, 0, false, 1}},
        {"Cool", {0.15, 0.1, 0, -0.35, 0, 0, 0, false, 1}},    {"Studio", {0.2, 0.3, 0.1, 0, 0, 0.35, 0.4, false, 1}},
        {"Soft", {0.3, -0.15, 0, 0, 0.6, 0, 0, false, 1}},     {"Mono", {0.1, 0.3, 0, 0, 0, 0, 0, true, 1}},
    };
    for (std::size_t i = 0; i < looks.size(); ++i) {
        EXPECT_EQ(looks[i].name, expected[i].name);
        EXPECT_EQ(looks[i].look, expected[i].look) << expected[i].name;
        EXPECT_TRUE(looks[i].builtIn);
        EXPECT_FALSE(looks[i].id.isNil());
        // Comparing with the earlier entries only is enough to meet each pair once: 8 looks give
        // 28 pairs.
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(looks[i].id, looks[j].id);
    }
    EXPECT_TRUE(looks[0].look.isNeutral());
    // Equal addresses show that a second call returns the same list, not a fresh copy.
    EXPECT_EQ(&NamedLook::builtIns(), &looks);
}

namespace {

// Makes a user preset with one changed amount. Each call creates a new id, so a preset has to be
// kept in a variable to be compared with what is loaded later.
NamedLook preset(const char* name, double warmth) {
    CameraLook look;
    look.warmth = warmth;
    return {Uuid::create(), name, look, false};
}

}  // namespace

TEST(LookPresetStore, SavesAndLoadsTheWholeList) {
    QTemporaryDir dir;
    Settings settings(dir.filePath("settings.json"));
    EXPECT_TRUE(LookPresetStore::load(settings).empty());

    const std::vector<NamedLook> presets{preset("Sunny", 0.4), preset("Blue hour", -0.3)};
    ASSERT_TRUE(LookPresetStore::save(presets, settings));
    EXPECT_EQ(LookPresetStore::load(settings), presets);

    // Saving an empty list writes an empty array and does not remove the key, so the setting is
    // still present afterwards.
    ASSERT_TRUE(LookPresetStore::save({}, settings));
    ASSERT_TRUE(settings.json("cameraLookPresets"));
    EXPECT_EQ(*settings.json("cameraLookPresets"), Json::array());
    EXPECT_TRUE(LookPresetStore::load(settings).empty());
}

TEST(LookPresetStore, UndecodableListIsKeptAsideAndFailedEncodingKeepsTheStoredList) {
    QTemporaryDir dir;
    Settings settings(dir.filePath("settings.json"));
    // One object lacks "builtIn": the list fails as a whole.
    const Json damaged = Json::parse(R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"A","look":{},"builtIn":false},
                                        {"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E50","name":"B","look":{}}])");
    settings.setJson("cameraLookPresets", damaged);
    // The first entry is complete, yet it is not rescued: one bad entry makes the load return no
    // presets at all.
    EXPECT_TRUE(LookPresetStore::load(settings).empty());
    EXPECT_EQ(*settings.json("cameraLookPresets"), damaged);  // loading leaves it alone

    const std::vector<NamedLook> fresh{preset("Fresh", 0.2)};
    // Saving over a list that cannot be read first copies it to the ".unreadable" key, and only
    // then does the new list take its place.
    ASSERT_TRUE(LookPresetStore::save(fresh, settings));
    EXPECT_EQ(LookPresetStore::load(settings), fresh);
    ASSERT_TRUE(settings.json("cameraLookPresets.unreadable"));
    EXPECT_EQ(*settings.json("cameraLookPresets.unreadable"), damaged);

    // A second damaged list does not overwrite the first backup.
    settings.setJson("cameraLookPresets", Json("[not json"));
    // The stored value is now a JSON string and not an array, so it cannot be read as a list
    // either. With the first backup key taken, this one goes to the key ending in ".2".
    ASSERT_TRUE(LookPresetStore::save(fresh, settings));
    EXPECT_EQ(*settings.json("cameraLookPresets.unreadable"), damaged);
    EXPECT_EQ(*settings.json("cameraLookPresets.unreadable.2"), Json("[not json"));

    // Encoding fails: the stored list stays.
    std::vector<NamedLook> broken{preset("Broken", std::numeric_limits<double>::quiet_NaN())};
    // The NaN warmth cannot be written as JSON, so the save reports false and the list from the
    // previous save is still there to load.
    EXPECT_FALSE(LookPresetStore::save(broken, settings));
    EXPECT_EQ(LookPresetStore::load(settings), fresh);
}

TEST(CameraRegion, RectInForceAndJson) {
    const std::vector<CameraRegion> track{{2.0, Rect(0, 0.5, 1, 0.5)}, {4.5, Rect(0, 0, 1, 0.4)}};
    // Time 0.5 lies before the first region at 2.0 and still gets its rectangle. From then on a
    // region holds from its own time, inclusive, until the next one starts, and the last one holds
    // without end.
    EXPECT_EQ(cameraRect(track, 0.5), track[0].rect);
    EXPECT_EQ(cameraRect(track, 2.0), track[0].rect);
    EXPECT_EQ(cameraRect(track, 4.5), track[1].rect);
    EXPECT_EQ(cameraRect(track, 99), track[1].rect);
    // With no regions there is no rectangle to fall back on, so the result is empty.
    EXPECT_FALSE(cameraRect({}, 1));
    // Unlike the keys of a look, the rectangle has no default: a region without it fails to read.
    EXPECT_FALSE(decodeJson<CameraRegion>(std::string_view(R"({"time":1})")));
}
