/*
 * Exercises the JSON layer in both directions: values to text through encodeJson, encodeJsonText
 * and dumpJson, and text to values through parseJson and decodeJson. Failures are expected back as
 * results carrying a JsonError, whose kind and key path the tests compare. The records in jsontest
 * bring their own toJson and fromJson, one record nested in the other, so the same pairs serve the
 * strict, lenient and round-trip tests. The tests share no state and can run in any order.
 */
#include "platform/json/Json.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tessary;

TEST(Json, RectangleAndUuidRoundTripInTheirForms) {
    // These numbers are exact in binary, so both the text and the equality can be compared
    // exactly. Whole coordinates keep a fraction when written: 2 comes out as 2.0.
    const Rect r{1.5, 2, 30, 40.25};
    auto j = encodeJson(r);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->dump(), "[[1.5,2.0],[30.0,40.25]]");
    auto back = decodeJson<Rect>(*j);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, r);

    // Lower case goes in and upper case comes out, so a written id may differ in text from the one
    // that was read while both compare equal.
    auto u = Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(u);
    EXPECT_EQ(encodeJson(*u)->get<std::string>(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(*decodeJson<Uuid>(Json("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")), *u);
}

// JSON has no notation for NaN or infinity, so the encoder has to refuse them, whether bare or
// inside a Point.
TEST(Json, NonFiniteNumbersRefuseToEncode) {
    auto nan = encodeJson(Point{std::numeric_limits<double>::quiet_NaN(), 0});
    ASSERT_FALSE(nan);
    EXPECT_EQ(nan.error().kind, JsonError::Kind::nonFinite);
    EXPECT_FALSE(encodeJson(std::numeric_limits<double>::infinity()));
}

TEST(Json, TextThatIsNotUtf8FailsToEncodeInsteadOfThrowing) {
    const std::string broken = "caf\xc3";  // a cut-off two-byte sequence
    auto text = encodeJsonText(broken);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().kind, JsonError::Kind::invalidValue);
    // The broken string sits inside a nested value here, so the failure has to come up from below
    // the top level.
    EXPECT_FALSE(dumpJson(Json{{"words", {"fine", broken}}}, 2));
    // With its second byte present the sequence is valid, and it is written as the same two bytes,
    // not as an escape.
    EXPECT_EQ(*encodeJsonText(std::string("caf\xc3\xa9")), "\"caf\xc3\xa9\"");
}

namespace jsontest {

enum class Shape { circle, roundedRect };
TESSARY_JSON_ENUM(Shape, {{Shape::circle, "circle"}, {Shape::roundedRect, "roundedRect"}})

// A framing-like record with every key required.
struct Focus {
    Point focus;
    double zoom = 1;
    friend bool operator==(const Focus&, const Focus&) = default;
};
Json toJson(const Focus& f) { return JsonObjectWriter().add("focus", f.focus).add("zoom", f.zoom).take(); }
// Nothing is returned here: a failed read surfaces as the error of the decodeJson call that led to
// this function.
void fromJson(const Json& j, Focus& f) {
    JsonObjectReader r(j);
    f.focus = r.required<Point>("focus");
    f.zoom = r.required<double>("zoom");
}

// A look-like record: strict nested values, lenient top-level keys with defaults.
struct Look {
    Focus screen;
    std::vector<Focus> stops;
    Shape shape = Shape::circle;
    double padding = 0.05;
    std::optional<Uuid> id;
    friend bool operator==(const Look&, const Look&) = default;
};
// The order of the add calls is the order of the keys in the text, which a test below compares
// literally. Moving a line here changes that text.
Json toJson(const Look& l) {
    return JsonObjectWriter()
        .add("screen", l.screen)
        .add("stops", l.stops)
        .add("shape", l.shape)
        .add("padding", l.padding)
        .add("id", l.id)
        .take();
}
void fromJson(const Json& j, Look& l) {
    JsonObjectReader r(j);
    // A default-made record supplies the fallbacks, so the member initialisers stay the one place
    // where defaults are written.
    const Look d;
    l.screen = r.required<Focus>("screen");
    // value() falls back when the key is absent or null, but a present value of the wrong type is
    // still an error: a shape of 1 fails with wrongType and does not become circle.
    l.stops = r.value("stops", d.stops);
    l.shape = r.value("shape", d.shape);
    l.padding = r.value("padding", d.padding);
    // An absent id leaves the optional empty, while one that is present but not a UUID fails the
    // whole read.
    l.id = r.optional<Uuid>("id");
}

}  // namespace jsontest

TEST(Json, StrictReadsNameTheKeyThatFails) {
    using jsontest::Look;
    struct Case {
        const char* text;
        JsonError::Kind kind;
        const char* path;
    };
    // Paths grow from the outside in: a bad focus in the second stop is reported as
    // stops[1].focus. A null under a required key counts as missing. The path is empty when the
    // text does not parse or the top-level value is not an object, since no key was reached.
    const Case cases[] = {
        {R"({"stops": []})", JsonError::Kind::missingKey, "screen"},
        {R"({"screen": {"focus": [0.5, 0.5]}})", JsonError::Kind::missingKey, "screen.zoom"},
        {R"({"screen": {"focus": [0.5, 0.5], "zoom": null}})", JsonError::Kind::missingKey, "screen.zoom"},
        {R"({"screen": {"focus": [0.5, 0.5], "zoom": "2"}})", JsonError::Kind::wrongType, "screen.zoom"},
        {R"({"screen": {"focus": [0.5], "zoom": 2}})", JsonError::Kind::wrongType, "screen.focus"},
        {R"({"screen": {"focus": [0.5, 0.5], "zoom": 2},
             "stops": [{"focus": [0, 0], "zoom": 1}, {"focus": {"x": 0}, "zoom": 1}]})",
         JsonError::Kind::wrongType, "stops[1].focus"},
        {R"({"screen": {"focus": [0.5, 0.5], "zoom": 2}, "shape": "hexagon"})", JsonError::Kind::unknownCase, "shape"},
        {R"({"screen": {"focus": [0.5, 0.5], "zoom": 2}, "shape": 1})", JsonError::Kind::wrongType, "shape"},
        {R"({"screen": {"focus": [0.5, 0.5], "zoom": 2}, "id": "not-a-uuid"})", JsonError::Kind::wrongType, "id"},
        {R"({"screen": {"focus": [0.5, 0.5], "zoom": 1e999}})", JsonError::Kind::malformed, ""},  // overflow
        {R"([1, 2])", JsonError::Kind::wrongType, ""},
        {R"({"screen": )", JsonError::Kind::malformed, ""},
    };
    for (const Case& c : cases) {
        // The string_view passes text to be parsed; other tests hand the same function a Json
        // value.
        auto r = decodeJson<Look>(std::string_view(c.text));
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error().kind, c.kind) << c.text << " -> " << r.error().message();
        EXPECT_EQ(r.error().path, c.path) << c.text;
        // An empty path is skipped because searching for an empty string succeeds in any message.
        if (*c.path != 0) {
            EXPECT_NE(r.error().message().find(c.path), std::string::npos) << r.error().message();
        }
    }
}

TEST(Json, LenientReadsFillDefaultsAndSkipAbsentOptionals) {
    using jsontest::Look;
    auto r = decodeJson<Look>(std::string_view(R"({"screen": {"focus": [0.25, 0.75], "zoom": 2}, "padding": null})"));
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->screen, (jsontest::Focus{{0.25, 0.75}, 2}));
    EXPECT_TRUE(r->stops.empty());
    EXPECT_EQ(r->shape, jsontest::Shape::circle);
    EXPECT_EQ(r->padding, 0.05);
    EXPECT_FALSE(r->id);

    // Written back: keys in the written order, the absent optional left out; round trip.
    auto text = encodeJsonText(*r);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, R"({"screen":{"focus":[0.25,0.75],"zoom":2.0},"stops":[],"shape":"circle","padding":0.05})");
    // The second round trip covers what the first left at its default: an id that is present and
    // another shape.
    Look withId = *r;
    withId.id = Uuid::create();
    withId.shape = jsontest::Shape::roundedRect;
    auto again = decodeJson<Look>(std::string_view(*encodeJsonText(withId)));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, withId);
}

TEST(Json, NonFiniteNumbersInsideRecordsRefuseToEncode) {
    jsontest::Look look;
    // The infinity is the second coordinate of a point inside a list inside the record, so the
    // refusal has to pass through each of those levels.
    look.stops.push_back({{0, std::numeric_limits<double>::infinity()}, 1});
    auto r = encodeJsonText(look);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, JsonError::Kind::nonFinite);
}

TEST(Json, IntegersMustFitTheirType) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // A whole number written as 3.0 is accepted, but 3.5 is not rounded. 4294967296 is 2 to the
    // 32nd, which would become 0 if cut to 32 bits, and -2147483649 is one below the smallest
    // 32-bit int.
    const Case cases[] = {
        {"3", true, 3},
        {"-7", true, -7},
        {"3.0", true, 3},
        {"3.5", false, 0},
        {"1e300", false, 0},
        {"4294967296", false, 0},
        {"-2147483649", false, 0},
        {"true", false, 0},
        {"\"3\"", false, 0},
        {"2147483647", true, 2147483647},
    };
    for (const Case& c : cases) {
        auto r = decodeJson<int>(std::string_view(c.text));
        EXPECT_EQ(bool(r), c.ok) << c.text;
        if (r && c.ok) {
            EXPECT_EQ(*r, c.value) << c.text;
        }
    }
    // 256 is one past the largest 8-bit value and would wrap to 0; -1 would wrap to the largest
    // unsigned value.
    EXPECT_FALSE(decodeJson<std::uint8_t>(std::string_view("256")));
    EXPECT_FALSE(decodeJson<unsigned>(std::string_view("-1")));
}

TEST(Json, NestingBeyondTheLimitIsMalformedAtAnySize) {
    struct Case {
        std::string text;
        bool parses;
    };
    // Repeats the opening and closing parts around the inner text: a depth of 3 with brackets and
    // 1 gives [[[1]]].
    const auto nested = [](int depth, const std::string& open, const std::string& inner, const std::string& close) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += open;
        s += inner;
        for (int i = 0; i < depth; ++i) s += close;
        return s;
    };
    // The limit is inclusive: jsonMaxDepth levels parse and one more does not. The far deeper
    // texts must fail with the same error kind, not exhaust the stack.
    const Case cases[] = {
        {nested(jsonMaxDepth, "[", "1", "]"), true},
        {nested(jsonMaxDepth + 1, "[", "1", "]"), false},
        {nested(10'000, "{\"a\":", "1", "}"), false},
        {nested(100'000, "[", "", "]"), false},
        // Brackets inside strings, escaped quotes included, are text, not nesting.
        {"[\"" + std::string(5000, '[') + "\\\"" + std::string(5000, '{') + "\"]", true},
    };
    for (const Case& c : cases) {
        auto parsed = parseJson(c.text);
        EXPECT_EQ(bool(parsed), c.parses) << c.text.substr(0, 40);
        if (!parsed) {
            EXPECT_EQ(parsed.error().kind, JsonError::Kind::malformed);
        } else {
            // Whatever parses is shallow enough to copy and to write back with indentation.
            EXPECT_TRUE(dumpJson(Json(*parsed), 4));
        }
    }
}
