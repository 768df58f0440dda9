// Export options: the stored record's lenient reading, sizes, bit rates and size estimates.
#include "editor/ExportOptions.h"

#include "platform/settings/Settings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessary;
using O = ExportOptions;

namespace {

// Two expectations carry the rule: a missing key keeps its default while the keys that are there
// still count, but one bad value costs the whole record. That is why the cases with a bad
// resolution, flag or frame rate expect O{} although their "format":"gif" is readable on its own.
TEST(ExportOptions, StoredRecordIsReadLenientlyAboutKeysAndStrictlyAboutValues) {
    O gif;
    gif.format = O::Format::gif;
    // Zero and negative frame rates are the exception to the strict reading: each is replaced by
    // its own default, 30 for fps and 20 for gifFPS, so {"fps":0,"gifFPS":-5} loads as 30 and 20.
    O slow;
    slow.fps = 30;
    slow.gifFPS = 20;
    struct Case {
        const char* name;
        const char* stored;  // nullptr: nothing stored
        O expected;
    };
    const std::vector<Case> cases{
        {"nothing stored", nullptr, O{}},
        {"only the format", R"({"format":"gif"})", gif},
        {"a size class that does not exist", R"({"format":"gif","resolution":"p4320"})", O{}},
        {"a flag of the wrong type", R"({"format":"gif","gifLoops":"yes"})", O{}},
        {"not an object", R"([1,2])", O{}},
        {"frame rates of zero or less take their defaults", R"({"fps":0,"gifFPS":-5})", slow},
        {"a fractional frame rate is unreadable", R"({"format":"gif","fps":29.97})", O{}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        // Each case gets a settings file of its own, named after the case, so a record stored by
        // one cannot be read by the next. Case names must therefore stay unique and usable as file
        // names.
        Settings settings(dir.filePath(QString::fromLatin1(c.name) + ".json"));
        if (c.stored) {
            ASSERT_TRUE(settings.setJson(O::settingsKey, *parseJson(c.stored)));
        }
        EXPECT_EQ(O::load(settings), c.expected) << c.name;
    }
    // The cases above compare with O{}, which would follow a changed default without failing.
    // Spelling the defaults out here makes such a change show.
    const O defaults;
    EXPECT_EQ(std::make_tuple(defaults.format, defaults.resolution, defaults.fps, defaults.quality, defaults.proRes,
                              defaults.gifResolution, defaults.gifFPS, defaults.gifHighQuality, defaults.gifLoops,
                              defaults.destination),
              std::make_tuple(O::Format::mp4, O::Resolution::p1080, 30, O::Quality::social, O::ProRes::hq,
                              O::Resolution::p720, 20, true, true, O::Destination::file));
}

TEST(ExportOptions, SaveWritesEveryKeyAndLoadsBack) {
    QTemporaryDir dir;
    Settings settings(dir.filePath("s.json"));
    // Every field is set to something other than its default, for example 60 instead of 30 for
    // fps. A key that save() or load() forgot would come back as the default and fail the
    // comparison, so a new field needs a non-default value here too.
    O o;
    o.format = O::Format::proRes;
    o.resolution = O::Resolution::p2160;
    o.fps = 60;
    o.quality = O::Quality::web;
    o.proRes = O::ProRes::lt;
    o.gifResolution = O::Resolution::p480;
    o.gifFPS = 10;
    o.gifHighQuality = false;
    o.gifLoops = false;
    o.destination = O::Destination::clipboard;
    o.save(settings);
    EXPECT_EQ(O::load(settings), o);
    // The round trip alone would pass if both directions used the same wrong key, so the stored
    // JSON is looked at directly. The key comparison depends on order as well.
    const Json stored = *settings.json(O::settingsKey);
    std::vector<std::string> keys;
    for (auto it = stored.begin(); it != stored.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"format", "resolution", "fps", "quality", "proRes", "gifResolution", "gifFPS",
                                              "gifHighQuality", "gifLoops", "destination"}));
    // Choices are stored by name and frame rates as plain numbers.
    EXPECT_EQ(stored["proRes"], "lt");
    EXPECT_EQ(stored["gifFPS"], 10);
}

// The resolution class sets the shorter side and the longer one follows in proportion: 1080x1920
// at p720 becomes 720x1280. Sides end up even: 1366x768 scales by 720/768 to 1280.625 wide, which
// becomes 1280.
TEST(ExportOptions, OutputSizes) {
    struct Case {
        const char* name;
        O::Format format;
        O::Resolution resolution;
        Size edit;
        // Lets a video grow past the size of the edit: at p1440 a 1080x1920 edit stays as it is
        // without this and becomes 1440x2560 with it.
        bool sharper;
        Size expected;
    };
    const std::vector<Case> cases{
        {"vertical at 720", O::Format::mp4, O::Resolution::p720, {1080, 1920}, false, {720, 1280}},
        {"never enlarged", O::Format::mp4, O::Resolution::p1440, {1080, 1920}, false, {1080, 1920}},
        {"enlarged when sharper", O::Format::mp4, O::Resolution::p1440, {1080, 1920}, true, {1440, 2560}},
        {"desktop at 2160", O::Format::proRes, O::Resolution::p2160, {1920, 1080}, true, {3840, 2160}},
        {"GIFs are never enlarged", O::Format::gif, O::Resolution::p1080, {1920, 1080}, true, {1920, 1080}},
        {"odd sides become even", O::Format::mp4, O::Resolution::p720, {1366, 768}, false, {1280, 720}},
        {"zero width unchanged", O::Format::mp4, O::Resolution::p720, {0, 768}, false, {0, 768}},
    };
    for (const Case& c : cases) {
        O o;
        o.format = c.format;
        (c.format == O::Format::gif ? o.gifResolution : o.resolution) = c.resolution;
        EXPECT_EQ(o.size(c.edit, c.sharper), c.expected) << c.name;
    }
    // GIFs offer p480 but stop at p1080 even when the second argument is true; for mp4, false
    // leaves nothing above p1080.
    EXPECT_EQ(O::choices(O::Format::gif, true), (std::vector{O::Resolution::p480, O::Resolution::p720, O::Resolution::p1080}));
    EXPECT_EQ(O::choices(O::Format::mp4, false), (std::vector{O::Resolution::p720, O::Resolution::p1080}));
    EXPECT_EQ(O::choices(O::Format::proRes, true).size(), 4u);
}

// The bit rate does not grow in step with the frame rate: for social quality, doubling 30 to 60
// frames raises it by half, from 12 to 18 million bits a second.
TEST(ExportOptions, BitRatesAndEstimates) {
    const Size vertical{1080, 1920};
    struct Case {
        O::Quality quality;
        int fps;
        std::int64_t expected;
    };
    for (const Case& c : {Case{O::Quality::social, 30, 12'000'000}, Case{O::Quality::social, 60, 18'000'000},
                          Case{O::Quality::web, 24, 5'000'000}, Case{O::Quality::studio, 30, 24'000'000}}) {
        O o;
        o.quality = c.quality;
        o.fps = c.fps;
        EXPECT_EQ(o.bitrate(vertical), c.expected) << int(c.quality) << " at " << c.fps;
    }
    O mp4;
    // Ten seconds at the default 12 million bits a second make 15,000,000 bytes; the other 200,000
    // are a further 160,000 bits a second on top of the video rate.
    EXPECT_DOUBLE_EQ(*mp4.estimatedBytes(vertical, 10), 15'200'000);
    O proRes;
    proRes.format = O::Format::proRes;
    EXPECT_DOUBLE_EQ(*proRes.estimatedBytes(vertical, 10), 277'875'000);
    // A GIF has no estimate at all, so callers must handle an empty result before reading a
    // number.
    O gif;
    gif.format = O::Format::gif;
    EXPECT_FALSE(gif.estimatedBytes(vertical, 10).has_value());
}

}  // namespace
