// Every stored number, text and list of an edit document is bounded by its reader. The numbers
// are walked from the readers' own lists of numeric fields: each number of a full document is
// replaced by hostile values (huge, tiny, negative, beyond a double, not a number at all) and the
// read must either refuse the document or hold every number inside its declared range.
#include "document/EditDocument.h"
#include "document/EditStore.h"
#include "document/SidecarFile.h"
#include "document/SourceInfo.h"
#include "platform/files/Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace tessary;

namespace {

// A document in which every optional numeric field is set, so that every declared field has a
// stored number to replace.
EditDocument fullDocument() {
    EditDocument d(10);
    d.split(5);
    d.volume = 0.8;
    d.look = CameraLook{};
    d.look->brightness = 0.1;
    d.divider = DividerSettings{};
    d.divider->shadowOpacity = 0.4;
    d.divider->labelText = "Label";
    d.music = MusicSettings{"Song.mp3", 0.25, 1, 1.0, 8.0};
    d.zooms = std::vector<ZoomRegion>{ZoomRegion{Uuid::create(), 1, 3, 1.6, {0.4, 0.6}, std::nullopt}};
    d.cursor = CursorSettings{};
    d.cursor->motionBlur = 0.5;
    d.captions = Captions{};
    d.captions->language = "en_US";
    d.captions->words = {CaptionWord{Uuid::create(), "hello", 1, 1.4}, CaptionWord{Uuid::create(), "there", 1.5, 1.9}};
    d.fullscreens = std::vector<LayoutRegion>{
        LayoutRegion{Uuid::create(), 1, 3, FullscreenTarget::screen, 0.5, Point{0.3, 0.7}, 1.5, std::nullopt}};
    d.desktop = DesktopStyle{};
    d.desktop->cameraCrop = Rect(0.1, 0.1, 0.8, 0.8);
    d.desktop->cameraRadius = 0.25;
    SceneRegion presenter{Uuid::create(), 3, 4, SceneKind::presenter};
    presenter.transition = 0.6;
    presenter.size = 0.5;
    presenter.slide = 0.5;
    presenter.strength = 0.8;
    d.scenes = std::vector<SceneRegion>{presenter};
    d.transitions = std::vector<CutTransition>{
        CutTransition{Uuid::create(), CutTransition::Place::start, std::nullopt, TransitionKind::whip, 0.7}};
    return d;
}

// Where each reader's objects sit in a stored file ("[]" stands for any index) and the reader's
// own list of its numeric fields.
struct Place {
    std::string object;
    std::span<const JsonNumber> fields;
};

// The source sidecar of a desktop recording, with every optional number set.
SourceInfo fullSources() {
    SourceInfo info;
    info.hasScreen = true;
    info.hasCamera = true;
    Layout layout;
    layout.mode = CaptureMode::desktop;
    layout.desktop.cameraCrop = Rect(0.1, 0.2, 0.5, 0.5);
    layout.desktop.cameraRadius = 0.3;
    info.frames.push_back({0, layout, Rect(0, 0, 1, 1)});
    info.frames.push_back({2.5, layout, Rect(0.1, 0.1, 0.8, 0.8)});
    info.look = CameraLook{};
    return info;
}

const std::vector<Place>& sourcePlaces() {
    static const std::vector<Place> all{
        {"frames[]", jsonNumbers(SourceInfo::Frame{})},
        {"frames[].layout", jsonNumbers(Layout{})},
        {"frames[].layout.screen", jsonNumbers(Framing{})},
        {"frames[].layout.camera", jsonNumbers(Framing{})},
        {"frames[].layout.desktop", jsonNumbers(DesktopStyle{})},
        {"frames[].layout.desktop.color", jsonNumbers(RGBA{})},
        {"look", jsonNumbers(CameraLook{})},
    };
    return all;
}

const std::vector<Place>& places() {
    static const std::vector<Place> all{
        {"", jsonNumbers(EditDocument{})},
        {"segments[]", jsonNumbers(Segment{})},
        {"look", jsonNumbers(CameraLook{})},
        {"divider", jsonNumbers(DividerSettings{})},
        {"divider.lineColor", jsonNumbers(RGBA{})},
        {"divider.labelColor", jsonNumbers(RGBA{})},
        {"divider.labelBackground", jsonNumbers(RGBA{})},
        {"music", jsonNumbers(MusicSettings{})},
        {"zooms[]", jsonNumbers(ZoomRegion{})},
        {"cursor", jsonNumbers(CursorSettings{})},
        {"captions.words[]", jsonNumbers(CaptionWord{})},
        {"captions.style", jsonNumbers(CaptionStyle{})},
        {"captions.style.textColor", jsonNumbers(RGBA{})},
        {"captions.style.outlineColor", jsonNumbers(RGBA{})},
        {"captions.style.highlight", jsonNumbers(RGBA{})},
        {"fullscreens[]", jsonNumbers(LayoutRegion{})},
        {"desktop", jsonNumbers(DesktopStyle{})},
        {"desktop.color", jsonNumbers(RGBA{})},
        {"scenes[]", jsonNumbers(SceneRegion{})},
        {"transitions[]", jsonNumbers(CutTransition{})},
    };
    return all;
}

// One stored number: its pointer in the document, and the object path and key that name its
// declared field (a point's or a rectangle's components belong to the key that holds them).
struct Leaf {
    Json::json_pointer at;
    std::string object;
    std::string key;
};

void collect(const Json& j, Json::json_pointer at, std::string object, std::string key, std::vector<Leaf>& out) {
    if (j.is_number()) {
        out.push_back({at, object, key});
    } else if (j.is_object()) {
        const std::string inner = key.empty() ? object : (object.empty() ? key : object + "." + key);
        for (auto it = j.begin(); it != j.end(); ++it) collect(it.value(), at / it.key(), inner, it.key(), out);
    } else if (j.is_array()) {
        for (std::size_t i = 0; i < j.size(); ++i) {
            // An array of objects is a list of values of one reader; an array of numbers is one
            // value (a point, a size) of the key that holds it.
            if (j[i].is_object()) collect(j[i], at / i, object, key + "[]", out);
            else collect(j[i], at / i, object, key, out);
        }
    }
}

std::vector<Leaf> numbersOf(const Json& document) {
    std::vector<Leaf> out;
    collect(document, Json::json_pointer(), "", "", out);
    return out;
}

const JsonNumber* declared(const Leaf& leaf, const std::vector<Place>& in = places()) {
    for (const Place& place : in) {
        if (place.object != leaf.object) continue;
        for (const JsonNumber& field : place.fields)
            if (field.key == leaf.key) return &field;
    }
    return nullptr;
}

std::string named(const Leaf& leaf) { return leaf.object.empty() ? leaf.key : leaf.object + "." + leaf.key; }

// Hostile stored numbers, as JSON text: far beyond every range, at the edges of a double, past a
// double (which parses as infinity), and values of other kinds.
const char* const hostileValues[] = {"1e308",       "-1e308",  "1e-308",       "-1e-308", "0",          "-0.0", "2147483647",
                                     "-2147483648", "9.2e18",  "-9.2e18",      "1e400",   "-1e400",     "0.5",  "7",
                                     "-7",          "\"NaN\"", "\"Infinity\"", "null",    "[1e308, 1]", "{}",   "true"};

TEST(StoredBounds, EveryStoredNumberIsDeclaredWithItsRange) {
    const Json document = *encodeJson(fullDocument());
    const std::vector<Leaf> leaves = numbersOf(document);
    ASSERT_GT(leaves.size(), 60u);
    std::map<const JsonNumber*, int> seen;
    for (const Leaf& leaf : leaves) {
        const JsonNumber* field = declared(leaf);
        EXPECT_TRUE(field) << "a stored number without a declared range: " << named(leaf);
        if (!field) continue;
        ++seen[field];
        EXPECT_LE(field->lowest, field->highest) << named(leaf);
        EXPECT_TRUE(std::isfinite(field->lowest) && std::isfinite(field->highest)) << named(leaf);
        const double value = document[leaf.at].get<double>();
        EXPECT_TRUE(value >= field->lowest && value <= field->highest) << "the fixture is out of range at " << named(leaf);
    }
    // Every declared field is exercised by the fixture, so the table below covers all of them.
    for (const Place& place : places())
        for (const JsonNumber& field : place.fields)
            EXPECT_TRUE(seen.count(&field)) << "no stored number for " << place.object << "." << field.key;
}

// The source sidecar's numbers, walked the same way.
TEST(StoredBounds, HostileNumbersOfTheSourceSidecarAreClampedOrRefused) {
    const Json stored = *encodeJson(fullSources());
    std::map<const JsonNumber*, int> seen;
    for (const Leaf& leaf : numbersOf(stored)) {
        const JsonNumber* field = declared(leaf, sourcePlaces());
        ASSERT_TRUE(field) << "a stored number without a declared range: " << named(leaf);
        ++seen[field];
        for (const char* hostile : hostileValues) {
            SCOPED_TRACE(named(leaf) + " = " + hostile);
            Json changed = stored;
            changed[leaf.at] = "@hostile@";
            std::string text = changed.dump();
            text.replace(text.find("\"@hostile@\""), 11, hostile);
            auto read = decodeJson<SourceInfo>(std::string_view(text));
            if (!read) continue;
            const Json written = *encodeJson(*read);
            for (const Leaf& after : numbersOf(written)) {
                const JsonNumber* f = declared(after, sourcePlaces());
                ASSERT_TRUE(f) << named(after);
                const double v = written[after.at].get<double>();
                EXPECT_TRUE(v >= f->lowest && v <= f->highest) << named(after) << " reads as " << v;
            }
        }
    }
    for (const Place& place : sourcePlaces())
        for (const JsonNumber& field : place.fields)
            EXPECT_TRUE(seen.count(&field)) << "no stored number for " << place.object << "." << field.key;
}

TEST(StoredBounds, HostileNumbersAreClampedOrRefused) {
    const Json document = *encodeJson(fullDocument());
    const std::vector<Leaf> leaves = numbersOf(document);
    int refused = 0, clamped = 0;
    for (const Leaf& leaf : leaves) {
        for (const char* hostile : hostileValues) {
            SCOPED_TRACE(named(leaf) + " = " + hostile);
            Json changed = document;
            changed[leaf.at] = "@hostile@";
            std::string text = changed.dump();
            text.replace(text.find("\"@hostile@\""), 11, hostile);
            const QByteArray bytes = QByteArray::fromStdString(text);
            auto read = EditStore::decode(bytes);
            if (!read) {
                ++refused;
                EXPECT_FALSE(read.error().message().empty());
                continue;
            }
            // Accepted: every number of what was read lies in its declared range, and the
            // document writes back.
            auto written = encodeJson(*read);
            ASSERT_TRUE(written);
            for (const Leaf& after : numbersOf(*written)) {
                const JsonNumber* field = declared(after);
                ASSERT_TRUE(field) << named(after);
                const double v = (*written)[after.at].get<double>();
                EXPECT_TRUE(v >= field->lowest && v <= field->highest) << named(after) << " reads as " << v;
            }
            ++clamped;
        }
    }
    // Both outcomes occur: the table is not vacuous.
    EXPECT_GT(refused, 0);
    EXPECT_GT(clamped, 0);
}

// The ranges that matter most to what an export sounds and looks like, named: each huge value
// reads as the top of its range.
TEST(StoredBounds, HugeLevelsAndScalesReadAsTheTopOfTheirRange) {
    struct Case {
        const char* pointer;
        double read;
    } cases[] = {
        {"/volume", 2},
        {"/music/volume", 1},
        {"/music/start", maximumStoredSeconds},
        {"/zooms/0/scale", 10},
        {"/zooms/0/focus/0", 1},
        {"/fullscreens/0/transition", 10},
        {"/cursor/motionBlur", 1},
        {"/captions/style/center/1", 1},
        {"/captions/style/wordsPerCaption", 50},
        {"/transitions/0/duration", 10},
        {"/scenes/0/strength", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        Json j = *encodeJson(fullDocument());
        const Json::json_pointer at(c.pointer);
        j[at] = c.pointer == std::string("/captions/style/wordsPerCaption") ? Json(2147483647) : Json(1e308);
        auto read = EditStore::decode(QByteArray::fromStdString(j.dump()));
        ASSERT_TRUE(read) << read.error().message();
        EXPECT_DOUBLE_EQ((*encodeJson(*read))[at].get<double>(), c.read);
    }
}

// Stretches stored past the recording's end are cut at it; a word stored before its start reads
// at the start; music whose window ends before it starts keeps an empty window.
TEST(StoredBounds, TimesAreKeptInsideTheRecording) {
    struct Case {
        const char* name;
        const char* pointer;
        double stored;
        const char* readPointer;
        double read;
    } cases[] = {
        {"zoom ending far past the end", "/zooms/0/end", 5e6, "/zooms/0/end", 10},
        {"zoom ending past the end", "/zooms/0/end", 1e308, "/zooms/0/end", 10},
        {"fullscreen ending past the end", "/fullscreens/0/end", 1e9, "/fullscreens/0/end", 10},
        {"layout ending past the end", "/scenes/0/end", 99, "/scenes/0/end", 10},
        {"word far before the start", "/captions/words/0/start", -1e308, "/captions/words/0/start", 0},
        {"word ending past the end", "/captions/words/1/end", 1e308, "/captions/words/1/end", 10},
        {"music window ending before it starts", "/music/videoTo", 0.5, "/music/videoTo", 1},
        {"music window starting past the end", "/music/videoFrom", 1e308, "/music/videoFrom", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json j = *encodeJson(fullDocument());
        j[Json::json_pointer(c.pointer)] = c.stored;
        auto read = EditStore::decode(QByteArray::fromStdString(j.dump()));
        ASSERT_TRUE(read) << read.error().message();
        EXPECT_DOUBLE_EQ((*encodeJson(*read))[Json::json_pointer(c.readPointer)].get<double>(), c.read);
    }
}

// Texts and lists beyond any real edit are refused with a reason naming them, before their
// elements are read.
TEST(StoredBounds, OversizedTextsAndListsAreRefusedWithAReason) {
    const Json base = *encodeJson(fullDocument());
    const auto repeated = [](const Json& element, std::size_t count) {
        Json list = Json::array();
        for (std::size_t i = 0; i < count; ++i) list.push_back(element);
        return list;
    };
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        const char* path;
    } cases[] = {
        {"a caption word of 10 kB", [](Json& j) { j["captions"]["words"][0]["text"] = std::string(10000, 'a'); },
         "captions.words[0].text"},
        {"a caption word just past its bound", [](Json& j) { j["captions"]["words"][0]["text"] = std::string(1001, 'a'); },
         "captions.words[0].text"},
        {"a divider label of 100 kB", [](Json& j) { j["divider"]["labelText"] = std::string(100000, 'x'); },
         "divider.labelText"},
        {"a music file name of 2 kB", [](Json& j) { j["music"]["file"] = std::string(2000, 'm'); }, "music.file"},
        {"a language of 1 kB", [](Json& j) { j["captions"]["language"] = std::string(1000, 'e'); }, "captions.language"},
        {"a font id of 1 kB", [](Json& j) { j["captions"]["style"]["font"] = std::string(1000, 'f'); }, "captions.style.font"},
        {"a wallpaper id of 8 kB", [](Json& j) { j["desktop"]["wallpaper"] = std::string(8192, 'w'); }, "desktop.wallpaper"},
        {"100 001 caption words", [&](Json& j) { j["captions"]["words"] = repeated(j["captions"]["words"][0], 100001); },
         "captions.words"},
        {"10 001 segments", [&](Json& j) { j["segments"] = repeated(j["segments"][0], 10001); }, "segments"},
        {"10 001 zooms", [&](Json& j) { j["zooms"] = repeated(j["zooms"][0], 10001); }, "zooms"},
        {"10 001 fullscreens", [&](Json& j) { j["fullscreens"] = repeated(j["fullscreens"][0], 10001); }, "fullscreens"},
        {"10 001 layouts", [&](Json& j) { j["scenes"] = repeated(j["scenes"][0], 10001); }, "scenes"},
        {"10 003 transitions", [&](Json& j) { j["transitions"] = repeated(j["transitions"][0], 10003); }, "transitions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json j = base;
        c.change(j);
        auto read = EditStore::decode(QByteArray::fromStdString(j.dump()));
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().kind, JsonError::Kind::invalidValue);
        EXPECT_EQ(read.error().path, c.path);
    }
}

// A file of many tiny values, or of more bytes than any edit, is refused before a tree of it is
// built; the stored file stays where it is.
TEST(StoredBounds, HugeFilesAreRefusedBeforeTheyAreParsed) {
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("Clip.mp4"));
    ASSERT_TRUE(QDir().mkpath(files::sidecarFolder(movie)));
    const QString path = files::sidecarPath(movie, EditStore::suffix);

    Json many = *encodeJson(fullDocument());
    many["unknown"] = Json::array();
    std::string text = many.dump();
    // Two million and one zeros in a list under a key no reader reads.
    std::string zeros;
    zeros.reserve(4'000'004);
    for (int i = 0; i < 2'000'001; ++i) zeros += i ? ",0" : "0";
    text.replace(text.find("\"unknown\":[]"), 12, "\"unknown\":[" + zeros + "]");
    auto read = EditStore::decode(QByteArray::fromStdString(text));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, JsonError::Kind::malformed);

    // A valid document padded with zero bytes to 33 MB.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(encodeJson(fullDocument())->dump()));
        ASSERT_TRUE(file.resize(33 * 1024 * 1024));
    }
    auto loaded = EditStore::load(movie);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().code, DocumentError::Code::cannotDecode);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 33 * 1024 * 1024);
}

}  // namespace
