/*
 * Checks the edit document as a value and as JSON. A new document holds one segment over the whole
 * length, and optional parts appear in the JSON only once they are set. Reading is all or nothing:
 * one bad or missing required value refuses the document, while unknown keys are ignored. Writing
 * refuses numbers and speeds that could not be read back. The last test pins the playback speeds
 * on offer and their grouping.
 */
#include "document/EditDocument.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tessary;

namespace {
// Returns the names in the order the object stores them, so comparing the result checks order as
// well as presence.
std::vector<std::string> keys(const Json& j) {
    std::vector<std::string> out;
    for (auto& [key, value] : j.items()) out.push_back(key);
    return out;
}

// A document with every optional field set, for round trips.
EditDocument fullDocument() {
    // The split turns 0 to 12.5 into 0 to 5 and 5 to 12.5. It has to come first, because the lines
    // below use segments[1].
    EditDocument d(12.5);
    d.split(5);
    d.segments[1].speed = 2;
    d.volume = 0.8;
    d.look = CameraLook{};
    d.look->warmth = 0.3;
    d.divider = DividerSettings{};
    d.divider->style = DividerStyle::line;
    d.music = MusicSettings{"Theme.mp3", 0.25, 0, 1.0, std::nullopt};
    d.zooms = std::vector<ZoomRegion>{{Uuid::create(), 1, 3, 1.6, {0.4, 0.4}, std::nullopt}};
    d.cursor = CursorSettings{};
    d.cursor->style = CursorStyle::dot;
    d.captions = Captions{{{Uuid::create(), "Hi.", 0.1, 0.4}}, "en_US", CaptionStyle{}, true};
    d.fullscreens = std::vector<LayoutRegion>{{Uuid::create(), 2, 4, FullscreenTarget::camera}};
    d.desktop = DesktopStyle{};
    d.aspect = OutputAspect::square;
    d.voiceIsolation = true;
    d.scenes = std::vector<SceneRegion>{{Uuid::create(), 0, 2, SceneKind::split}};
    // A transition at a cut refers to its segment by id, so it takes the id that the split left in
    // the document.
    d.transitions = std::vector<CutTransition>{
        {Uuid::create(), CutTransition::Place::cut, d.segments[1].id, TransitionKind::flash, 1.0}};
    return d;
}
}  // namespace

TEST(EditDocument, FreshDocumentWritesOnlySegmentsAndVolume) {
    const EditDocument d(12.5);
    ASSERT_EQ(d.segments.size(), 1u);
    EXPECT_EQ(d.segments[0].start, 0);
    EXPECT_EQ(d.segments[0].end, 12.5);
    EXPECT_EQ(d.segments[0].speed, 1);
    EXPECT_FALSE(d.segments[0].removed);
    EXPECT_EQ(d.volume, 1);
    auto j = encodeJson(d);
    ASSERT_TRUE(j);
    // Unset optionals are left out altogether, not written as null.
    EXPECT_EQ(keys(*j), (std::vector<std::string>{"segments", "volume"}));
    EXPECT_EQ(keys((*j)["segments"][0]), (std::vector<std::string>{"id", "start", "end", "speed", "removed"}));
    EXPECT_EQ(*decodeJson<EditDocument>(*j), d);
}

TEST(EditDocument, EveryFieldRoundTripsInFieldOrder) {
    const EditDocument d = fullDocument();
    auto text = encodeJsonText(d);
    ASSERT_TRUE(text);
    auto back = decodeJson<EditDocument>(std::string_view(*text));
    // The streamed message is evaluated only when the assertion fails, so error() is not called on
    // a successful result.
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, d);
    EXPECT_EQ(keys(*parseJson(*text)),
              (std::vector<std::string>{"segments", "volume", "look", "divider", "music", "zooms", "cursor", "captions",
                                        "fullscreens", "desktop", "aspect", "voiceIsolation", "scenes", "transitions"}));
}

TEST(EditDocument, ReadingFailsAsAWhole) {
    // Each case copies this good document and damages one place, so a refusal can come only from
    // that damage. The lambdas run at once, while the table is being built.
    const Json good = *encodeJson(fullDocument());
    struct Case {
        const char* what;
        Json json;
    } cases[] = {
        {"no volume",
         [&] {
             Json j = good;
             j.erase("volume");
             return j;
         }()},
        {"no segments",
         [&] {
             Json j = good;
             j.erase("segments");
             return j;
         }()},
        {"null segments",
         [&] {
             // Null counts as missing for a required key, whereas a null optional such as captions
             // reads as unset.
             Json j = good;
             j["segments"] = nullptr;
             return j;
         }()},
        {"segment without removed",
         [&] {
             Json j = good;
             j["segments"][1].erase("removed");
             return j;
         }()},
        {"unknown aspect",
         [&] {
             Json j = good;
             j["aspect"] = "cinema";
             return j;
         }()},
        {"zero speed",
         [&] {
             Json j = good;
             j["segments"][0]["speed"] = 0;
             return j;
         }()},
        {"negative speed",
         [&] {
             Json j = good;
             j["segments"][0]["speed"] = -1;
             return j;
         }()},
        {"zoom without focus",
         [&] {
             Json j = good;
             j["zooms"][0].erase("focus");
             return j;
         }()},
        {"unknown transition",
         [&] {
             Json j = good;
             j["transitions"][0]["kind"] = "dissolve";
             return j;
         }()},
        {"captions without enabled",
         [&] {
             Json j = good;
             j["captions"].erase("enabled");
             return j;
         }()},
        {"divider without text",
         [&] {
             Json j = good;
             j["divider"].erase("labelText");
             return j;
         }()},
        {"bad desktop style",
         [&] {
             Json j = good;
             j["desktop"]["padding"] = "wide";
             return j;
         }()},
        {"volume as text",
         [&] {
             Json j = good;
             j["volume"] = "1";
             return j;
         }()},
    };
    // Refusals deep in the tree count like those at the top: a zoom without its focus takes the
    // whole document with it, not just that zoom.
    for (const auto& c : cases) EXPECT_FALSE(decodeJson<EditDocument>(c.json)) << c.what;
    // Numbers too large for a double read as infinity and are refused too.
    EXPECT_FALSE(decodeJson<EditDocument>(std::string_view(R"({"segments":[],"volume":1e999})")));
}

TEST(EditDocument, NullAndUnknownKeysReadAsUnset) {
    Json j = *encodeJson(EditDocument(3));
    j["captions"] = nullptr;
    j["sparkle"] = {{"a", 1}};
    auto d = decodeJson<EditDocument>(j);
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->captions);
}

TEST(EditDocument, EqualityDistinguishesEmptyListsAndIdentities) {
    const EditDocument plain(10);
    EditDocument empty = plain;
    // A set but empty list differs from an unset one: it is written as [] and compares unequal, so
    // the difference survives a save.
    empty.zooms = std::vector<ZoomRegion>{};
    EXPECT_NE(plain, empty);
    EXPECT_TRUE(encodeJson(empty)->contains("zooms"));
    EXPECT_EQ((*encodeJson(empty))["zooms"], Json::array());
    EXPECT_FALSE(encodeJson(plain)->contains("zooms"));

    EditDocument otherId = plain;
    // Equality covers ids too. Start, end, speed and removed still match here, yet the documents
    // differ; the plain copy below keeps the id and stays equal.
    otherId.segments[0].id = Uuid::create();
    EXPECT_NE(plain, otherId);
    EXPECT_EQ(plain, EditDocument(plain));
}

TEST(EditDocument, NonFiniteNumbersAndBadSpeedsAreNeverWritten) {
    EditDocument nan(5);
    nan.volume = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(encodeJson(nan).error().kind, JsonError::Kind::nonFinite);
    EditDocument stopped(5);
    stopped.segments[0].speed = 0;
    // A speed of 0 is finite, so it gets a different error kind from NaN: the number can be
    // written but means nothing as a speed.
    EXPECT_EQ(encodeJson(stopped).error().kind, JsonError::Kind::invalidValue);
    EditDocument deepNan(5);
    // The infinity sits in the end of a zoom, inside an optional list, which shows that the check
    // reaches nested values and not just the top-level volume.
    deepNan.zooms = std::vector<ZoomRegion>{{Uuid::create(), 0, std::numeric_limits<double>::infinity(), 2, {}, {}}};
    EXPECT_FALSE(encodeJson(deepNan));
}

TEST(Segment, OfferedSpeeds) {
    const auto speeds = Segment::speeds();
    ASSERT_EQ(speeds.size(), 13u);
    EXPECT_EQ(speeds.front(), 1);
    // The flat list matches the groups joined in order: six and five speeds fill indexes 0 to 10,
    // so the third group starts at index 11 with 0.5, and its second entry, 0.75, is index 12.
    EXPECT_EQ(speeds[11], 0.5);
    EXPECT_EQ(speeds[12], 0.75);
    EXPECT_EQ(std::count(speeds.begin(), speeds.end(), 1.5), 0);
    const auto groups = Segment::speedGroups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].size(), 6u);
    EXPECT_EQ(groups[1].size(), 5u);
    EXPECT_EQ(groups[1][0], 3);
    EXPECT_EQ(groups[2][1], 0.75);
}
