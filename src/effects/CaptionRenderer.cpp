/*
 * Finds the caption page and active word for a time and returns a finished picture, doing as
 * little drawing as the moment allows. image() first tries the stored resting picture, then gets
 * the page from laidOut() and draws it whole when at rest or through drawAnimated() while
 * something moves. Stored entries are replaced as a unit and not changed afterwards, so a thread
 * can copy the pointer under a lock and go on reading without it. bounds() and preview() stand
 * beside this path and make their own layout on each call that needs one.
 */
#include "effects/CaptionRenderer.h"

#include "effects/CaptionMotion.h"
#include "platform/image/FramePool.h"
#include "platform/image/ImageOps.h"
#include "platform/media/ReadStop.h"

#include <QStringList>

#include <algorithm>

#include <sstream>

namespace tessary {

namespace {

// Every field of the style with its value, so that any change makes another text.
std::string describe(const CaptionStyle& s) {
    std::ostringstream out;
    // Seventeen significant digits tell any two doubles apart, so styles that differ only in the
    // last bits of a number still get different texts.
    out.precision(17);
    auto colour = [&](const char* name, const RGBA& c) {
        out << ' ' << name << '=' << c.red << ',' << c.green << ',' << c.blue << ',' << c.alpha;
    };
    // A field added to the style has to be added here too, or previews that differ only in it
    // would share one entry.
    out << "preset=" << rawValue(s.preset) << " font=" << s.font << " size=" << s.size << " center=" << s.center.x << ','
        << s.center.y << " uppercase=" << s.uppercase << " outline=" << s.outline << " wordsPerCaption=" << s.wordsPerCaption;
    colour("textColor", s.textColor);
    colour("outlineColor", s.outlineColor);
    colour("highlight", s.highlight);
    return out.str();
}

}  // namespace

// The resting picture with all it was made from. image() returns the picture only when every other
// member equals the current value.
struct CaptionRenderer::Settled {
    std::vector<CaptionWord> words;
    CaptionStyle style;
    WordRange range;
    // An index into the whole word list, unlike CaptionMoment::active, which is a position in the
    // layout.
    int active = -1;
    Rect extent;
    CaptionPicture picture;
};

// A page laid out with its outlines, and what it was made from. Layout depends on the words'
// texts only, not their times.
struct CaptionRenderer::LaidOut {
    std::vector<std::string> texts;
    int firstIndex = 0;
    CaptionStyle style;
    Size canvas;
    PreparedCaptionPage page;

    // The counts are compared before the loop, so texts[i] stays within its size. The range must
    // lie inside `words`, which is read unchecked: for a range from 6 up to 9, texts 0 to 2 are
    // compared with words 6, 7 and 8.
    bool matches(const std::vector<CaptionWord>& words, WordRange range, const CaptionStyle& s, Size c) const {
        if (firstIndex != range.lower || int(texts.size()) != range.count() || canvas != c || !(style == s)) return false;
        for (int i = 0; i < range.count(); ++i)
            if (texts[std::size_t(i)] != words[std::size_t(range.lower + i)].text) return false;
        return true;
    }
    // Made from the same page, words and style (by another thread, maybe), so drawn alike.
    bool sameSource(const LaidOut& other) const {
        // Contents are compared, not addresses, because each thread keeps its own LaidOut of the
        // same page.
        return firstIndex == other.firstIndex && canvas == other.canvas && style == other.style && texts == other.texts;
    }
};

// The words drawn under and over the active word at one moment, each as a finished picture.
struct CaptionRenderer::Layers {
    // May belong to another thread. It is kept for sameSource() only; drawing uses the calling
    // thread's own page.
    std::shared_ptr<const LaidOut> laid;
    CaptionMoment moment;
    Frame below;  // the bubbles and the words before the active one
    Frame above;  // the words after it
};

// Pictures, the two layers and the resting page share one buffer size per page.
CaptionRenderer::CaptionRenderer() : m_pool(FramePool::create("captions", 4)) {}
CaptionRenderer::~CaptionRenderer() = default;

long CaptionRenderer::drawCount() const {
    std::lock_guard guard(m_settledLock);
    return m_drawCount;
}

// Returns the calling thread's stored page if it still matches; otherwise makes a new one outside
// the lock and puts it in the old one's place.
std::shared_ptr<const CaptionRenderer::LaidOut> CaptionRenderer::laidOut(const std::vector<CaptionWord>& words,
                                                                         const CaptionPage& page, const CaptionStyle& style,
                                                                         Size canvas, const std::atomic_bool* stop) {
    const std::thread::id thread = std::this_thread::get_id();
    std::shared_ptr<const LaidOut> last;
    {
        std::lock_guard guard(m_layoutLock);
        for (const auto& [owner, laid] : m_laidOut)
            if (owner == thread) last = laid;
    }
    // `last` shares ownership, so it stays valid here even if another thread drops the entry
    // meanwhile.
    if (last && last->matches(words, page.range, style, canvas)) return last;

    auto made = std::make_shared<LaidOut>();
    for (int i = page.range.lower; i < page.range.upper; ++i) made->texts.push_back(words[std::size_t(i)].text);
    made->firstIndex = page.range.lower;
    made->style = style;
    made->canvas = canvas;
    const std::span<const CaptionWord> slice(words.data() + page.range.lower, std::size_t(page.range.count()));
    made->page = PreparedCaptionPage::make(slice, page.range.lower, style, canvas, m_glyphOutlines, stop);
    if (made->page.layout.stopped) return made;  // drawn as nothing, and not kept
    // A new page: the picture sizes of the one before are not wanted again.
    if (!last || last->texts != made->texts || last->canvas != canvas) m_pool->trim();
    std::shared_ptr<const LaidOut> stored = std::move(made);
    std::lock_guard guard(m_layoutLock);
    // Looked up again because the lock was released since the first search, and another thread may
    // have erased or moved entries.
    auto mine = std::find_if(m_laidOut.begin(), m_laidOut.end(), [&](const auto& e) { return e.first == thread; });
    if (mine != m_laidOut.end()) {
        // Replacing in place keeps the entry's position, so the entry erased below is that of the
        // thread added earliest, not the one used least recently.
        mine->second = stored;
    } else {
        // Threads come and go (a player's, an export's); keep the pages of the latest few.
        if (m_laidOut.size() >= maxLayoutThreads) m_laidOut.erase(m_laidOut.begin());
        m_laidOut.emplace_back(thread, stored);
    }
    return stored;
}

std::optional<CaptionPicture> CaptionRenderer::image(const Captions& captions, double time, const Rect& extent) {
    const std::vector<CaptionWord>& words = captions.words;
    const CaptionStyle& style = captions.style;
    const CaptionPages pages = m_paging.pages(words, style.wordsPerCaption);
    // Points into `pages`, which therefore has to stay in scope until the end of the method.
    const CaptionPage* page = nullptr;
    for (const CaptionPage& p : *pages)
        if (p.isCurrent(time)) {
            page = &p;
            break;
        }
    if (!page) return std::nullopt;

    // The last word of the page that has started, spoken to its end or not. With starts 1.0, 1.4
    // and 1.9, time 1.5 gives the second word; before 1.0 it stays -1 and the page is not at rest.
    int active = -1;
    for (int i = page->range.lower; i < page->range.upper; ++i)
        if (words[std::size_t(i)].start <= time) active = i;
    bool atRest = false;
    if (active >= 0) {
        const CaptionWord& word = words[std::size_t(active)];
        // Both conditions are needed. If page and word start at 2.0 and the word settles in 0.1 s,
        // then at 2.12 the word is still but the page is only 0.12 s old, so the picture must not
        // be kept yet.
        atRest = time - word.start >= CaptionMotion::settleTime(style.preset, word) && time - page->start >= 0.14;
    }

    if (atRest) {
        std::shared_ptr<const Settled> settled;
        {
            std::lock_guard guard(m_settledLock);
            settled = m_settled;
        }
        // Compared outside the lock, with the word list last because it takes longest.
        if (settled && settled->active == active && settled->range == page->range && settled->extent == extent &&
            settled->style == style && settled->words == words)
            return settled->picture;
    }

    // Held for the whole call, since the drawing below gets only the raw pointer.
    const std::shared_ptr<const std::atomic_bool> stop = ReadStop::current();
    const std::shared_ptr<const LaidOut> laid = laidOut(words, *page, style, extent.size, stop.get());
    std::optional<CaptionPicture> picture = atRest ? CaptionPainter::draw(laid->page, words, page->start, time, style,
                                                                          *m_pool, m_glyphOutlines, stop.get())
                                                   : drawAnimated(laid, words, *page, time, style, stop.get());
    {
        // Counted before the result is checked, so a drawing that was stopped or came out empty
        // counts too.
        std::lock_guard guard(m_settledLock);
        ++m_drawCount;
    }
    // The stop is looked at once more: a picture finished just before it was set is neither
    // returned nor stored.
    if (!picture || (stop && stop->load())) return std::nullopt;
    // The page was laid out with the canvas at the origin. For an extent at (100, 50), a picture
    // at (40, 900) moves to (140, 950). The stored picture includes this shift, which is why
    // Settled compares the whole extent and not just its size.
    picture->rect = picture->rect.offsetBy(extent.x(), extent.y());

    if (atRest) {
        auto settled = std::make_shared<Settled>();
        settled->words = words;
        settled->style = style;
        settled->range = page->range;
        settled->active = active;
        settled->extent = extent;
        settled->picture = *picture;
        std::lock_guard guard(m_settledLock);
        m_settled = std::move(settled);
    }
    return picture;
}

// Builds the frame from three parts: the layer below, the active word drawn afresh, and the layer
// above. With five words and position 2 active, the layers hold words 0 and 1, and 3 and 4. It
// draws the page whole when no word has started or the other words still move.
std::optional<CaptionPicture> CaptionRenderer::drawAnimated(const std::shared_ptr<const LaidOut>& laid,
                                                            const std::vector<CaptionWord>& words, const CaptionPage& page,
                                                            double time, const CaptionStyle& style,
                                                            const std::atomic_bool* stop) {
    const PreparedCaptionPage& prepared = laid->page;
    if (prepared.layout.stopped) return std::nullopt;
    // Per thread, so that the memory of `looks` is reused from frame to frame; momentOf() fills it
    // anew.
    thread_local CaptionMoment moment;
    CaptionPainter::momentOf(prepared, words, page.start, time, style, moment);
    if (moment.active < 0)
        return CaptionPainter::draw(prepared, words, page.start, time, style, *m_pool, m_glyphOutlines, stop);

    std::shared_ptr<const Layers> layers;
    {
        std::lock_guard guard(m_layoutLock);
        layers = m_layers;
    }
    if (!layers || !layers->laid->sameSource(*laid) || !layers->moment.othersMatch(moment)) {
        // The layers pay off only while the other words hold still: not while the page fades
        // in or an earlier word still bounces or fades. Look a frame ahead.
        thread_local CaptionMoment ahead;
        CaptionPainter::momentOf(prepared, words, page.start, time + 1.0 / 30, style, ahead);
        if (!ahead.othersMatch(moment))
            return CaptionPainter::draw(prepared, words, page.start, time, style, *m_pool, m_glyphOutlines, stop);
        auto made = std::make_shared<Layers>();
        made->laid = laid;
        made->moment = moment;
        made->below = CaptionPainter::blankPicture(prepared, *m_pool);
        made->above = CaptionPainter::blankPicture(prepared, *m_pool);
        if (!made->below || !made->above) return std::nullopt;
        const bool whole = CaptionPainter::drawWords(made->below, prepared, moment, style, 0, moment.active, true,
                                                     m_glyphOutlines, stop) &&
                           CaptionPainter::drawWords(made->above, prepared, moment, style, moment.active + 1,
                                                     int(prepared.layout.words.size()), false, m_glyphOutlines, stop);
        // An unfinished layer lacks words, and once stored it would be reused for later frames, so
        // it is dropped.
        if (!whole) return std::nullopt;
        // From here on the layers are only read, as other threads may be using them at the same
        // time.
        layers = std::move(made);
        std::lock_guard guard(m_layoutLock);
        m_layers = layers;
    }
    // Layers over one another composite exactly as the words drawn in order would.
    Frame frame = CaptionPainter::blankPicture(prepared, *m_pool, false);
    if (!frame) return std::nullopt;
    // Fills the buffer that was left uncleared above, so it must come before the active word is
    // drawn.
    image::copy(layers->below, frame);
    if (!CaptionPainter::drawWords(frame, prepared, moment, style, moment.active, moment.active + 1, false, m_glyphOutlines,
                                   stop))
        return std::nullopt;
    image::composite(layers->above, frame, Point{0, 0});
    return CaptionPicture{frame, CaptionPainter::pictureRect(prepared)};
}

std::optional<Rect> CaptionRenderer::bounds(const Captions& captions, double time, Size canvas) {
    const CaptionPages pages = m_paging.pages(captions.words, captions.style.wordsPerCaption);
    // An empty canvas is refused here because its sides are divisors below.
    if (pages->empty() || canvas.isEmpty()) return std::nullopt;
    const CaptionPage* page = &pages->front();
    for (const CaptionPage& p : *pages)
        if (p.isCurrent(time)) {
            page = &p;
            break;
        }
    const std::span<const CaptionWord> slice(captions.words.data() + page->range.lower, std::size_t(page->range.count()));
    const CaptionLayout layout = CaptionLayout::make(slice, page->range.lower, captions.style, canvas);
    if (layout.words.empty()) return std::nullopt;
    const double f = layout.fontSize;
    // Negative insets grow the box: at font size 40, by 10 pixels at each side and 4 above and
    // below.
    const Rect grown = layout.bounds.insetBy(-0.25 * f, -0.1 * f);
    if (!isFinite(grown)) return std::nullopt;
    // On a canvas 1080 wide, x = 270 becomes 0.25. Nothing is clamped here, so a block reaching
    // past the canvas gives values outside 0 to 1.
    return Rect{grown.x() / canvas.width, grown.y() / canvas.height, grown.width() / canvas.width,
                grown.height() / canvas.height};
}

QImage CaptionRenderer::preview(const CaptionStyle& style, const QString& text) {
    CaptionStyle shown = style;
    // Size, centre and word count are set before the key is made, so styles that differ only in
    // these share one preview.
    shown.size = 1;
    shown.center = {0.5, 0.5};
    shown.wordsPerCaption = 3;
    const std::string key = text.toStdString() + "|" + describe(shown);
    {
        std::lock_guard guard(m_previewLock);
        if (auto it = m_previews.find(key); it != m_previews.end()) return it->second;
    }

    const QStringList pieces = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return {};
    std::vector<CaptionWord> words;
    for (qsizetype i = 0; i < pieces.size(); ++i)
        words.push_back({Uuid::create(), pieces[i].toStdString(), 0.3 * double(i), 0.3 * double(i) + 0.28});
    const Size canvas{1080, 1920};
    const PreparedCaptionPage page = PreparedCaptionPage::make(words, 0, shown, canvas, m_glyphOutlines);
    // Words start 0.3 s apart: at 0.45 the second (0.3 to 0.58) is being spoken, and at 0.25 the
    // first (0 to 0.28).
    const double t = words.size() < 3 ? 0.25 : 0.45;
    auto pool = FramePool::create("caption previews", 1);
    const std::optional<CaptionPicture> picture = CaptionPainter::draw(page, words, 0, t, shown, *pool, m_glyphOutlines);
    if (!picture) return {};
    // A deep copy, so the kept image does not depend on a buffer of the local pool.
    QImage image = picture->frame.image().copy();
    std::lock_guard guard(m_previewLock);
    m_previews[key] = image;
    return image;
}

}  // namespace tessary
