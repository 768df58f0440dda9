// The paging rule on small hand-timed transcripts, and the one-entry cache of the last answer.
#include "effects/CaptionPaging.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

// A word as the cases write it: text and times in seconds, without the id that a CaptionWord also
// carries.
struct Timed {
    const char* text;
    double start, end;
};

std::vector<CaptionWord> wordsOf(std::initializer_list<Timed> timed) {
    std::vector<CaptionWord> words;
    // Each word gets a fresh id, so two calls with the same texts and times give lists that do not
    // compare equal; a test that needs an equal list has to copy one.
    for (const Timed& t : timed) words.push_back({Uuid::create(), t.text, t.start, t.end});
    return words;
}

TEST(CaptionPaging, CutsPagesByCountSentenceAndSilence) {
    struct Case {
        const char* name;
        std::vector<CaptionWord> words;
        int perPage;
        // Each page is a half-open range of word indexes, then its start and end: {0, 2} holds
        // words 0 and 1.
        std::vector<CaptionPage> pages;
    };
    // A page ends at the next page's start or half a second after its own last word, whichever is
    // earlier. With a last word ending at 0.5, a next word at 0.55 gives 0.55, but one at 1.2
    // gives 1.0.
    const Case cases[] = {
        {"a sentence end closes its page; the page ends where the next begins",
         wordsOf({{"one", 0, 0.2}, {"two.", 0.25, 0.5}, {"three", 0.55, 0.7}}),
         3,
         {{{0, 2}, 0, 0.55}, {{2, 3}, 0.55, 1.2}}},
        {"a half-second silence keeps the page",
         wordsOf({{"a", 0, 0.2}, {"b", 0.3, 0.5}, {"c", 1.0, 1.2}, {"d", 1.3, 1.5}}),
         3,
         {{{0, 3}, 0, 1.3}, {{3, 4}, 1.3, 2.0}}},
        {"a longer silence closes it",
         wordsOf({{"a", 0, 0.2}, {"b", 0.3, 0.5}, {"c", 1.2, 1.4}, {"d", 1.5, 1.7}}),
         3,
         {{{0, 2}, 0, 1.0}, {{2, 4}, 1.2, 2.2}}},
        // 0.7 - 0.1 computes to exactly 0.6 in doubles: not more than the gap.
        {"a silence of exactly the gap keeps the page",
         wordsOf({{"a", 0, 0.1}, {"b", 0.7, 0.9}, {"c", 1.0, 1.1}}),
         3,
         {{{0, 3}, 0, 1.6}}},
        {"a limit of one: a page per word", wordsOf({{"a", 0, 0.2}, {"b", 0.3, 0.5}}), 1, {{{0, 1}, 0, 0.3}, {{1, 2}, 0.3, 1.0}}},
        {"a limit of zero: a page per word",
         wordsOf({{"a", 0, 0.2}, {"b", 0.3, 0.5}}),
         0,
         {{{0, 1}, 0, 0.3}, {{1, 2}, 0.3, 1.0}}},
        {"an empty word ends no sentence", wordsOf({{"", 0, 0.2}, {"b", 0.3, 0.5}}), 3, {{{0, 2}, 0, 1.0}}},
        {"only the last character counts",
         wordsOf({{"what?!", 0, 0.2}, {"b", 0.3, 0.5}, {"c.d", 0.6, 0.7}, {"e", 0.8, 0.9}}),
         5,
         {{{0, 1}, 0, 0.3}, {{1, 4}, 0.3, 1.4}}},
        {"full pages linger half a second when nothing follows soon",
         wordsOf({{"a", 0, 0.2}, {"b", 0.3, 0.5}, {"c", 3.0, 3.2}}),
         2,
         {{{0, 2}, 0, 1.0}, {{2, 3}, 3.0, 3.7}}},
        {"no words, no pages", {}, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CaptionPage> pages = CaptionPaging::makePages(c.words, c.perPage);
        // Fatal, because the loop below indexes the expected pages by the same i; a wrong count
        // also ends the test before the remaining cases.
        ASSERT_EQ(pages.size(), c.pages.size());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pages[i].range, c.pages[i].range) << "page " << i;
            EXPECT_DOUBLE_EQ(pages[i].start, c.pages[i].start) << "page " << i;
            // An end may be a sum, such as 1.7 + 0.5, so it gets a small tolerance for rounding.
            EXPECT_NEAR(pages[i].end, c.pages[i].end, 1e-12) << "page " << i;
        }
    }
}

TEST(CaptionPaging, KeepsTheLastAnswerUntilWordsOrLimitChange) {
    CaptionPaging paging;
    const std::vector<CaptionWord> words = wordsOf({{"a", 0, 0.2}, {"b", 0.3, 0.5}, {"c", 0.6, 0.8}});
    // Held to the end of the test, so a later answer cannot land at the same address and pass for
    // this one.
    const CaptionPages first = paging.pages(words, 3);
    ASSERT_EQ(first->size(), 1u);
    EXPECT_EQ(paging.pages(std::vector<CaptionWord>(words), 3).get(), first.get()) << "an equal list reuses";

    std::vector<CaptionWord> edited = words;
    // The full stop now ends a sentence at the second word, which splits the single page into {0,
    // 2} and {2, 3}.
    edited[1].text = "b.";
    const CaptionPages afterEdit = paging.pages(edited, 3);
    EXPECT_NE(afterEdit.get(), first.get());
    EXPECT_EQ(afterEdit->size(), 2u);
    EXPECT_EQ(first->size(), 1u) << "an answer handed out stays as it was";

    // The words are those of the previous call, so only the limit can force this new answer.
    const CaptionPages smaller = paging.pages(edited, 1);
    EXPECT_EQ(smaller->size(), 3u);

    std::vector<CaptionWord> renumbered = edited;
    renumbered[0].id = Uuid::create();  // ids count as part of the list
    EXPECT_NE(paging.pages(renumbered, 1).get(), smaller.get());
}

}  // namespace
}  // namespace tessary
