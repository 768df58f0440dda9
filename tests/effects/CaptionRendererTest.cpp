// Pixels of drawn captions on small generated frames: where the block lands, that every preset
// looks different, that the outline widens the ink by its share of the font size, the resting-
// page cache and the previews.
#include "effects/CaptionRenderer.h"

#include "platform/image/FramePool.h"
#include "platform/image/ImageOps.h"
#include "platform/media/ReadStop.h"
#include "support/TimeScale.h"

#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <latch>
#include <map>
#include <set>
#include <thread>

namespace tessary {
namespace {

constexpr int W = 270, H = 480;  // a quarter of the portrait canvas, so fonts are 18 px

std::vector<CaptionWord> sentence(std::initializer_list<const char*> texts, double step = 0.3) {
    std::vector<CaptionWord> words;
    double t = 1;
    for (const char* text : texts) {
        words.push_back({Uuid::create(), text, t, t + step - 0.02});
        t += step;
    }
    return words;
}

Captions captionsOf(CaptionPreset preset, std::vector<CaptionWord> words) {
    Captions c;
    c.words = std::move(words);
    c.style.choose(preset);
    return c;
}

// The caption drawn over an opaque mid-grey frame.
Frame drawnOverGrey(CaptionRenderer& renderer, const Captions& captions, double t, int w = W, int h = H) {
    Frame frame = Frame::allocate(w, h);
    image::fill(frame, Color{0.5, 0.5, 0.5, 1});
    if (auto picture = renderer.image(captions, t, frame.bounds()))
        image::composite(picture->frame, frame, picture->rect.origin);
    return frame;
}

// Rows and columns holding pixels that differ from the grey background.
struct Ink {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    long count = 0;
    bool empty() const { return count == 0; }
};

Ink inkOf(const Frame& frame, int threshold = 24) {
    Ink ink;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const std::uint8_t* p = frame.pixel(x, y);
            const int d = std::abs(p[0] - 128) + std::abs(p[1] - 128) + std::abs(p[2] - 128);
            if (d < threshold) continue;
            ++ink.count;
            ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
            ink.minY = std::min(ink.minY, y), ink.maxY = std::max(ink.maxY, y);
        }
    return ink;
}

// The opaque ink of a transparent picture: pixels at least this opaque.
Ink opaqueInk(const Frame& picture, int alpha = 128) {
    Ink ink;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y)[3] < alpha) continue;
            ++ink.count;
            ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
            ink.minY = std::min(ink.minY, y), ink.maxY = std::max(ink.maxY, y);
        }
    return ink;
}

QByteArray pixelsOf(const Frame& frame) {
    QByteArray bytes;
    for (int y = 0; y < frame.height(); ++y) bytes.append(reinterpret_cast<const char*>(frame.row(y)), frame.width() * 4);
    return bytes;
}

// The data a path shares with its copies: a QPainterPath is one pointer to it.
const void* pathData(const QPainterPath& path) {
    static_assert(sizeof(QPainterPath) == sizeof(void*));
    const void* data = nullptr;
    std::memcpy(&data, &path, sizeof data);
    return data;
}

TEST(CaptionRenderer, DrawsTheBlockAroundItsCentreAtTheStyleHeight) {
    struct Case {
        const char* name;
        Point center;
    };
    const Case cases[] = {{"default", {0.5, 0.66}}, {"high", {0.5, 0.2}}, {"left", {0.3, 0.5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptionRenderer renderer;
        Captions captions = captionsOf(CaptionPreset::pop, sentence({"one", "two", "three"}));
        captions.style.center = c.center;
        const Ink ink = inkOf(drawnOverGrey(renderer, captions, 2.0));
        ASSERT_FALSE(ink.empty());
        const double f = 18;  // 72 × 270 / 1080
        EXPECT_NEAR((ink.minY + ink.maxY) / 2.0, c.center.y * H, 0.3 * f);
        EXPECT_NEAR((ink.minX + ink.maxX) / 2.0, c.center.x * W, 0.3 * f);
        // One line of capitals with their outline and shadow: about a line high.
        EXPECT_GT(ink.maxY - ink.minY, 0.7 * f);
        EXPECT_LT(ink.maxY - ink.minY, 1.8 * f);
    }
}

TEST(CaptionRenderer, NothingOutsideEveryPage) {
    CaptionRenderer renderer;
    const Captions captions = captionsOf(CaptionPreset::pop, sentence({"one", "two"}));
    for (double t : {0.0, 0.99, 1.58 + 0.5, 10.0}) {
        SCOPED_TRACE(t);
        EXPECT_FALSE(renderer.image(captions, t, Rect{0, 0, W, H}).has_value());
    }
    EXPECT_TRUE(renderer.image(captions, 1.0, Rect{0, 0, W, H}).has_value());
}

TEST(CaptionRenderer, PlacesThePictureInsideAnOffsetExtent) {
    CaptionRenderer renderer;
    const Captions captions = captionsOf(CaptionPreset::classic, sentence({"hello"}));
    const auto atOrigin = renderer.image(captions, 1.5, Rect{0, 0, W, H});
    const auto moved = renderer.image(captions, 1.5, Rect{100, 40, W, H});
    ASSERT_TRUE(atOrigin && moved);
    EXPECT_EQ(moved->rect, atOrigin->rect.offsetBy(100, 40));
}

TEST(CaptionRenderer, EveryPresetDrawsSomethingOfItsOwn) {
    // Mid-page: the first word spoken, the second being spoken, the third still to come.
    const std::vector<CaptionWord> words = sentence({"we", "made", "this"}, 0.4);
    const double t = 1.5;
    std::map<QByteArray, std::string> seen;
    QImage sheet(W * 5, H * 3, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::transparent);
    int n = 0;
    for (CaptionPreset preset : allCaptionPresets()) {
        SCOPED_TRACE(std::string(rawValue(preset)));
        CaptionRenderer renderer;
        const Frame frame = drawnOverGrey(renderer, captionsOf(preset, words), t);
        EXPECT_GT(inkOf(frame).count, 200);
        const auto [it, fresh] = seen.emplace(pixelsOf(frame), std::string(rawValue(preset)));
        EXPECT_TRUE(fresh) << "draws the same as " << it->second;
        QImage tile = frame.image();
        for (int y = 0; y < H; ++y)
            std::memcpy(sheet.scanLine((n / 5) * H + y) + (n % 5) * W * 4, tile.constScanLine(y), W * 4);
        ++n;
    }
    // A sheet of all fifteen beside the test log, to look at.
    sheet.save(QStringLiteral("caption-presets.png"));
}

TEST(CaptionRenderer, OutlineWidensTheInkByItsShareOfTheFontSize) {
    // The visible outline is k f wide on each side: 0.1 f for classic, 0.14 f for pop, 0.18 f
    // for comic (which also leans; only its height is compared).
    struct Case {
        CaptionPreset preset;
        double k;
    };
    const Case cases[] = {{CaptionPreset::classic, 0.1}, {CaptionPreset::pop, 0.14}, {CaptionPreset::comic, 0.18}};
    const int w = 1080, h = 1920;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.preset)));
        Captions plain = captionsOf(c.preset, sentence({"HIH"}));
        plain.style.outline = false;
        Captions outlined = plain;
        outlined.style.outline = true;
        CaptionRenderer renderer;
        // At rest, so that nothing but the outline differs.
        const auto a = renderer.image(plain, 1.6, Rect{0, 0, double(w), double(h)});
        const auto b = renderer.image(outlined, 1.6, Rect{0, 0, double(w), double(h)});
        ASSERT_TRUE(a && b);
        const Ink inkPlain = opaqueInk(a->frame), inkOutlined = opaqueInk(b->frame);
        const double f = c.preset == CaptionPreset::classic ? 56 : 72;
        const double grownHeight = (inkOutlined.maxY - inkOutlined.minY) - (inkPlain.maxY - inkPlain.minY);
        EXPECT_NEAR(grownHeight, 2 * c.k * f, 0.25 * c.k * f + 2);
        if (c.preset != CaptionPreset::comic) {
            const double grownWidth = (inkOutlined.maxX - inkOutlined.minX) - (inkPlain.maxX - inkPlain.minX);
            EXPECT_NEAR(grownWidth, 2 * c.k * f, 0.25 * c.k * f + 2);
        }
    }
}

TEST(CaptionRenderer, PageFadesAndGrowsIn) {
    CaptionRenderer renderer;
    const Captions captions = captionsOf(CaptionPreset::pop, sentence({"one", "two", "three"}));
    const auto atStart = renderer.image(captions, 1.0, Rect{0, 0, W, H});
    ASSERT_TRUE(atStart);
    EXPECT_TRUE(opaqueInk(atStart->frame, 1).empty()) << "transparent when the page appears";
    const auto early = renderer.image(captions, 1.02, Rect{0, 0, W, H});
    const auto halfway = renderer.image(captions, 1.06, Rect{0, 0, W, H});
    const auto full = renderer.image(captions, 1.12, Rect{0, 0, W, H});
    ASSERT_TRUE(early && halfway && full);
    const Ink a = opaqueInk(early->frame, 1), b = opaqueInk(halfway->frame, 1), c = opaqueInk(full->frame, 1);
    EXPECT_LT(a.maxX - a.minX, c.maxX - c.minX) << "grows from 0.88 of its size";
    EXPECT_GT(b.maxX - b.minX, c.maxX - c.minX) << "overshoots on the way";
}

TEST(CaptionRenderer, RestingPageIsDrawnOnceUntilSomethingChanges) {
    CaptionRenderer renderer;
    const Captions captions = captionsOf(CaptionPreset::pop, sentence({"one", "two", "three"}));
    const Rect extent{0, 0, W, H};
    // The third word starts at 1.6 and rests from 1.92 on.
    const auto first = renderer.image(captions, 2.0, extent);
    ASSERT_TRUE(first);
    const long draws = renderer.drawCount();
    const auto again = renderer.image(captions, 2.2, extent);
    ASSERT_TRUE(again);
    EXPECT_EQ(renderer.drawCount(), draws) << "no second draw";
    EXPECT_TRUE(again->frame.sharesMemoryWith(first->frame));
    EXPECT_EQ(again->rect, first->rect);

    struct Change {
        const char* name;
        std::function<void(Captions&, Rect&)> apply;
    };
    const Change changes[] = {
        {"style colour", [](Captions& c, Rect&) { c.style.highlight.green = 0.5; }},
        {"style size", [](Captions& c, Rect&) { c.style.size = 1.2; }},
        {"word text", [](Captions& c, Rect&) { c.words[2].text = "four"; }},
        {"extent",
         [](Captions&, Rect& e) {
             e = Rect{0, 0, W + 2, H};
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        Captions changed = captions;
        Rect changedExtent = extent;
        change.apply(changed, changedExtent);
        ASSERT_TRUE(renderer.image(captions, 2.1, extent));  // the original back in the cache
        const long before = renderer.drawCount();
        const auto redrawn = renderer.image(changed, 2.1, changedExtent);
        ASSERT_TRUE(redrawn);
        EXPECT_EQ(renderer.drawCount(), before + 1);
        EXPECT_FALSE(redrawn->frame.sharesMemoryWith(first->frame));
    }
    // Still animating: drawn every time.
    const long before = renderer.drawCount();
    ASSERT_TRUE(renderer.image(captions, 1.7, extent));
    ASSERT_TRUE(renderer.image(captions, 1.7, extent));
    EXPECT_EQ(renderer.drawCount(), before + 2);
}

TEST(CaptionRenderer, AnimatedFramesMatchThePageDrawnWhole) {
    // While one word animates, the words below and above it are kept as finished layers; the
    // frame must be what drawing every word in order gives (within 8-bit rounding).
    const std::vector<CaptionWord> words = sentence({"we", "made", "this", "for", "you"}, 0.4);
    for (CaptionPreset preset : allCaptionPresets()) {
        SCOPED_TRACE(std::string(rawValue(preset)));
        Captions captions = captionsOf(preset, words);
        captions.style.wordsPerCaption = 5;
        captions.style.outlineColor.alpha = 0.7;  // overlapping bands must not darken
        CaptionRenderer renderer;
        const Rect extent{0, 0, W, H};
        for (double t : {2.24, 2.26, 2.3}) {  // "for" started at 2.2
            SCOPED_TRACE(t);
            const auto layered = renderer.image(captions, t, extent);
            ASSERT_TRUE(layered);
            CaptionGlyphOutlines outlines;
            auto pool = FramePool::create("whole", 1);
            const PreparedCaptionPage page = PreparedCaptionPage::make(std::span(captions.words), 0, captions.style,
                                                                       extent.size, outlines);
            const auto whole = CaptionPainter::draw(page, captions.words, 1.0, t, captions.style, *pool, outlines);
            ASSERT_TRUE(whole);
            ASSERT_EQ(whole->rect, layered->rect);
            int worst = 0;
            for (int y = 0; y < whole->frame.height(); ++y)
                for (int x = 0; x < whole->frame.width() * 4; ++x)
                    worst = std::max(worst, std::abs(int(whole->frame.row(y)[x]) - int(layered->frame.row(y)[x])));
            EXPECT_LE(worst, 2);
        }
    }
}

TEST(CaptionRenderer, OddStylesFromADocumentDrawNothingOrStayInsideTheFrame) {
    struct Case {
        const char* name;
        double size;
        Point center;
        bool draws;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"no size", 0, {0.5, 0.66}, false},
        {"negative size", -1, {0.5, 0.66}, false},
        {"size not a number", nan, {0.5, 0.66}, false},
        {"enormous size", 1e6, {0.5, 0.66}, true},
        {"centre off the frame", 1, {5, 5}, false},
        {"centre not a number", 1, {nan, 0.5}, false},
    };
    const Rect extent{0, 0, W, H};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptionRenderer renderer;
        Captions captions = captionsOf(CaptionPreset::pop, sentence({"one", "two"}));
        captions.style.size = c.size;
        captions.style.center = c.center;
        for (double t : {1.05, 1.5}) {
            const auto picture = renderer.image(captions, t, extent);
            EXPECT_EQ(picture.has_value(), c.draws);
            if (picture) {
                EXPECT_EQ(picture->rect.intersection(extent), picture->rect);
                EXPECT_EQ(picture->frame.width(), int(picture->rect.width()));
            }
        }
        EXPECT_EQ(renderer.bounds(captions, 1.5, extent.size).has_value(),
                  c.size > 0 && std::isfinite(c.center.x) && !std::isnan(c.size));
    }
}

// A picture drawn on a worker thread inside a stop scope, as the library's and the export's
// workers draw. The drawing is waited for up to `limitMs` (scaled); then its stop is asked
// (at once when `stopFirst`) and the drawing waited for to end.
struct WorkerDrawing {
    bool inTime = false;
    std::optional<CaptionPicture> picture;
};
WorkerDrawing drawOnWorker(CaptionRenderer& renderer, const Captions& captions, double t, const Rect& extent, int limitMs,
                           bool stopFirst = false) {
    ReadStop stop;
    if (stopFirst) stop.request();
    std::promise<std::optional<CaptionPicture>> drawn;
    std::future<std::optional<CaptionPicture>> result = drawn.get_future();
    std::thread worker([&] {
        ReadStop::Scope scope(stop);
        drawn.set_value(renderer.image(captions, t, extent));
    });
    WorkerDrawing out;
    out.inTime = result.wait_for(std::chrono::milliseconds(test::scaled(limitMs))) == std::future_status::ready;
    stop.request();
    worker.join();
    out.picture = result.get();
    return out;
}

bool samePixels(const CaptionPicture& a, const CaptionPicture& b) {
    if (a.rect != b.rect || a.frame.width() != b.frame.width() || a.frame.height() != b.frame.height()) return false;
    for (int y = 0; y < a.frame.height(); ++y)
        if (std::memcmp(a.frame.pixel(0, y), b.frame.pixel(0, y), std::size_t(a.frame.width()) * 4) != 0) return false;
    return true;
}

// However long a stored word or page, a frame's captions are drawn in bounded work: a word
// beyond its first characters and a page beyond its first words are not drawn, so the picture
// is the one of the bounded text. Animating and resting pages, letters typed one by one, and
// outlines made per glyph alike.
TEST(CaptionRenderer, AHugeWordOrPageIsDrawnInBoundedWork) {
    const std::string huge(10'000'000, 'w');
    const std::string kept(std::size_t(CaptionLayout::maxWordLength), 'w');
    std::string emoji;
    for (int i = 0; i < 250'000; ++i) emoji += "\xF0\x9F\x98\x80";
    std::vector<CaptionWord> many, manyKept;
    for (int i = 0; i < 200'000; ++i) many.push_back({Uuid::create(), "word", 1 + 0.3 * i, 1 + 0.3 * i + 0.28});
    manyKept.assign(many.begin(), many.begin() + CaptionLayout::maxPageWords);
    struct Case {
        const char* name;
        CaptionPreset preset;
        std::vector<CaptionWord> words;
        std::vector<CaptionWord> bounded;  // what is drawn of it
        int perPage;
        double t;
    };
    const auto with = [](std::vector<CaptionWord> words, std::size_t at, const std::string& text) {
        words[at].text = text;
        return words;
    };
    const auto three = sentence({"one", "two", "three"});
    const Case cases[] = {
        {"ten megabytes, page fading in", CaptionPreset::pop, with(three, 0, huge), with(three, 0, kept), 3, 1.05},
        {"ten megabytes, second word bouncing", CaptionPreset::pop, with(three, 0, huge), with(three, 0, kept), 3, 1.35},
        {"ten megabytes, page at rest", CaptionPreset::pop, with(three, 1, huge), with(three, 1, kept), 3, 2.2},
        {"ten megabytes typed letter by letter", CaptionPreset::typewriter, with(three, 1, huge), with(three, 1, kept), 3, 1.4},
        {"a megabyte of emoji in hollow letters", CaptionPreset::outline, with(three, 2, emoji), {}, 3, 2.2},
        {"a page of 200000 words", CaptionPreset::bubble, many, manyKept, 1 << 30, 1.2},
    };
    const Rect extent{0, 0, W, H};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Captions captions = captionsOf(c.preset, c.words);
        captions.style.wordsPerCaption = c.perPage;
        CaptionRenderer renderer;
        const WorkerDrawing drawn = drawOnWorker(renderer, captions, c.t, extent, 20000);
        ASSERT_TRUE(drawn.inTime) << "the drawing did not end";
        ASSERT_TRUE(drawn.picture);
        EXPECT_EQ(drawn.picture->rect.intersection(extent), drawn.picture->rect);
        EXPECT_FALSE(opaqueInk(drawn.picture->frame).empty());
        if (c.bounded.empty()) continue;
        Captions bounded = captionsOf(c.preset, c.bounded);
        bounded.style.wordsPerCaption = c.perPage;
        CaptionRenderer fresh;
        const auto expected = fresh.image(bounded, c.t, extent);
        ASSERT_TRUE(expected);
        EXPECT_TRUE(samePixels(*drawn.picture, *expected)) << "not the picture of the bounded text";
    }
}

// A drawing whose thread's stop is asked ends with nothing and keeps nothing half made: the next
// drawing of the same page, without a stop, is the picture a fresh renderer draws. A page fading
// in, a word animating over the kept layers and a page at rest, in presets drawn differently.
TEST(CaptionRenderer, DrawingStopsWhenItsThreadsStopIsAskedAndKeepsNothing) {
    const Rect extent{0, 0, W, H};
    for (const CaptionPreset preset : {CaptionPreset::pop, CaptionPreset::outline, CaptionPreset::bubble}) {
        for (const double t : {1.05, 1.35, 2.2}) {
            SCOPED_TRACE(testing::Message() << rawValue(preset) << " at " << t);
            const Captions captions = captionsOf(preset, sentence({"one", "two", "three"}));
            CaptionRenderer renderer;
            const WorkerDrawing stopped = drawOnWorker(renderer, captions, t, extent, 20000, true);
            ASSERT_TRUE(stopped.inTime);
            EXPECT_FALSE(stopped.picture) << "drawn although stopped";
            const WorkerDrawing again = drawOnWorker(renderer, captions, t, extent, 20000);
            ASSERT_TRUE(again.inTime);
            ASSERT_TRUE(again.picture);
            CaptionRenderer fresh;
            const auto expected = fresh.image(captions, t, extent);
            ASSERT_TRUE(expected);
            EXPECT_TRUE(samePixels(*again.picture, *expected));
        }
    }
}

TEST(CaptionRenderer, ThreadsDrawingAtOnceGetWhatOneThreadGets) {
    // The frame renderer draws on several threads with one renderer; each thread's frames must
    // be those a lone thread draws.
    Captions captions = captionsOf(CaptionPreset::pop, sentence({"many", "threads", "draw", "these", "words", "now"}));
    const Rect extent{0, 0, W, H};
    std::vector<double> times;
    for (int i = 0; i < 60; ++i) times.push_back(1.0 + i * 0.03);
    std::vector<QByteArray> expected;
    for (double t : times) {
        CaptionRenderer alone;
        expected.push_back(pixelsOf(drawnOverGrey(alone, captions, t)));
    }
    // Whether a frame comes from kept layers or is drawn whole depends on what was drawn before;
    // the two agree within 8-bit rounding.
    auto matches = [](const QByteArray& a, const QByteArray& b) {
        if (a.size() != b.size()) return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (std::abs(int(std::uint8_t(a[i])) - int(std::uint8_t(b[i]))) > 2) return false;
        return true;
    };
    CaptionRenderer shared;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int n = 0; n < 4; ++n)
        threads.emplace_back([&, n] {
            for (int round = 0; round < 3; ++round)
                for (std::size_t i = std::size_t(n); i < times.size(); i += 2)
                    if (!matches(pixelsOf(drawnOverGrey(shared, captions, times[i])), expected[i])) ++mismatches;
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(CaptionRenderer, PagesPreparedOnTwoThreadsShareNoPathData) {
    // Each rendering thread prepares and draws its own page from one store of glyph outlines. Qt
    // fills a path's caches (its bounds, the rasteriser's copy of its points) while drawing it,
    // even through a const path, so path data two threads' pages share is written by both at once.
    for (CaptionPreset preset : {CaptionPreset::pop, CaptionPreset::outline, CaptionPreset::comic}) {
        SCOPED_TRACE(std::string(rawValue(preset)));
        const Captions captions = captionsOf(preset, sentence({"many", "threads", "draw"}));
        CaptionGlyphOutlines outlines;
        PreparedCaptionPage pages[2];
        for (PreparedCaptionPage& page : pages)
            std::thread([&] {
                page = PreparedCaptionPage::make(std::span(captions.words), 0, captions.style, Size{W, H}, outlines);
            }).join();
        // A copy shares its data (so the comparison below can tell).
        ASSERT_FALSE(pages[0].outlines.empty() || pages[0].outlines[0].empty());
        const QPainterPath copy = pages[0].outlines[0][0];
        ASSERT_EQ(pathData(copy), pathData(pages[0].outlines[0][0]));
        int compared = 0;
        auto expectOwnData = [&](const std::vector<CaptionRings>& a, const std::vector<CaptionRings>& b) {
            ASSERT_EQ(a.size(), b.size());
            for (std::size_t w = 0; w < a.size(); ++w) {
                ASSERT_EQ(a[w].size(), b[w].size());
                for (std::size_t g = 0; g < a[w].size(); ++g) {
                    SCOPED_TRACE(testing::Message() << "word " << w << ", glyph " << g);
                    ASSERT_GT(a[w][g].elementCount(), 0);
                    EXPECT_EQ(a[w][g], b[w][g]);
                    EXPECT_NE(pathData(a[w][g]), pathData(b[w][g]));
                    ++compared;
                }
            }
        };
        expectOwnData(pages[0].outlines, pages[1].outlines);
        expectOwnData(pages[0].hollow, pages[1].hollow);
        EXPECT_GT(compared, 0);
    }
}

TEST(CaptionRenderer, PagesFromOneOutlineStoreDrawnAtOnceMatchOneDrawnAlone) {
    // The first drawing of an outline fills the caches Qt keeps in the path's data; two threads
    // doing that at once on shared data drew a wrong picture now and then. Many fresh stores,
    // each with two pages drawn at once for the first time.
    Captions captions = captionsOf(CaptionPreset::pop, sentence({"many", "threads", "draw", "these", "words", "now"}));
    captions.style.wordsPerCaption = 6;
    const Size canvas{W, H};
    const double t = 1.65;
    auto drawn = [&](const PreparedCaptionPage& page, CaptionGlyphOutlines& outlines) {
        auto pool = FramePool::create("test", 1);
        const auto picture = CaptionPainter::draw(page, captions.words, 1.0, t, captions.style, *pool, outlines);
        return picture ? pixelsOf(picture->frame) : QByteArray();
    };
    QByteArray expected;
    {
        CaptionGlyphOutlines outlines;
        expected = drawn(PreparedCaptionPage::make(std::span(captions.words), 0, captions.style, canvas, outlines), outlines);
    }
    ASSERT_FALSE(expected.isEmpty());
    int wrong = 0;
    for (int round = 0; round < 300; ++round) {
        CaptionGlyphOutlines outlines;
        PreparedCaptionPage pages[2];
        for (PreparedCaptionPage& page : pages)
            page = PreparedCaptionPage::make(std::span(captions.words), 0, captions.style, canvas, outlines);
        QByteArray pictures[2];
        std::latch ready(2);
        std::thread other([&] {
            ready.arrive_and_wait();
            pictures[1] = drawn(pages[1], outlines);
        });
        ready.arrive_and_wait();
        pictures[0] = drawn(pages[0], outlines);
        other.join();
        for (const QByteArray& picture : pictures) wrong += picture != expected;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(CaptionRenderer, MissingFontDrawsInTheHeavyDesign) {
    CaptionRenderer renderer;
    Captions heavy = captionsOf(CaptionPreset::pop, sentence({"one", "two"}));
    Captions missing = heavy;
    missing.style.font = "Didot-Bold";
    Captions nonsense = heavy;
    nonsense.style.font = "";
    const QByteArray expected = pixelsOf(drawnOverGrey(renderer, heavy, 1.5));
    EXPECT_EQ(pixelsOf(drawnOverGrey(renderer, missing, 1.5)), expected);
    EXPECT_EQ(pixelsOf(drawnOverGrey(renderer, nonsense, 1.5)), expected);
}

TEST(CaptionRenderer, PreviewDrawsTheSampleAndKeepsIt) {
    CaptionRenderer renderer;
    CaptionStyle style;
    style.choose(CaptionPreset::bubble);
    const QImage a = renderer.preview(style, QStringLiteral("Your  words here"));
    ASSERT_FALSE(a.isNull());
    EXPECT_GT(a.width(), 300);
    EXPECT_EQ(renderer.preview(style, QStringLiteral("Your  words here")).cacheKey(), a.cacheKey());
    // Size and centre do not matter to a preview; a colour does.
    CaptionStyle moved = style;
    moved.size = 1.7;
    moved.center = {0.1, 0.9};
    EXPECT_EQ(renderer.preview(moved, QStringLiteral("Your  words here")).cacheKey(), a.cacheKey());
    CaptionStyle recoloured = style;
    recoloured.textColor.red = 0.5;
    EXPECT_NE(renderer.preview(recoloured, QStringLiteral("Your  words here")).cacheKey(), a.cacheKey());
    for (const char* empty : {"", "   "}) EXPECT_TRUE(renderer.preview(style, QString::fromUtf8(empty)).isNull());
}

}  // namespace
}  // namespace tessary
