/*
 * Checks the number work behind the editor's timeline: text labels, the scale between seconds and
 * points, the limits of drags, waveform levels and the search for cuts. Most tests walk a table of
 * inputs with worked results and add the row's name or input to a failure, so a broken rule points
 * at its case. The functions are called directly with plain values, without a window or a
 * recording. Rows with NaN, infinity, zero scale or empty areas pin down the fallback for each,
 * since a drag or a layout pass can produce such values. The last test builds a page with no edit
 * set and looks only at the keys and defaults of its value maps.
 */
#include "ui/editor/EditorPage.h"
#include "ui/editor/EditorText.h"
#include "ui/editor/TimelineGestures.h"
#include "ui/editor/TimelineMetrics.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessary;

namespace {

// Stands for a broken measurement. NaN compares false with everything, so a plain clamp can let it
// through; the rows using it demand a defined result instead.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinite = std::numeric_limits<double>::infinity();

// Makes English (United States) the default locale for one scope, so expected texts such as "3.5s"
// hold on a machine whose decimal sign is a comma. The destructor puts the earlier locale back,
// also when a test leaves early, so later tests are not affected.
struct EnglishLocale {
    // Initialised before the constructor's body runs, so it holds the default from before the
    // switch.
    QLocale before = QLocale();
    EnglishLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~EnglishLocale() { QLocale::setDefault(before); }
};

}  // namespace

// Rounding to hundredths has to come before the split into minutes: 59.996 becomes 60.00 and then
// "1:00.00", where splitting first would give "0:60.00". Minutes run on past an hour (3600 s is
// "60:00.00"), and negative or non-finite times read as zero.
TEST(EditorText, ClockLabelsRoundBeforeSplittingMinutes) {
    struct Case {
        double seconds;
        const char* precise;
    } cases[] = {
        {0, "0:00.00"},          {5.25, "0:05.25"},     {75.5, "1:15.50"},   {3600, "60:00.00"},  {-3, "0:00.00"},
        {notANumber, "0:00.00"}, {infinite, "0:00.00"}, {59.996, "1:00.00"}, {59.994, "0:59.99"}, {119.999, "2:00.00"},
    };
    for (const Case& c : cases) EXPECT_EQ(EditorText::preciseClock(c.seconds).toStdString(), c.precise) << c.seconds;
}

TEST(EditorText, RulerLabelsShortDurationsAndSpeeds) {
    // Must stand before the first label is made and live to the end of the test.
    EnglishLocale english;
    struct Ruler {
        double t, step;
        const char* text;
    } rulers[] = {{2.5, 0.5, "0:02.5"},    {0.5, 0.25, "0:00.5"}, {1, 0.25, "0:01.0"}, {125, 5, "2:05"},
                  {59.97, 0.25, "1:00.0"}, {59.97, 1, "0:59"},    {3600, 300, "60:00"}};
    // The step picks the precision. Steps under a second show tenths, rounded, so 59.97 reads
    // "1:00.0"; a step of one second or more drops the fraction, so the same time reads "0:59".
    for (const Ruler& r : rulers) EXPECT_EQ(EditorText::rulerLabel(r.t, r.step).toStdString(), r.text) << r.t;

    struct Length {
        double seconds;
        const char* text;
    } lengths[] = {{3.46, "3.5s"}, {9.96, "10.0s"}, {12.5, "13s"}, {15, "15s"}, {10.0 / 1.5, "6.7s"}, {notANumber, "0.0s"}};
    // The choice between tenths and whole seconds is made on the unrounded value: 9.96 is still
    // under ten and gives "10.0s", while 12.5 gives "13s".
    for (const Length& l : lengths) EXPECT_EQ(EditorText::shortDuration(l.seconds).toStdString(), l.text) << l.seconds;

    struct Speed {
        double speed;
        const char* text;
    } speeds[] = {{2, "2\u00D7"},       {1, "1\u00D7"},     {1.25, "1.25\u00D7"}, {1.234, "1.23\u00D7"},
                  {0.75, "0.75\u00D7"}, {1.2, "1.2\u00D7"}, {24, "24\u00D7"},     {notANumber, "1\u00D7"}};
    // Speeds carry at most two decimals and no trailing zeros: 1.234 becomes 1.23 and 1.2 stays
    // 1.2. NaN reads as normal speed.
    for (const Speed& s : speeds) EXPECT_EQ(EditorText::speedLabel(s.speed).toStdString(), s.text) << s.speed;
}

// The expected scale is the width less 22 points of inset on either side, divided by the duration
// and multiplied by the zoom: (1044 - 44) / 10 = 100 points a second. Zoom is held between 1 and
// 20, so 50 gives 2000. The content is duration times scale plus the 44 points, which leaves 44
// when the scale is 0.
TEST(TimelineMetrics, ScaleTimesAndHeightsAtSeveralZooms) {
    struct Case {
        const char* name;
        double width, duration, zoom;
        double scale, contentWidth;
    } cases[] = {
        {"zoom 1 fills the width", 1044, 10, 1, 100, 1044},
        {"zoom 2 doubles", 1044, 10, 2, 200, 2044},
        {"zoom 20 is the most", 1044, 10, 50, 2000, 20044},
        {"zoom below 1 is 1", 1044, 10, 0.2, 100, 1044},
        {"zero duration counts as 0.1 s", 144, 0, 1, 1000, 144},
        {"narrower than its insets", 30, 10, 1, 0, 44},
        {"no width", 0, 10, 1, 0, 44},
        {"non-finite zoom", 1044, 10, notANumber, 100, 1044},
        {"non-finite width", infinite, 10, 1, 0, 44},
    };
    for (const Case& c : cases) {
        const TimelineMetrics m = TimelineMetrics::make(c.width, c.duration, c.zoom);
        EXPECT_DOUBLE_EQ(m.scale, c.scale) << c.name;
        EXPECT_DOUBLE_EQ(m.contentWidth(), c.contentWidth) << c.name;
        // Turning a position back into a time must stay within the duration for every row,
        // including those whose scale is 0, where a bare division would give infinity or NaN.
        for (double x : {-100.0, 0.0, 22.0, 500.0, 1e9, notANumber})
            EXPECT_TRUE(std::isfinite(m.time(x)) && m.time(x) >= 0 && m.time(x) <= m.duration) << c.name << " x " << x;
    }

    const TimelineMetrics m = TimelineMetrics::make(1044, 10, 1);
    // 22 points of inset plus 2.5 s at 100 points a second is 272, and the next line goes the same
    // way back.
    EXPECT_DOUBLE_EQ(m.x(2.5), 272);
    EXPECT_DOUBLE_EQ(m.time(272), 2.5);
    EXPECT_DOUBLE_EQ(m.time(10), 0);     // left of the inset
    EXPECT_DOUBLE_EQ(m.time(5000), 10);  // past the end
    // The three heights lie 34 points apart, one lane each. With the first argument true the
    // result is the lowest, although three rows and the last flag are asked for.
    EXPECT_DOUBLE_EQ(m.height(TimelineMetrics::laneCount(false, 0, false)), 140);
    EXPECT_DOUBLE_EQ(m.height(TimelineMetrics::laneCount(false, 0, true)), 174);
    EXPECT_DOUBLE_EQ(m.height(TimelineMetrics::laneCount(true, 3, true)), 106);
    EXPECT_EQ(TimelineMetrics::laneCount(false, 3, true), 4);
    EXPECT_TRUE(m.overClips(20));
    EXPECT_FALSE(m.overClips(80));
    EXPECT_FALSE(m.overClips(12));
}

// The ruler takes the smallest step that is at least 76 points wide. At 304 points a second a
// quarter second is exactly 76 wide and is taken; at 303 it is 75.75, so the step goes up to 0.5.
// When no step is wide enough, as at scale 0, the largest, 600 s, is used.
TEST(TimelineMetrics, RulerStepSnapTolerancePinch) {
    struct Step {
        double scale, step;
    } steps[] = {{100, 1}, {400, 0.25}, {304, 0.25}, {303, 0.5}, {76, 1},
                 {75, 2},  {1, 120},    {0.3, 300},  {0.2, 600}, {0, 600}};
    for (const Step& s : steps) EXPECT_DOUBLE_EQ(TimelineMetrics::rulerStep(s.scale), s.step) << s.scale;

    struct Snap {
        double scale, tolerance;
    } snaps[] = {{200, 0.05}, {50, 0.15}, {10, 0.15}, {0, 0.15}};
    // Snapping reaches 10 points, turned into seconds, but never more than 0.15 s: 10 / 200 is
    // 0.05, while 10 / 50 would be 0.2 and is capped. Scale 0 gives the cap too.
    for (const Snap& s : snaps) {
        TimelineMetrics m;
        m.scale = s.scale;
        EXPECT_DOUBLE_EQ(m.snapTolerance(), s.tolerance) << s.scale;
    }

    EXPECT_DOUBLE_EQ(TimelineMetrics::pinchedZoom(2, 1.5), 3);
    // 2 times 0.1 is 0.2, raised to the least zoom of 1; the next line's 50 is lowered to 20. A
    // NaN pinch keeps the zoom it started from.
    EXPECT_DOUBLE_EQ(TimelineMetrics::pinchedZoom(2, 0.1), 1);
    EXPECT_DOUBLE_EQ(TimelineMetrics::pinchedZoom(10, 5), 20);
    EXPECT_DOUBLE_EQ(TimelineMetrics::pinchedZoom(4, notANumber), 4);
}

TEST(TimelineGestures, BarMovesAndResizesBetweenNeighbours) {
    using Span = TimelineGestures::Span;
    const Span neighbours[] = {{0, 2}, {6, 8}};
    const Span region{3, 4};
    const auto b = TimelineGestures::bounds(neighbours, region, 10);
    // The free room runs from the end of the neighbour before, 2, to the start of the one after,
    // 6.
    EXPECT_EQ(b, (TimelineGestures::Bounds{2, 6}));
    // Touching within 1 ms counts as a neighbour; overlapping by more does not limit.
    const Span touching[] = {{0, 3.0005}, {3.5, 5}};
    // The first span ends 0.5 ms after the region starts, so it still sets the lower bound. The
    // second starts half a second before the region ends, so it sets none and the upper bound is
    // the duration, 10.
    EXPECT_EQ(TimelineGestures::bounds(touching, region, 10), (TimelineGestures::Bounds{3.0005, 10}));

    struct Move {
        const char* name;
        double dx, scale;
        Span expected;
    } moves[] = {
        {"right by a second", 100, 100, {4, 5}},           {"stops at the next start", 1000, 100, {5, 6}},
        {"stops at the previous end", -1000, 100, {2, 3}}, {"zero scale leaves it", 100, 0, {3, 4}},
        {"NaN drag leaves it", notANumber, 100, {3, 4}},
    };
    // A move keeps the length and stops at the bounds: 1000 points at 100 a second would be 10 s,
    // but a region of 1 s can start no later than 6 - 1 = 5.
    for (const Move& m : moves) EXPECT_EQ(TimelineGestures::moved(region, b, m.dx, m.scale), m.expected) << m.name;
    // The upper bound wins when the free span is shorter than the region.
    EXPECT_EQ(TimelineGestures::moved({3, 7}, {2, 6}, 0, 100), (Span{2, 6}));

    struct Resize {
        const char* name;
        bool leading;
        double t, minimum;
        Span expected;
    } resizes[] = {
        {"leading to the bound", true, 0.5, 0.6, {2, 4}},
        {"leading past the other end keeps the minimum", true, 9, 0.6, {3.4, 4}},
        {"trailing to the bound", false, 9, 0.8, {3, 6}},
        {"trailing past the start keeps the minimum", false, 0, 0.8, {3, 3.8}},
        {"NaN time leaves it", false, notANumber, 0.8, {3, 4}},
    };
    // Only the dragged end moves. It is held by the bound on one side and by the minimum length on
    // the other: a leading end dragged to 9 stops at 4 - 0.6 = 3.4.
    for (const Resize& r : resizes)
        EXPECT_EQ(TimelineGestures::resized(region, r.leading, r.t, b, r.minimum), r.expected) << r.name;
    // The minimum wins over a neighbour that leaves too little room.
    EXPECT_EQ(TimelineGestures::resized({2.5, 3}, true, 0, {2.6, 10}, 0.8), (Span{2.2, 3}));

    // The distance must exceed 3 points in either direction. Once passed, as the true flag says,
    // it stays passed, so a drag returning to its origin does not fall back to a click.
    EXPECT_FALSE(TimelineGestures::movePassedThreshold(3, false));
    EXPECT_TRUE(TimelineGestures::movePassedThreshold(-3.5, false));
    EXPECT_TRUE(TimelineGestures::movePassedThreshold(0, true));
}

TEST(TimelineGestures, MusicLaneSlidesAndEnds) {
    MusicSettings music;
    music.file = "song.m4a";
    music.start = 4;
    music.videoFrom = 2;
    music.videoTo = 8;
    // 30 s of song at 200 peaks per second.
    EXPECT_DOUBLE_EQ(TimelineGestures::musicSlideStart(4, 100, 100, 6000), 3);
    // Dragging right brings an earlier part of the song under the lane, so the start falls and
    // stops at 0. Dragging left stops at 29.5, half a second before the 30 s song ends.
    EXPECT_DOUBLE_EQ(TimelineGestures::musicSlideStart(4, 10000, 100, 6000), 0);
    EXPECT_DOUBLE_EQ(TimelineGestures::musicSlideStart(4, -10000, 100, 6000), 29.5);
    EXPECT_DOUBLE_EQ(TimelineGestures::musicSlideStart(4, -100, 100, 0), 0);  // song not analysed yet
    // Without a scale the drag cannot be turned into seconds, so the start stays.
    EXPECT_DOUBLE_EQ(TimelineGestures::musicSlideStart(4, 100, 0, 6000), 4);

    struct End {
        const char* name;
        bool leading;
        double t;
        std::optional<double> from, to;
        double start;
    } ends[] = {
        {"leading later moves the song with it", true, 3, 3, 8, 5},
        {"leading stops half a second before the end", true, 9, 7.5, 8, 9.5},
        {"leading stops where the song begins", true, -5, std::nullopt, 8, 2},
        {"trailing near the end snaps to none", false, 9.97, 2, std::nullopt, 4},
        {"trailing stops half a second after the start", false, 0, 2, 2.5, 4},
    };
    // Moving the leading end shifts the song's start by the same amount, so the music keeps its
    // place against the picture: from 2 to 3 takes the start from 4 to 5. Moving the trailing end
    // leaves the start alone. An end that reaches the edge of the recording is stored as none, as
    // with 9.97 of 10 s.
    for (const End& e : ends) {
        const MusicSettings m = e.leading ? TimelineGestures::musicLeadingEnd(music, e.t, 10)
                                          : TimelineGestures::musicTrailingEnd(music, e.t, 10);
        EXPECT_EQ(m.videoFrom, e.from) << e.name;
        EXPECT_EQ(m.videoTo, e.to) << e.name;
        EXPECT_DOUBLE_EQ(m.start, e.start) << e.name;
    }
    MusicSettings early = music;
    early.start = 0.5;
    early.videoFrom = 0.2;
    // Onto 0.03 s: the start snaps to none while the song moves by the unsnapped difference.
    const MusicSettings snapped = TimelineGestures::musicLeadingEnd(early, 0.03, 10);
    EXPECT_EQ(snapped.videoFrom, std::nullopt);
    // Gives 0.33. Using the snapped position 0 would give 0.3 and shift the music by 0.03 s.
    EXPECT_DOUBLE_EQ(snapped.start, 0.5 + (0.03 - 0.2));
}

TEST(TimelineGestures, PanSurfacesKeepTheFocusInside) {
    struct Case {
        const char* name;
        Point start;
        double dx, dy, w, h, scale;
        Point expected;
    } zooms[] = {
        {"full width left at 2x clamps to 0.75", {0.5, 0.5}, -400, 0, 400, 300, 2, {0.75, 0.5}},
        {"half width right at 2x", {0.5, 0.5}, 100, 0, 400, 300, 2, {0.375, 0.5}},
        {"scale 1 keeps the centre", {0.3, 0.7}, 50, 50, 400, 300, 1, {0.5, 0.5}},
        {"empty area does not move", {0.4, 0.4}, 50, 50, 0, 300, 2, {0.4, 0.4}},
        {"NaN drag does not move", {0.4, 0.4}, notANumber, 5, 400, 300, 2, {0.4, 0.4}},
    };
    // The focus moves against the drag by dx / (width * scale): 100 / 800 takes 0.5 to 0.375. It
    // is kept half a visible width from the edges, 0.25 to 0.75 at 2x, which leaves only the
    // centre at scale 1.
    for (const Case& c : zooms) {
        const Point p = TimelineGestures::zoomPanFocus(c.start, c.dx, c.dy, {c.w, c.h}, c.scale);
        EXPECT_DOUBLE_EQ(p.x, c.expected.x) << c.name;
        EXPECT_DOUBLE_EQ(p.y, c.expected.y) << c.name;
    }
    // Fullscreen: divisors at least one point, focus within the unit square.
    const Point moved = TimelineGestures::fullscreenPanFocus({0.5, 0.5}, 10, -10, 0.25, {2160, 1920});
    // The picture is 2160 * 0.25 = 540 points wide and 1920 * 0.25 = 480 high on screen, and the
    // drag is divided by those.
    EXPECT_NEAR(moved.x, 0.5 - 10.0 / 540, 1e-12);
    EXPECT_NEAR(moved.y, 0.5 + 10.0 / 480, 1e-12);
    const Point tiny = TimelineGestures::fullscreenPanFocus({0.5, 0.5}, 0.2, 0, 0, {0, 0});
    // A size of zero gives the divisor 1, so 0.2 points move the focus by 0.2.
    EXPECT_DOUBLE_EQ(tiny.x, 0.3);
    const Point far = TimelineGestures::fullscreenPanFocus({0.5, 0.5}, -1000, 1000, 0.25, {1080, 1920});
    EXPECT_EQ(far, (Point{1, 0}));
}

TEST(TimelineGestures, TransitionBandsAndWaveformLevels) {
    using Place = CutTransition::Place;
    struct Case {
        const char* name;
        Place place;
        std::optional<double> duration;
        double scale;
        TimelineGestures::Band band;
    } cases[] = {
        {"cut at 100 pt/s", Place::cut, std::nullopt, 100, {35, 35, 0.5}},
        {"short cut clamps to 0.3 s", Place::cut, 0.2, 100, {15, 15, 0.5}},
        {"start fades out after", Place::start, std::nullopt, 100, {0, 70, 0}},
        {"end fades in before", Place::end, 5.0, 100, {200, 0, 1}},
        {"small scale keeps 9 points a side", Place::cut, std::nullopt, 1, {9, 9, 0.5}},
        {"zero scale", Place::start, std::nullopt, 0, {0, 9, 0}},
    };
    // Without a duration the band lasts 0.7 s, and a given one is held between 0.3 and 2 s, so 5 s
    // at 100 points a second gives 200. A cut splits it evenly; start and end put it all on one
    // side. Each side in use keeps at least 9 points, and the third value equals the share lying
    // before.
    for (const Case& c : cases) EXPECT_EQ(TimelineGestures::transitionBand(c.place, c.duration, c.scale), c.band) << c.name;

    std::vector<float> peaks(400, 0.25f);  // 2 s
    // One loud peak at 0.5 s, so the levels are not all equal and the upper limit below has
    // something to hold.
    peaks[100] = 1.0f;
    std::vector<float> levels, scratch;
    TimelineGestures::waveformLevels(peaks, 0, 2, 1, 40, levels, scratch);
    ASSERT_EQ(levels.size(), 11u);  // one per 4 points, plus one
    for (float l : levels) EXPECT_TRUE(l >= 0.25f - 1e-6f && l <= 1.0f);
    TimelineGestures::waveformLevels(peaks, 0, 2, 4, 40, levels, scratch);  // doubled, capped at 1
    // A fourfold volume only doubles the level, from 0.25 to 0.5.
    EXPECT_FLOAT_EQ(levels.front(), 0.5f);
    TimelineGestures::waveformLevels(peaks, 0, 2, -1, 40, levels, scratch);  // flat
    for (float l : levels) EXPECT_FLOAT_EQ(l, 0.0f);
    for (auto [start, end, width] : {std::tuple{1.0, 1.0, 40.0}, {0.0, 2.0, 2.0}, {0.0, notANumber, 40.0}}) {
        // The vectors are reused from call to call. The call before left 11 levels, so an empty
        // range, a width of 2 points or a NaN end has to clear them, not just return.
        TimelineGestures::waveformLevels(peaks, start, end, 1, width, levels, scratch);
        EXPECT_TRUE(levels.empty());
    }
    TimelineGestures::waveformLevels({}, 0, 2, 1, 40, levels, scratch);
    EXPECT_TRUE(levels.empty());
}

TEST(TimelineGestures, CutsNearThePointer) {
    // Clips 0-1, 1-2, 2-2.5, 2.5-4: cuts at 1, 2 and 2.5 (the last clip's end is no cut).
    std::vector<Segment> clips(4);
    const double ends[] = {1, 2, 2.5, 4};
    // Each clip starts where the one before ends, so a cut is the end of every clip but the last.
    for (std::size_t i = 0; i < clips.size(); ++i) {
        clips[i].start = i == 0 ? 0 : ends[i - 1];
        clips[i].end = ends[i];
    }
    using Range = TimelineGestures::IndexRange;
    struct Case {
        const char* name;
        double t;
        double reach;
        Range expected;
    } cases[] = {
        {"one cut in reach", 1.05, 0.1, {0, 0}},   {"exactly at the reach", 1.9, 0.1, {1, 1}},
        {"two cuts in reach", 2.25, 0.3, {1, 2}},  {"all cuts", 2, 5, {0, 2}},
        {"between cuts", 1.5, 0.2, {0, -1}},       {"beyond the last clip's end", 4, 0.2, {0, -1}},
        {"before the first cut", 0, 0.5, {0, -1}}, {"zero reach on a cut", 2.5, 0, {2, 2}},
        {"negative reach", 2, -1, {0, -1}},        {"not a number", notANumber, 0.1, {0, -1}},
        {"infinite reach", 2, infinite, {0, -1}},
    };
    // The result is the first and last index of the cuts in reach, and {0, -1} means none. The row
    // at 1.9 guards the rounding: 1.9 + 0.1 comes to exactly 2, but 2 - 1.9 is slightly more than
    // 0.1 in doubles, so comparing the difference would miss the cut.
    for (const Case& c : cases) EXPECT_EQ(TimelineGestures::cutsWithin(clips, c.t, c.reach), c.expected) << c.name;
    EXPECT_EQ(TimelineGestures::cutsWithin(std::span(clips).first(1), 1, 5), Range{}) << "one clip has no cut";
}

// The values the timeline views read carry every key, defaults filled in, also without an open
// edit, so the views restate no default.
TEST(EditorPageValues, CarryEveryKeyWithoutAnEdit) {
    // No editor is set, so every value read below comes from the page's own defaults.
    EditorPage page;
    struct Case {
        const char* what;
        QVariantMap value;
        QStringList keys;
    };
    const Case cases[] = {
        {"music", page.music(), {"present", "name", "title", "volume", "start", "from", "end"}},
        {"selected zoom",
         page.selectedZoomRegion(),
         {"selected", "id", "start", "end", "scale", "symbol", "scaleText", "modeText", "modeSymbol", "follow"}},
    };
    for (const Case& c : cases)
        for (const QString& key : c.keys) EXPECT_TRUE(c.value.contains(key)) << c.what << " " << key.toStdString();
    // The keys are there, yet these flags say that there is no song and no selected zoom, so a
    // view can tell a default from a real value.
    EXPECT_FALSE(page.music().value("present").toBool());
    EXPECT_FALSE(page.selectedZoomRegion().value("selected").toBool());
    EXPECT_TRUE(page.selectedZoomRegion().value("id").toString().isEmpty());
}
