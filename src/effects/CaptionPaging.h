#pragma once

#include "document/Captions.h"

#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace tessary {

// A half-open range of indices into a caption word list.
struct WordRange {
    int lower = 0;
    int upper = 0;

    int count() const { return upper - lower; }
    bool contains(int index) const { return index >= lower && index < upper; }
    friend bool operator==(const WordRange&, const WordRange&) = default;
};

// A few consecutive words shown together from `start` until `end` (source seconds).
struct CaptionPage {
    WordRange range;
    double start = 0;
    double end = 0;

    bool isCurrent(double t) const { return start <= t && t < end; }
    friend bool operator==(const CaptionPage&, const CaptionPage&) = default;
};

using CaptionPages = std::shared_ptr<const std::vector<CaptionPage>>;

// Cuts a transcript into pages: at most `perPage` words each (every word alone when the limit
// is 1 or less), closed early after a word ending its sentence (".", "?" or "!" as its last
// character) and before a silence longer than 0.6 s. A page shows from its first word's start
// until half a second after its last word, but never past the next page's start.
//
// pages() keeps the last answer: the frame renderer asks for every frame with the same
// transcript, and then gets the kept list after one comparison of the word lists. Thread-safe:
// the entry is read and replaced under the lock, the paging itself runs outside it, so two
// threads may both compute and the later entry stays.
class CaptionPaging {
public:
    // Never null; empty for no words. Shares memory with the kept entry, so it stays valid
    // whatever later calls do.
    CaptionPages pages(const std::vector<CaptionWord>& words, int perPage);

    // The paging rule without the cache.
    static std::vector<CaptionPage> makePages(std::span<const CaptionWord> words, int perPage);

private:
    struct Entry {
        std::vector<CaptionWord> words;
        int perPage = 0;
        std::vector<CaptionPage> pages;
    };

    std::mutex m_lock;  // guards m_last (the pointer, not what it points to, which never changes)
    std::shared_ptr<const Entry> m_last;
};

}  // namespace tessary
