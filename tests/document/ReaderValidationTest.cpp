// The readers of stored values refuse what would make the engines misbehave (divide by zero,
// never end, allocate without bound, switch a privacy blur off), and survive mutated input.
// The mutation run starts from seeds that include the invalid values below and a deeply nested
// file, so those cases stay covered as the formats grow.
#include "document/CursorTrack.h"
#include "document/EditDocument.h"
#include "document/PrivacyTrack.h"
#include "document/SourceInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

using namespace tessary;

namespace {

// Lets a table row or seed name its decoder as plain data, since the decoders differ in result
// type.
enum class Reader { edit, privacy, sources, cursor };

// Tells only whether decoding gave a value. The decoded object is dropped, so tests that care
// about its content call decodeJson themselves.
bool decodes(Reader reader, std::string_view text) {
    switch (reader) {
    case Reader::edit: return bool(decodeJson<EditDocument>(text));
    case Reader::privacy: return bool(decodeJson<PrivacyTrack>(text));
    case Reader::sources: return bool(decodeJson<SourceInfo>(text));
    case Reader::cursor: return bool(decodeJson<CursorTrack>(text));
    }
    return false;
}

// A document that uses every part the cases below touch.
Json fullDocument() {
    // The cases reach into these parts by key and index. If a part were absent, writing to its key
    // would create a bare stub, and the reader could refuse that for lack of other keys instead of
    // for the value under test.
    EditDocument d(10);
    // Gives segments of 0 to 5 and 5 to 10. The cases lean on these numbers: moving the second
    // start to 6 leaves a gap, and moving it to 4 makes an overlap.
    d.split(5);
    d.music = MusicSettings{"Song.mp3", 0.25, 0, 1.0, 8.0};
    d.zooms = std::vector<ZoomRegion>{ZoomRegion{Uuid::create(), 1, 3, 1.6, {0.5, 0.5}, std::nullopt}};
    d.captions = Captions{};
    d.captions->words = {CaptionWord{Uuid::create(), "hello", 1, 1.4}};
    d.desktop = DesktopStyle{};
    d.desktop->cameraCrop = Rect(0.1, 0.1, 0.8, 0.8);
    d.desktop->cameraRadius = 0.25;
    d.look = CameraLook{};
    d.transitions = std::vector<CutTransition>{
        CutTransition{Uuid::create(), CutTransition::Place::start, std::nullopt, TransitionKind::whip, 0.7}};
    d.fullscreens = std::vector<LayoutRegion>{
        LayoutRegion{Uuid::create(), 1, 3, FullscreenTarget::screen, std::nullopt, std::nullopt, 1.5, std::nullopt}};
    d.cursor = CursorSettings{};
    d.divider = DividerSettings{};
    // The bubble stays at index 0 and the presenter at index 1, because the cases address them by
    // position and the limits on size depend on the kind.
    SceneRegion bubble{Uuid::create(), 1, 2, SceneKind::bubble};
    bubble.size = 0.3;
    SceneRegion presenter{Uuid::create(), 3, 4, SceneKind::presenter};
    presenter.size = 0.5;
    d.scenes = std::vector<SceneRegion>{bubble, presenter};
    return *encodeJson(d);
}

Json cursorTrack() {
    CursorTrack t;
    t.append(CursorSample{{0.5, 0.5}, 0.01, CursorKind::arrow, true}, 0.1);
    // A second sample, so that a case can spoil s[1] and show that entries after the first are
    // checked too.
    t.append(CursorSample{{0.6, 0.5}, 0.01, CursorKind::arrow, true}, 0.2);
    return *encodeJson(t);
}

Json privacyTrack() {
    PrivacyTrack t;
    // A valid step, which the cases replace with 0 and -0.5. With a zero step, a time divided by
    // it would give no usable frame index.
    t.step = 0.5;
    t.frames.push_back({0, {{Rect(0.1, 0.1, 0.2, 0.1), PrivacyTrack::Kind::text}}});
    return *encodeJson(t);
}

// One way to spoil a valid value: change edits the JSON of base(reader) in place, and name shows
// up in the trace when the reader accepts it.
struct Invalid {
    const char* name;
    Reader reader;
    std::function<void(Json&)> change;
};

const std::vector<Invalid>& invalidValues() {
    // Built on the first call and shared by the refusal test and the seeds. A speed of 1e-300 is
    // above zero, yet five seconds at it would last 5e300 seconds, so being positive is not
    // enough. The inverted ranges depend on the base: the zoom starts at 1, so an end of 0.5 lies
    // before it, and the second scene starts at 3, so an end of 2 does.
    static const std::vector<Invalid> cases{
        {"segment ends before it starts", Reader::edit, [](Json& j) { j["segments"][0]["end"] = -1.0; }},
        {"speed so small the output never ends", Reader::edit, [](Json& j) { j["segments"][0]["speed"] = 1e-300; }},
        {"speed of zero", Reader::edit, [](Json& j) { j["segments"][0]["speed"] = 0; }},
        {"no segments", Reader::edit, [](Json& j) { j["segments"] = Json::array(); }},
        {"negative volume", Reader::edit, [](Json& j) { j["volume"] = -1; }},
        {"negative music volume", Reader::edit, [](Json& j) { j["music"]["volume"] = -0.5; }},
        {"zoom scale of zero", Reader::edit, [](Json& j) { j["zooms"][0]["scale"] = 0; }},
        {"negative zoom scale", Reader::edit, [](Json& j) { j["zooms"][0]["scale"] = -2; }},
        {"negative words per caption", Reader::edit, [](Json& j) { j["captions"]["style"]["wordsPerCaption"] = -3; }},
        {"fullscreen zoom far below zero", Reader::edit, [](Json& j) { j["fullscreens"][0]["zoom"] = -9e18; }},
        {"fullscreen zoom of zero", Reader::edit, [](Json& j) { j["fullscreens"][0]["zoom"] = 0; }},
        {"two segments with one id", Reader::edit, [](Json& j) { j["segments"][1]["id"] = j["segments"][0]["id"]; }},
        {"segments that do not join up", Reader::edit,
         [](Json& j) {
             // Each segment is in order on its own, 0 to 1e30 and 20 to 30. Only the comparison of
             // one end with the next start shows the fault.
             j["segments"][0]["end"] = 1e30;
             j["segments"][1]["start"] = 20.0;
             j["segments"][1]["end"] = 30.0;
         }},
        {"a gap between segments", Reader::edit, [](Json& j) { j["segments"][1]["start"] = 6.0; }},
        {"segments that overlap", Reader::edit, [](Json& j) { j["segments"][1]["start"] = 4.0; }},
        {"first segment starting before the recording", Reader::edit, [](Json& j) { j["segments"][0]["start"] = -1e-9; }},
        {"first segment starting after the recording's start", Reader::edit, [](Json& j) { j["segments"][0]["start"] = 1.0; }},
        {"zoom ends before it starts", Reader::edit, [](Json& j) { j["zooms"][0]["end"] = 0.5; }},
        {"zoom ends far before it starts", Reader::edit, [](Json& j) { j["zooms"][0]["end"] = -9.2e18; }},
        {"fullscreen ends before it starts", Reader::edit, [](Json& j) { j["fullscreens"][0]["end"] = 0.9; }},
        {"layout ends before it starts", Reader::edit, [](Json& j) { j["scenes"][1]["end"] = 2.0; }},
        {"caption word ends before it starts", Reader::edit, [](Json& j) { j["captions"]["words"][0]["end"] = 0.2; }},
        {"pointer scale far below zero", Reader::cursor, [](Json& j) { j["s"][1] = -9.2e18; }},
        {"pointer scale just below zero", Reader::cursor, [](Json& j) { j["s"][0] = -1e-9; }},
        {"pointer scale wider than the canvas", Reader::cursor, [](Json& j) { j["s"][0] = 2.5; }},
        {"privacy step of zero", Reader::privacy, [](Json& j) { j["step"] = 0; }},
        {"negative privacy step", Reader::privacy, [](Json& j) { j["step"] = -0.5; }},
    };
    // The list is static, so the reference stays valid after the return.
    return cases;
}

Json base(Reader reader) {
    // Meant for the edit, cursor and privacy readers; any value but the first two gives the
    // privacy track.
    return reader == Reader::edit ? fullDocument() : reader == Reader::cursor ? cursorTrack() : privacyTrack();
}

TEST(ReaderValidation, PhysicallyMeaninglessValuesAreRefused) {
    // The unchanged bases must decode first. Otherwise a base that is itself refused would make
    // each case below pass for the wrong reason.
    for (const Reader r : {Reader::edit, Reader::privacy, Reader::cursor}) ASSERT_TRUE(decodes(r, base(r).dump()));
    for (const Invalid& c : invalidValues()) {
        SCOPED_TRACE(c.name);
        // A fresh base for each case, so that changes do not add up.
        Json j = base(c.reader);
        c.change(j);
        // The value goes through text, as it would from a file, so parsing is covered along with
        // the conversion.
        EXPECT_FALSE(decodes(c.reader, j.dump()));
    }
}

TEST(ReaderValidation, DesktopBlurAndPaddingAreClampedToTheirRanges) {
    struct Case {
        const char* key;
        // The number put into the JSON and the one expected after reading. Blur ends at 0 and 1,
        // padding at 0 and 0.5, so a padding of 40 reads as 0.5 while 0.07 passes unchanged.
        double stored, read;
    } cases[] = {
        {"blur", 1e6, 1},   {"blur", -4, 0},      {"blur", 0.4, 0.4},
        {"padding", -3, 0}, {"padding", 40, 0.5}, {"padding", 0.07, 0.07},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
        Json j = *encodeJson(DesktopStyle{});
        j[c.key] = c.stored;
        auto style = decodeJson<DesktopStyle>(j);
        // An amount out of range must still give a style; clamping is the opposite of the refusals
        // tested above.
        ASSERT_TRUE(style);
        EXPECT_DOUBLE_EQ(std::string(c.key) == "blur" ? style->blur : style->padding, c.read);
    }
}

// Values outside the range their controls offer read as the nearest end of it.
TEST(ReaderValidation, SizesAndZoomsAreClampedToTheirRanges) {
    // Each row puts one number into the full document and reads that field back. The rows come
    // mostly in sets: one value below the range, one above and one inside, the last showing that
    // valid numbers are not moved.
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        // Reads through optionals without checking them, so the part must be set by fullDocument
        // or by the row's own change. The crop row packs two results into one number: an origin of
        // -1, 0.5 with a size of 5 by 9 is cut to the unit square, leaving width 1 and height 0.5,
        // and 1 × 10 + 0.5 is 10.5. A crop wholly outside is dropped, so has_value reads as 0.
        std::function<double(const EditDocument&)> read;
        // Mostly the nearest end of the range, but angles wrap instead: -90 + 360 is 270, and 765
        // - 720 is 45. The lower end can depend on the kind of scene: a size of -0.3 reads as 0.14
        // for a bubble and 0.3 for a presenter. A fullscreen zoom is clamped only from above in
        // this table; zero and negative ones are refused in the list of invalid values.
        double expected;
    } cases[] = {
        {"caption size far below zero", [](Json& j) { j["captions"]["style"]["size"] = -9e18; },
         [](const EditDocument& d) { return d.captions->style.size; }, 0.5},
        {"huge caption size", [](Json& j) { j["captions"]["style"]["size"] = 1e300; },
         [](const EditDocument& d) { return d.captions->style.size; }, 2.5},
        {"caption size in range", [](Json& j) { j["captions"]["style"]["size"] = 1.3; },
         [](const EditDocument& d) { return d.captions->style.size; }, 1.3},
        {"camera size while zoomed far below zero", [](Json& j) { j["desktop"]["zoomCamera"] = -1e30; },
         [](const EditDocument& d) { return d.desktop->zoomCameraScale; }, 0.4},
        {"huge camera size while zoomed", [](Json& j) { j["desktop"]["zoomCamera"] = 1e30; },
         [](const EditDocument& d) { return d.desktop->zoomCameraScale; }, 1.6},
        {"camera size while zoomed in range", [](Json& j) { j["desktop"]["zoomCamera"] = 1.5; },
         [](const EditDocument& d) { return d.desktop->zoomCameraScale; }, 1.5},
        {"huge fullscreen zoom", [](Json& j) { j["fullscreens"][0]["zoom"] = 9e18; },
         [](const EditDocument& d) { return *(*d.fullscreens)[0].zoom; }, 4},
        {"fullscreen zoom in range", [](Json& j) { j["fullscreens"][0]["zoom"] = 0.6; },
         [](const EditDocument& d) { return *(*d.fullscreens)[0].zoom; }, 0.6},
        {"pointer size far below zero", [](Json& j) { j["cursor"]["size"] = -9.2e18; },
         [](const EditDocument& d) { return d.cursor->size; }, 0.5},
        {"huge pointer size", [](Json& j) { j["cursor"]["size"] = 1e300; },
         [](const EditDocument& d) { return d.cursor->size; }, 4},
        {"pointer size in range", [](Json& j) { j["cursor"]["size"] = 2.5; },
         [](const EditDocument& d) { return d.cursor->size; }, 2.5},
        {"negative bubble scene size", [](Json& j) { j["scenes"][0]["size"] = -0.3; },
         [](const EditDocument& d) { return *(*d.scenes)[0].size; }, 0.14},
        {"huge bubble scene size", [](Json& j) { j["scenes"][0]["size"] = 7.0; },
         [](const EditDocument& d) { return *(*d.scenes)[0].size; }, 0.45},
        {"bubble scene size in range", [](Json& j) { j["scenes"][0]["size"] = 0.2; },
         [](const EditDocument& d) { return *(*d.scenes)[0].size; }, 0.2},
        {"negative presenter scene size", [](Json& j) { j["scenes"][1]["size"] = -0.3; },
         [](const EditDocument& d) { return *(*d.scenes)[1].size; }, 0.3},
        {"presenter scene size in range", [](Json& j) { j["scenes"][1]["size"] = 0.6; },
         [](const EditDocument& d) { return *(*d.scenes)[1].size; }, 0.6},
        {"divider thickness far below zero", [](Json& j) { j["divider"]["lineThickness"] = -1e308; },
         [](const EditDocument& d) { return d.divider->lineThickness; }, 0},
        {"thin divider thickness kept", [](Json& j) { j["divider"]["lineThickness"] = 0.1; },
         [](const EditDocument& d) { return d.divider->lineThickness; }, 0.1},
        {"huge divider thickness", [](Json& j) { j["divider"]["lineThickness"] = 1e308; },
         [](const EditDocument& d) { return d.divider->lineThickness; }, 120},
        {"divider thickness in range", [](Json& j) { j["divider"]["lineThickness"] = 40.0; },
         [](const EditDocument& d) { return d.divider->lineThickness; }, 40},
        // The desktop style's amounts and sizes.
        {"shadow amount far below zero", [](Json& j) { j["desktop"]["shadowAmount"] = -9.2e18; },
         [](const EditDocument& d) { return d.desktop->shadowAmount; }, 0},
        {"huge shadow distance", [](Json& j) { j["desktop"]["shadowDistance"] = 1e300; },
         [](const EditDocument& d) { return d.desktop->shadowDistance; }, 1},
        {"negative shadow softness", [](Json& j) { j["desktop"]["shadowBlur"] = -2.0; },
         [](const EditDocument& d) { return d.desktop->shadowBlur; }, 0},
        {"shadow angle below a turn", [](Json& j) { j["desktop"]["shadowAngle"] = -90.0; },
         [](const EditDocument& d) { return d.desktop->shadowAngle; }, 270},
        {"shadow angle past two turns", [](Json& j) { j["desktop"]["shadowAngle"] = 765.0; },
         [](const EditDocument& d) { return d.desktop->shadowAngle; }, 45},
        {"shadow angle in range", [](Json& j) { j["desktop"]["shadowAngle"] = 135.0; },
         [](const EditDocument& d) { return d.desktop->shadowAngle; }, 135},
        {"huge sharpening", [](Json& j) { j["desktop"]["sharpen"] = 1e30; },
         [](const EditDocument& d) { return d.desktop->sharpen; }, 1},
        {"negative bubble corners", [](Json& j) { j["desktop"]["cameraRadius"] = -9.2e18; },
         [](const EditDocument& d) { return *d.desktop->cameraRadius; }, 0},
        {"bubble corners past round", [](Json& j) { j["desktop"]["cameraRadius"] = 3.0; },
         [](const EditDocument& d) { return *d.desktop->cameraRadius; }, 0.5},
        {"negative card corners", [](Json& j) { j["desktop"]["cornerRadius"] = -18.0; },
         [](const EditDocument& d) { return d.desktop->cornerRadius; }, 0},
        {"huge card corners", [](Json& j) { j["desktop"]["cornerRadius"] = 1e12; },
         [](const EditDocument& d) { return d.desktop->cornerRadius; }, 540},
        {"card corners in range", [](Json& j) { j["desktop"]["cornerRadius"] = 30.0; },
         [](const EditDocument& d) { return d.desktop->cornerRadius; }, 30},
        {"negative camera size", [](Json& j) { j["desktop"]["cameraSize"] = -9.2e18; },
         [](const EditDocument& d) { return d.desktop->cameraSize; }, 0.14},
        {"huge camera size", [](Json& j) { j["desktop"]["cameraSize"] = 40.0; },
         [](const EditDocument& d) { return d.desktop->cameraSize; }, 0.45},
        {"camera crop past the picture", [](Json& j) { j["desktop"]["cameraCrop"] = Json::parse("[[-1, 0.5], [5, 9]]"); },
         [](const EditDocument& d) { return d.desktop->cameraCrop->width() * 10 + d.desktop->cameraCrop->height(); }, 10.5},
        {"camera crop outside the picture", [](Json& j) { j["desktop"]["cameraCrop"] = Json::parse("[[3, 3], [1, 1]]"); },
         [](const EditDocument& d) { return double(d.desktop->cameraCrop.has_value()); }, 0},
        // The camera look, the divider's shadow and colours.
        {"brightness far below dark", [](Json& j) { j["look"]["brightness"] = -9.2e18; },
         [](const EditDocument& d) { return d.look->brightness; }, -1},
        {"huge warmth", [](Json& j) { j["look"]["warmth"] = 1e300; }, [](const EditDocument& d) { return d.look->warmth; }, 1},
        {"negative smoothing", [](Json& j) { j["look"]["smoothing"] = -5.0; },
         [](const EditDocument& d) { return d.look->smoothing; }, 0},
        {"huge intensity", [](Json& j) { j["look"]["intensity"] = 1e9; },
         [](const EditDocument& d) { return d.look->intensity; }, 1},
        {"look amount in range", [](Json& j) { j["look"]["contrast"] = -0.3; },
         [](const EditDocument& d) { return d.look->contrast; }, -0.3},
        {"huge divider shadow", [](Json& j) { j["divider"]["shadowSize"] = 1e30; },
         [](const EditDocument& d) { return d.divider->shadowSize; }, 1},
        {"negative divider shadow darkness", [](Json& j) { j["divider"]["shadowOpacity"] = -3.0; },
         [](const EditDocument& d) { return *d.divider->shadowOpacity; }, 0},
        {"colour component past full", [](Json& j) { j["divider"]["lineColor"]["red"] = 255.0; },
         [](const EditDocument& d) { return d.divider->lineColor.red; }, 1},
        {"negative colour component", [](Json& j) { j["divider"]["labelBackground"]["alpha"] = -9.2e18; },
         [](const EditDocument& d) { return d.divider->labelBackground.alpha; }, 0},
        // Lengths of time take none at the least.
        {"negative transition length", [](Json& j) { j["transitions"][0]["duration"] = -9.2e18; },
         [](const EditDocument& d) { return *(*d.transitions)[0].duration; }, 0},
        {"negative fullscreen ramp", [](Json& j) { j["fullscreens"][0]["transition"] = -4.0; },
         [](const EditDocument& d) { return *(*d.fullscreens)[0].transition; }, 0},
        {"negative layout morph", [](Json& j) { j["scenes"][0]["transition"] = -4.0; },
         [](const EditDocument& d) { return *(*d.scenes)[0].transition; }, 0},
        {"presenter slide past full", [](Json& j) { j["scenes"][1]["slide"] = 9.0; },
         [](const EditDocument& d) { return *(*d.scenes)[1].slide; }, 1},
        {"music starting before the song", [](Json& j) { j["music"]["start"] = -9.2e18; },
         [](const EditDocument& d) { return d.music->start; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from the untouched document, so the field it reads can have been changed
        // by that row alone.
        Json j = fullDocument();
        c.change(j);
        const std::string text = j.dump();
        auto d = decodeJson<EditDocument>(std::string_view(text));
        // The document has to survive the odd value. Refusing it would lose the whole edit over
        // one amount that has an obvious nearest setting.
        ASSERT_TRUE(d);
        // Compares within a few units in the last place, which leaves room for rounding in the
        // wrapped angles and the cut crop.
        EXPECT_DOUBLE_EQ(c.read(*d), c.expected);
    }
}

// A limit of no words per caption page reads (every word gets a page of its own), and does not
// take the rest of the edit with it.
TEST(ReaderValidation, NoWordsPerCaptionReads) {
    Json j = fullDocument();
    // Zero is the lowest limit that reads; -3 is among the refused values.
    j["captions"]["style"]["wordsPerCaption"] = 0;
    const std::string text = j.dump();
    auto d = decodeJson<EditDocument>(std::string_view(text));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->captions->style.wordsPerCaption, 0);
    // Both segments from the split are still there, so the reader did not fall back to an emptier
    // document.
    EXPECT_EQ(d->segments.size(), 2u);
}

TEST(ReaderValidation, MusicEndingBeforeItStartsIsKeptAsNoMusic) {
    // Stored music whose window ends before it begins is a valid document that plays no music.
    Json j = fullDocument();
    // From 8 to 2 the window runs backwards. Segments, zooms, scenes and caption words with such a
    // range are refused, but here the document must still read.
    j["music"]["videoFrom"] = 8.0;
    j["music"]["videoTo"] = 2.0;
    EXPECT_TRUE(decodes(Reader::edit, j.dump()));
}

// Seeds: valid values of each reader, every invalid value above, and a deeply nested file.
std::vector<std::pair<Reader, std::string>> seeds() {
    std::vector<std::pair<Reader, std::string>> out;
    out.emplace_back(Reader::edit, fullDocument().dump());
    out.emplace_back(Reader::privacy, privacyTrack().dump());
    // Built by hand, because base has no value for the source reader. It needs a frame so that
    // mutations also reach the layout and the rectangle.
    SourceInfo sources;
    sources.hasScreen = true;
    sources.frames.push_back({0, Layout{}, Rect(0, 0, 1, 1)});
    out.emplace_back(Reader::sources, encodeJson(sources)->dump());
    CursorTrack cursor;
    cursor.append(CursorSample{{0.5, 0.5}, 0.01, CursorKind::arrow, true}, 0.1);
    out.emplace_back(Reader::cursor, encodeJson(cursor)->dump());
    // Starting from values already at the edge lets a small mutation land near them, which random
    // edits of a valid document would rarely do.
    for (const Invalid& c : invalidValues()) {
        Json j = base(c.reader);
        c.change(j);
        out.emplace_back(c.reader, j.dump());
    }
    // Balanced brackets 5000 deep are well-formed JSON, so what is tested is the depth: a reader
    // that recurses per level could run out of stack.
    out.emplace_back(Reader::edit, std::string(5000, '[') + std::string(5000, ']'));
    return out;
}

TEST(ReaderValidation, MutatedSeedsNeverCrashAReader) {
    // A fixed seed, with plain remainders instead of a library distribution, gives the same
    // numbers on each run and platform, so a failing text can be produced again.
    std::mt19937 random(2024);
    // Pieces that matter to a JSON parser: brackets and quotes break the structure, 1e308 is close
    // to the largest double and -1e-300 lies just below zero. The last is the six-character escape
    // for a null character, not the character itself.
    const std::string tokens[] = {"[", "]", "{", "}", "\"", ",", ":", "-1", "0", "1e308", "-1e-300", "null", "\\u0000"};
    for (const auto& [reader, seed] : seeds()) {
        // With 27 invalid values, four valid ones and the nested file there are 32 seeds, so this
        // makes 9,600 texts and 38,400 decodes. Keep that in mind when raising the count.
        for (int n = 0; n < 300; ++n) {
            // The edits work on a copy and build on one another, while the seed stays whole for
            // the next round.
            std::string text = seed;
            const int edits = 1 + int(random() % 4);
            // An erase or a cut can empty the text, and a remainder by a size of zero is
            // undefined, so the loop stops there.
            for (int e = 0; e < edits && !text.empty(); ++e) {
                // The position is always below the size, which the index, the insert and the erase
                // below rely on.
                const std::size_t at = random() % text.size();
                switch (random() % 4) {
                // Any byte value can appear, including ones that make the text invalid UTF-8.
                case 0: text[at] = char(random() % 256); break;
                case 1: text.insert(at, tokens[random() % std::size(tokens)]); break;
                // Removes 1 to 16 bytes; near the end the string takes only what is left.
                case 2: text.erase(at, 1 + random() % 16); break;
                // Drops everything from the position on, like a file whose writing stopped
                // halfway. At position 0 nothing remains.
                case 3: text.resize(at); break;
                }
            }
            // Whatever a mutation makes, every reader answers (most refuse); none may crash.
            for (const Reader r : {Reader::edit, Reader::privacy, Reader::sources, Reader::cursor}) (void)decodes(r, text);
        }
    }
}

}  // namespace
