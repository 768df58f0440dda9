// Caption layout: the font size that follows the canvas, line breaking at 86 % of the width,
// the centred block, and the hit box of the on-video handles.
#include "effects/CaptionLayout.h"
#include "effects/CaptionRenderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace tessary {
namespace {

std::vector<CaptionWord> wordsOf(std::initializer_list<const char*> texts) {
    std::vector<CaptionWord> words;
    double t = 0;
    for (const char* text : texts) {
        words.push_back({Uuid::create(), text, t, t + 0.25});
        t += 0.3;
    }
    return words;
}

CaptionStyle styleOf(CaptionPreset preset) {
    CaptionStyle s;
    s.choose(preset);
    return s;
}

TEST(CaptionLayout, FontSizeAndLineHeightFollowTheCanvas) {
    struct Case {
        CaptionPreset preset;
        double size;
        Size canvas;
        double fontSize;
        double lineHeight;
    };
    const Case cases[] = {
        {CaptionPreset::pop, 1, {1080, 1920}, 72, 1.2 * 72},       {CaptionPreset::pop, 1, {1920, 1080}, 72, 1.2 * 72},
        {CaptionPreset::pop, 1, {3840, 2160}, 144, 1.2 * 144},     {CaptionPreset::bubble, 1, {3840, 2160}, 112, 1.45 * 112},
        {CaptionPreset::classic, 1.5, {1080, 1920}, 84, 1.2 * 84}, {CaptionPreset::minimal, 1, {540, 960}, 36, 1.2 * 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.preset)) + " " + std::to_string(c.canvas.width));
        CaptionStyle style = styleOf(c.preset);
        style.size = c.size;
        const auto words = wordsOf({"hello"});
        const CaptionLayout layout = CaptionLayout::make(words, 0, style, c.canvas);
        EXPECT_DOUBLE_EQ(layout.fontSize, c.fontSize);
        ASSERT_EQ(layout.words.size(), 1u);
        EXPECT_DOUBLE_EQ(layout.words[0].rect.height(), c.lineHeight);
        // The face really is at that size: capitals of a sans stand about 0.7 of it.
        EXPECT_NEAR(layout.words[0].line.ascent, c.fontSize, 0.3 * c.fontSize);
    }
}

TEST(CaptionLayout, BreaksLinesAndCentresEachOnTheStyleCentre) {
    const Size canvas{1080, 1920};
    CaptionStyle style = styleOf(CaptionPreset::classic);  // seven words a page
    const auto words = wordsOf({"the", "quick", "brown", "fox", "jumps", "over", "dogs"});
    const CaptionLayout layout = CaptionLayout::make(words, 10, style, canvas);
    ASSERT_EQ(layout.words.size(), 7u);
    ASSERT_GE(layout.lines.size(), 2u);
    const double h = 1.2 * layout.fontSize;
    for (std::size_t j = 0; j < layout.lines.size(); ++j) {
        SCOPED_TRACE(j);
        EXPECT_LE(layout.lines[j].width(), 0.86 * canvas.width + 1e-9);
        EXPECT_NEAR(layout.lines[j].midX(), 0.5 * canvas.width, 1e-9);
        EXPECT_DOUBLE_EQ(layout.lines[j].height(), h);
    }
    EXPECT_NEAR(layout.bounds.midY(), 0.66 * canvas.height, 1e-9);
    EXPECT_DOUBLE_EQ(layout.bounds.height(), h * double(layout.lines.size()));
    // Words keep their order and their indices in the whole list; upper case is off here.
    for (std::size_t i = 0; i < layout.words.size(); ++i) {
        EXPECT_EQ(layout.words[i].index, 10 + int(i));
        EXPECT_EQ(layout.words[i].text.toStdString(), words[i].text);
    }
    // Words on one line are spaced by the gap.
    const PlacedCaptionWord& a = layout.words[0];
    const PlacedCaptionWord& b = layout.words[1];
    ASSERT_EQ(a.lineIndex, b.lineIndex);
    EXPECT_NEAR(b.rect.x() - a.rect.maxX(), 0.38 * layout.fontSize, 1e-9);
}

TEST(CaptionLayout, AWordWiderThanTheBandKeepsItsOwnLine) {
    const Size canvas{1080, 1920};
    const auto words = wordsOf({"a", "supercalifragilisticexpialidocious", "b"});
    const CaptionLayout layout = CaptionLayout::make(words, 0, styleOf(CaptionPreset::pop), canvas);
    ASSERT_EQ(layout.lines.size(), 3u);
    EXPECT_EQ(layout.words[1].lineIndex, 1);
    EXPECT_GT(layout.words[1].rect.width(), 0.86 * canvas.width);
    EXPECT_NEAR(layout.words[1].rect.midX(), 540, 1e-9);
}

TEST(CaptionLayout, UppercasesWithoutLocale) {
    const auto words = wordsOf({"straße", "ǆemal"});
    const CaptionLayout layout = CaptionLayout::make(words, 0, styleOf(CaptionPreset::pop), {1080, 1920});
    ASSERT_EQ(layout.words.size(), 2u);
    EXPECT_EQ(layout.words[0].text, QStringLiteral("STRASSE"));
    EXPECT_EQ(layout.words[1].text, QStringLiteral("ǄEMAL"));
}

// However long a stored word or page, the layout shapes a bounded text: a word's first
// characters, cut between two characters (never inside a surrogate pair or before a combining
// mark when a boundary is near), and a page's first words. Short words are drawn whole.
TEST(CaptionLayout, AWordOrPageOfAnyLengthIsLaidOutFromABoundedText) {
    const int most = CaptionLayout::maxWordLength;
    const std::string emoji = "\xF0\x9F\x98\x80";  // one character, two UTF-16 units
    const std::string accented = "e\xCC\x81";      // e and a combining acute: one character
    const auto repeated = [](const std::string& piece, std::size_t times) {
        std::string s;
        s.reserve(piece.size() * times);
        for (std::size_t i = 0; i < times; ++i) s += piece;
        return s;
    };
    struct Case {
        const char* name;
        std::string stored;
        bool uppercase;
        QString shownStart;  // what the shown text starts with
        int shownLength;     // -1: at most the bound, ending on a character boundary
    };
    const Case cases[] = {
        {"a short word", "hello", false, QStringLiteral("hello"), 5},
        {"a short word in capitals", "straße", true, QStringLiteral("STRASSE"), 7},
        {"ten megabytes of letters", std::string(10'000'000, 'w'), false, QStringLiteral("www"), most},
        {"ten megabytes in capitals", std::string(10'000'000, 'w'), true, QStringLiteral("WWW"), most},
        {"a long word of surrogate pairs", repeated(emoji, 100'000), false, QString::fromUtf8(emoji.c_str()), -1},
        {"an odd start before the pairs", "a" + repeated(emoji, 100'000), false, QStringLiteral("a"), -1},
        {"a long word of accented letters", repeated(accented, 100'000), false, QString::fromUtf8(accented.c_str()), -1},
        {"one letter under endless marks", "e" + repeated("\xCC\x81", 100'000), false, QStringLiteral("e"), most},
        {"bytes that are not UTF-8", std::string(100'000, '\xff'), false, QString(), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = CaptionLayout::shownText(c.stored, c.uppercase);
        EXPECT_TRUE(shown.startsWith(c.shownStart)) << shown.left(8).toStdString();
        if (c.shownLength >= 0) {
            EXPECT_EQ(shown.size(), c.shownLength);
        } else {
            EXPECT_LE(shown.size(), most);
            EXPECT_GT(shown.size(), most - 4);
            EXPECT_FALSE(shown.back().isHighSurrogate());
        }
    }

    // A page of far more words than any caption holds lays out its first words only.
    std::vector<CaptionWord> many;
    for (int i = 0; i < 100'000; ++i) many.push_back({Uuid::create(), "word", 0.01 * i, 0.01 * i + 0.005});
    const CaptionLayout layout = CaptionLayout::make(many, 0, styleOf(CaptionPreset::pop), {1080, 1920});
    ASSERT_EQ(int(layout.words.size()), CaptionLayout::maxPageWords);
    EXPECT_EQ(layout.words.back().index, CaptionLayout::maxPageWords - 1);
}

// A layout whose stop is set before it starts lays nothing out and says it was stopped.
TEST(CaptionLayout, AStoppedLayoutIsLeftUnfinished) {
    const auto words = wordsOf({"one", "two", "three"});
    std::atomic_bool stop{false};
    const CaptionLayout whole = CaptionLayout::make(words, 0, styleOf(CaptionPreset::pop), {1080, 1920}, &stop);
    EXPECT_FALSE(whole.stopped);
    EXPECT_EQ(whole.words.size(), 3u);
    stop = true;
    const CaptionLayout stopped = CaptionLayout::make(words, 0, styleOf(CaptionPreset::pop), {1080, 1920}, &stop);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_LT(stopped.words.size(), 3u);
}

TEST(CaptionLayout, HitBoxIsTheCurrentOrFirstPageGrown) {
    CaptionRenderer renderer;
    Captions captions;
    captions.words = wordsOf({"one", "two", "three", "four", "five", "six"});
    captions.style = styleOf(CaptionPreset::pop);
    const Size canvas{1080, 1920};
    EXPECT_FALSE(renderer.bounds(Captions{}, 0, canvas).has_value()) << "no words, no box";

    const auto before = renderer.bounds(captions, -5, canvas);
    const auto first = renderer.bounds(captions, 0.1, canvas);
    const auto second = renderer.bounds(captions, 1.0, canvas);
    ASSERT_TRUE(before && first && second);
    EXPECT_EQ(*before, *first) << "before any page the handles sit on the first";
    EXPECT_NE(*second, *first);

    const CaptionLayout layout = CaptionLayout::make(std::span(captions.words).first(3), 0, captions.style, canvas);
    const double f = layout.fontSize;
    EXPECT_NEAR(first->x() * canvas.width, layout.bounds.x() - 0.25 * f, 1e-9);
    EXPECT_NEAR(first->width() * canvas.width, layout.bounds.width() + 0.5 * f, 1e-9);
    EXPECT_NEAR(first->y() * canvas.height, layout.bounds.y() - 0.1 * f, 1e-9);
    EXPECT_NEAR(first->height() * canvas.height, layout.bounds.height() + 0.2 * f, 1e-9);
}

}  // namespace
}  // namespace tessary
