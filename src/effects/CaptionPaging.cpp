/*
 * Groups timed words into pages and remembers the latest result. makePages works in two passes:
 * the first closes pages by word count, sentence end or silence, the second stretches their end
 * times. pages() wraps it with a one-entry cache whose entries are never changed once stored.
 */
#include "effects/CaptionPaging.h"

#include <algorithm>

namespace tessary {

namespace {

// The stored text decides: punctuation is part of the word it follows.
bool endsSentence(const std::string& text) {
    if (text.empty()) return false;
    const char last = text.back();
    return last == '.' || last == '?' || last == '!';
}

constexpr double longSilence = 0.6;  // a silence strictly longer than this closes a page
constexpr double linger = 0.5;       // how long a page stays after its last word

}  // namespace

std::vector<CaptionPage> CaptionPaging::makePages(std::span<const CaptionWord> words, int perPage) {
    std::vector<CaptionPage> pages;
    const int n = int(words.size());
    int first = 0;
    for (int i = 0; i < n; ++i) {
        const int count = i - first + 1;
        const bool last = i == n - 1;
        const bool full = perPage <= 1 || count >= perPage;
        const bool silenceFollows = !last && words[std::size_t(i) + 1].start - words[std::size_t(i)].end > longSilence;
        if (last || full || endsSentence(words[std::size_t(i)].text) || silenceFollows) {
            // The end is provisional, the last word's own end; the loop below needs the next
            // page's start to settle it.
            pages.push_back({{first, i + 1}, words[std::size_t(first)].start, words[std::size_t(i)].end});
            first = i + 1;
        }
    }
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const double lingered = pages[p].end + linger;
        // A page whose last word ends at 4.0 stays until 4.5, or until 4.2 if the next page starts
        // then.
        pages[p].end = p + 1 < pages.size() ? std::min(pages[p + 1].start, lingered) : lingered;
    }
    return pages;
}

CaptionPages CaptionPaging::pages(const std::vector<CaptionWord>& words, int perPage) {
    std::shared_ptr<const Entry> last;
    {
        std::lock_guard guard(m_lock);
        last = m_last;
    }
    // Comparing outside the lock is sound because the local pointer keeps the entry alive and its
    // contents constant.
    if (last && last->perPage == perPage && last->words == words) return CaptionPages(last, &last->pages);

    auto entry = std::make_shared<Entry>();
    entry->words = words;
    entry->perPage = perPage;
    entry->pages = makePages(words, perPage);
    std::shared_ptr<const Entry> stored = std::move(entry);
    {
        std::lock_guard guard(m_lock);
        m_last = stored;
    }
    return CaptionPages(stored, &stored->pages);
}

}  // namespace tessary
