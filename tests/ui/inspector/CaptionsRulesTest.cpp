// The captions pane's rules by tables: the transcript's word flow, the spoken-word test, the size
// reset, swatch marks and the choice of the transcript language.
#include "ui/editor/inspector/CaptionControls.h"
#include "ui/editor/inspector/FlowLayout.h"
#include "ui/editor/inspector/TranscriptWords.h"

#include <gtest/gtest.h>

namespace tessary::test {
namespace {

TEST(TranscriptFlow, WrapsWordsIntoLinesAtTheWidth) {
    // Four words: 40, 60, 50 and 30 wide; the second is taller. Spacing 3, line spacing 4.
    const std::vector<Size> words{{40, 20}, {60, 26}, {50, 20}, {30, 20}};
    struct Case {
        const char* name;
        std::optional<double> width;
        std::vector<Point> origins;
        Size size;
    };
    const Case cases[] = {
        // Everything fits: 40+3+60+3+50+3+30 = 189.
        {"wide", 300.0, {{0, 0}, {43, 0}, {106, 0}, {159, 0}}, {300, 26}},
        {"exactly the line", 189.0, {{0, 0}, {43, 0}, {106, 0}, {159, 0}}, {189, 26}},
        // One point less pushes the last word down under the tallest word of the first line.
        {"one short", 188.0, {{0, 0}, {43, 0}, {106, 0}, {0, 30}}, {188, 50}},
        {"two a line", 110.0, {{0, 0}, {43, 0}, {0, 30}, {53, 30}}, {110, 50}},
        // Wider than the width: each word alone on its line, none squeezed.
        {"narrow", 20.0, {{0, 0}, {0, 24}, {0, 54}, {0, 78}}, {20, 98}},
        // No width: wraps at 300 and reports the widest line.
        {"open", std::nullopt, {{0, 0}, {43, 0}, {106, 0}, {159, 0}}, {189, 26}},
    };
    const FlowLayout flow{3, 4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto placed = flow.place(words, c.width);
        EXPECT_EQ(placed.origins, c.origins);
        EXPECT_EQ(placed.size, c.size);
    }
    const auto empty = flow.place({}, 200.0);
    EXPECT_TRUE(empty.origins.empty());
    EXPECT_EQ(empty.size, (Size{200, 0}));
    // Without a width, a long run wraps at 300 points.
    const std::vector<Size> run(10, Size{50, 10});
    const auto wrapped = flow.place(run, std::nullopt);
    EXPECT_EQ(wrapped.origins[5], (Point{0, 14})) << "five words of 53 fill 262 of 300; the sixth would pass it";
    EXPECT_EQ(wrapped.size.width, 262);
}

TEST(TranscriptFlow, AWordIsSpokenFromItsStartForAtLeastAMoment) {
    struct Case {
        double start, end, t;
        bool current;
    };
    const Case cases[] = {
        {1.0, 1.5, 1.0, true},    // at its start
        {1.0, 1.5, 1.5, false},   // at its end
        {1.0, 1.5, 0.99, false},  // before it
        {1.0, 1.0, 1.07, true},   // no length: still current for 0.08 s
        {1.0, 1.0, 1.08, false}, {1.0, 1.02, 1.05, true},
    };
    for (const Case& c : cases) {
        CaptionWord w;
        w.start = c.start;
        w.end = c.end;
        EXPECT_EQ(TranscriptWords::isCurrent(w, c.t), c.current) << c.start << "-" << c.end << " at " << c.t;
    }
}

TEST(CaptionsPaneRules, SizeResetAndSwatchMarks) {
    struct Size_ {
        double size;
        bool reset;
    };
    for (const Size_& c :
         {Size_{1, false}, Size_{1.005, false}, Size_{0.995, false}, Size_{1.01, true}, Size_{0.98, true}, Size_{2.5, true}})
        EXPECT_EQ(CaptionControls::showsReset(c.size), c.reset) << c.size;

    struct Mark {
        QColor swatch, color;
        bool marked;
    };
    const Mark marks[] = {
        {QColor::fromRgbF(1, 0.84f, 0.15f), QColor::fromRgbF(1, 0.845f, 0.155f), true},
        {QColor::fromRgbF(1, 0.84f, 0.15f), QColor::fromRgbF(1, 0.84f, 0.15f, 0.2f), true},  // alpha ignored
        {QColor::fromRgbF(1, 0.84f, 0.15f), QColor::fromRgbF(1, 0.86f, 0.15f), false},
        {QColor::fromRgbF(0, 0, 0), QColor::fromRgbF(0.07f, 0.07f, 0.08f), false},
    };
    for (const Mark& m : marks)
        EXPECT_EQ(CaptionControls::matches(m.swatch, m.color), m.marked) << m.color.name().toStdString();
    EXPECT_EQ(CaptionControls::swatches().size(), 12);
    const QVariantList words = CaptionControls::wordChoices();
    ASSERT_EQ(words.size(), 6);
    EXPECT_EQ(words.last().toMap().value(QStringLiteral("title")).toString(), "Line");
    EXPECT_EQ(words.last().toMap().value(QStringLiteral("value")).toInt(), 7);
}

TEST(CaptionsPaneRules, TheTranscriptLanguageFollowsTheStoredChoiceThenThisComputer) {
    struct Case {
        const char* name;
        QString stored;
        std::vector<QString> offered;
        QString current;
        QString chosen;
    };
    const Case cases[] = {
        {"nothing stored, this locale offered", "", {"de_DE", "en_GB", "en_US"}, "en_GB", "en_GB"},
        {"same language, first by title", "", {"en_AU", "en_US"}, "en_GB", "en_AU"},
        {"other language: en_US", "", {"de_DE", "en_US"}, "fr_FR", "en_US"},
        {"nothing fits", "", {"de_DE"}, "fr_FR", ""},
        {"stored and still offered", "de_DE", {"de_DE", "en_US"}, "en_US", "de_DE"},
        {"stored but gone", "nl_NL", {"de_DE", "en_US"}, "de_AT", "de_DE"},
        {"no locale here", "", {"en_US"}, "C", "en_US"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaptionControls::chooseLanguage(c.stored, c.offered, c.current), c.chosen) << c.name;

    // Sorted by title in plain text order; a title-less id sorts first.
    const auto sorted = CaptionControls::sortedByTitle({"fr_FR", "en_US", "xx", "de_DE"});
    EXPECT_EQ(sorted, (std::vector<QString>{"xx", "en_US", "fr_FR", "de_DE"})) << "English, French, German";
    EXPECT_EQ(CaptionControls::languageTitle(QStringLiteral("en_US")), "English (United States)");
}

}  // namespace
}  // namespace tessary::test
