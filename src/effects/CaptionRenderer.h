#pragma once

#include "document/Captions.h"
#include "effects/CaptionGlyphOutlines.h"
#include "effects/CaptionPaging.h"
#include "effects/CaptionPainter.h"
#include "platform/core/Geometry.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tessary {

class FramePool;

// The captions of an edit as pictures: the current page of a frame, the hit box of the caption
// block for the on-video handles, and the small previews of the style tiles.
//
// Usage, per output frame (from the frame renderer):
//   if (auto picture = renderer.image(captions, sourceTime, frame.bounds()))
//       image::composite(picture->frame, frame, picture->rect.origin);
//
// Caches: the page list of the last transcript (CaptionPaging), the laid-out page with its
// outlines (one entry), the outline bands of glyphs, the finished picture of the last page at
// rest (one entry; returned again without drawing while nothing about it changes), the previews
// (one per text and style, never emptied), and, while a page animates, the words below and above
// the word being spoken as two finished layers (one entry), so that a frame in which only that
// word moves draws only that word.
//
// Threads: every call is thread-safe; image() runs on the rendering threads, several at once,
// bounds() and preview() on the GUI thread. Each cache entry sits behind its own lock, held
// only to read or replace the entry; drawing happens outside the locks, so two threads may draw
// the same page and the later store wins.
class CaptionRenderer {
public:
    CaptionRenderer();
    ~CaptionRenderer();
    CaptionRenderer(const CaptionRenderer&) = delete;
    CaptionRenderer& operator=(const CaptionRenderer&) = delete;

    // The picture of the page current at `time` (source seconds) on a frame whose extent is
    // `extent`, placed in the extent's coordinates. Nothing when no page is current or there is
    // nothing to draw. A page at rest is the same picture (same memory) on every call until the
    // active word, the page, the words, the style or the extent changes. Drawing stops between
    // two words once the stop of the calling thread's ReadStop scope is requested, and then
    // returns nothing and keeps nothing; a page's work is bounded anyway (CaptionLayout).
    std::optional<CaptionPicture> image(const Captions& captions, double time, const Rect& extent);

    // The caption block (the current page, or the first one when none is current) in unit
    // coordinates of the canvas, grown by a little for the handles. Nothing without words.
    std::optional<Rect> bounds(const Captions& captions, double time, Size canvas);

    // The style drawn on `text` as the captions pane shows it: the words split at spaces, the
    // second word (the first of a shorter sample) being spoken, on a portrait canvas. A null
    // image when the text has no words.
    QImage preview(const CaptionStyle& style, const QString& text);

    // How many pages were drawn (not reused from the resting-page cache) since construction.
    long drawCount() const;

private:
    struct Settled;
    struct LaidOut;
    struct Layers;

    std::shared_ptr<const LaidOut> laidOut(const std::vector<CaptionWord>& words, const CaptionPage& page,
                                           const CaptionStyle& style, Size canvas, const std::atomic_bool* stop);
    std::optional<CaptionPicture> drawAnimated(const std::shared_ptr<const LaidOut>& laid,
                                               const std::vector<CaptionWord>& words, const CaptionPage& page, double time,
                                               const CaptionStyle& style, const std::atomic_bool* stop);

    CaptionPaging m_paging;
    CaptionGlyphOutlines m_glyphOutlines;
    std::shared_ptr<FramePool> m_pool;

    mutable std::mutex m_settledLock;  // guards m_settled and m_drawCount
    std::shared_ptr<const Settled> m_settled;
    long m_drawCount = 0;

    // Laid-out pages are kept per thread and never drawn by another: Qt's paths and fonts fill
    // caches of their own lazily while being drawn, which is not safe on one object from two
    // threads at once. Finished pictures (layers, the resting page) are plain pixels and shared.
    static constexpr std::size_t maxLayoutThreads = 8;
    std::mutex m_layoutLock;  // guards m_laidOut and m_layers
    std::vector<std::pair<std::thread::id, std::shared_ptr<const LaidOut>>> m_laidOut;
    std::shared_ptr<const Layers> m_layers;

    std::mutex m_previewLock;  // guards m_previews
    std::unordered_map<std::string, QImage> m_previews;
};

}  // namespace tessary
