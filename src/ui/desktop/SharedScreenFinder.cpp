#include "ui/desktop/SharedScreenFinder.h"

#include "ui/desktop/DesktopLog.h"
#include "ui/desktop/DesktopPanel.h"

#include "platform/core/QtGeometry.h"
#include "platform/devices/ScreenMark.h"
#include "platform/devices/ScreenStream.h"
#include "platform/image/Frame.h"

#include <QColor>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRectF>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace tessary {
namespace {

// How long the stream may take to send its first picture: a busy machine's screen cast starts
// late, and until it sends, nothing can be told of the display.
constexpr auto kStartWait = std::chrono::seconds(20);
// How long, from that picture, the stream may take to show a mark: the compositor may put the
// marks up a while after they were drawn. A display whose pictures hold no mark (the shared one
// is not among the candidates) ends there.
constexpr auto kMarkWait = std::chrono::seconds(5);
// How long it may take to show the display without them, once they were taken down.
constexpr auto kClearWait = std::chrono::seconds(3);

// The whole display at its size, without the pointer.
ScreenStreamConfiguration wholeDisplay(const ShareableDisplay& display) {
    ScreenStreamConfiguration c;
    c.width = std::max(1, display.width());
    c.height = std::max(1, display.height());
    c.showsCursor = false;
    return c;
}

std::optional<Frame> pictureOf(ScreenCaptureService& screens, const ShareableDisplay& display) {
    auto frame = screens.captureImage(ContentFilter::display(display), wholeDisplay(display));
    if (!frame) {
        qCInfo(logDesktop) << "no picture of the shared display:" << QString::fromStdString(frame.error().detail);
        return std::nullopt;
    }
    return *std::move(frame);
}

}  // namespace

// Between the GUI thread and the stream reading the marks, under `lock`. A stream of a still
// display may first hand over the picture its source's last stream left, so every picture is
// looked at, not the first alone.
struct SharedScreenFinder::MarkRead {
    std::mutex lock;
    std::condition_variable changed;
    bool pictured = false;   // the stream sent a picture
    int found = -1;          // the mark seen, once a picture held exactly one
    bool marksDown = false;  // the GUI thread took the marks down
    bool clear = false;      // since then a picture held no mark
    QImage picture;          // that picture, when wanted
    bool ended = false;      // the stream stopped by itself
    bool cancelled = false;
};

SharedScreenFinder::SharedScreenFinder(QObject* parent) : QObject(parent) {}

SharedScreenFinder::~SharedScreenFinder() { cancel(); }

template <class T>
void SharedScreenFinder::offThread(std::function<T()> work, std::function<void(T)> then) {
    const int serial = *m_serial;
    std::weak_ptr<int> current = m_serial;
    QPointer<SharedScreenFinder> self(this);
    // The thread holds the service, never the finder: a finder gone (or a find cancelled) drops
    // the result on the GUI thread, and a read the service cannot end at once ends with it.
    std::thread([work = std::move(work), then = std::move(then), serial, current, self]() mutable {
        T result = work();
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [then = std::move(then), result = std::move(result), serial, current, self]() mutable {
                const auto s = current.lock();
                if (!self || !s || *s != serial) return;
                then(std::move(result));
            },
            Qt::QueuedConnection);
    }).detach();
}

void SharedScreenFinder::find(std::shared_ptr<ScreenCaptureService> screens, const ShareableDisplay& display,
                              std::vector<QScreen*> candidates, bool picture, MarkPanel markPanel,
                              std::function<void(Answer)> done) {
    cancel();
    m_screens = std::move(screens);
    m_display = display;
    m_candidates = std::move(candidates);
    m_markPanel = std::move(markPanel);
    m_done = std::move(done);
    m_wantsPicture = picture;
    m_picture = QImage();
    // Marks are read through a stream that also gives the display without them.
    if (!picture || m_candidates.size() >= 2) {
        showMarks();
        return;
    }
    offThread<QImage>(
        [screens = m_screens, display] {
            auto frame = pictureOf(*screens, display);
            // A still display's cast sends no new picture: the one it gives may be the last one
            // read, from while the marks showed. That is no picture of what it holds.
            if (!frame || ScreenMark::find(*frame, display.frame.size, ScreenMark::kMarks)) return QImage();
            return frame->image().copy();
        },
        [this](QImage image) {
            m_picture = std::move(image);
            showMarks();
        });
}

void SharedScreenFinder::showMarks() {
    if (m_candidates.size() < 2) {
        finish(m_candidates.empty() ? nullptr : m_candidates.front());
        return;
    }
    m_marksDrawn = 0;
    const int count = int(std::min<std::size_t>(m_candidates.size(), ScreenMark::kMarks));
    for (int i = 0; i < count; ++i) {
        QScreen* screen = m_candidates[std::size_t(i)];
        const auto colours = ScreenMark::cells(i);
        QVariantList cells;
        for (int k = 0; k < ScreenMark::kCells; ++k) {
            const Rect r = ScreenMark::cellRect(k, Size{double(screen->geometry().width()),
                                                        double(screen->geometry().height())});
            const ScreenMark::Colour& c = colours[std::size_t(k)];
            cells.push_back(QVariantMap{{QStringLiteral("rect"), QRectF(r.x(), r.y(), r.width(), r.height())},
                                        {QStringLiteral("colour"), QColor(c.red, c.green, c.blue)}});
        }
        DesktopPanel* panel = m_markPanel(screen, cells);
        if (!panel) continue;
        m_marks.push_back(panel);
        // Read once every mark has been drawn at least once.
        connect(
            panel, &QQuickWindow::frameSwapped, this,
            [this] {
                if (++m_marksDrawn == int(m_marks.size())) readMarks();
            },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    if (m_marks.empty()) finish(nullptr);
}

void SharedScreenFinder::readMarks() {
    // Each mark is read at its screen's size on the desktop: the stream gives a scaled output
    // in its own pixels.
    std::vector<Size> sizes;
    for (std::size_t i = 0; i < std::min<std::size_t>(m_candidates.size(), ScreenMark::kMarks); ++i) {
        const QRect g = m_candidates[i]->geometry();
        sizes.push_back(Size{double(g.width()), double(g.height())});
    }
    auto read = std::make_shared<MarkRead>();
    m_read = read;
    QPointer<SharedScreenFinder> self(this);
    offThread<int>(
        [screens = m_screens, display = m_display, sizes, read, self, wantsPicture = m_wantsPicture] {
            auto made = screens->makeStream(ContentFilter::display(display), wholeDisplay(display), [read](const DeviceError&) {
                std::lock_guard guard(read->lock);
                read->ended = true;
                read->changed.notify_all();
            });
            if (!made) {
                qCInfo(logDesktop) << "no stream of the shared display:" << QString::fromStdString(made.error().detail);
                return -1;
            }
            std::unique_ptr<ScreenStream> stream = std::move(*made);
            const auto looked = stream->addScreenOutput(
                [read, sizes, wantsPicture](const ScreenSample& sample) {
                    const int marks = int(sizes.size());
                    // The mark a picture holds, read as on screens of each size.
                    const auto markIn = [&](int among) -> std::optional<int> {
                        for (const Size& size : sizes)
                            if (const auto found = ScreenMark::find(sample.frame, size, among);
                                found && (*found >= marks || sizes[std::size_t(*found)] == size))
                                return found;
                        return std::nullopt;
                    };
                    std::lock_guard guard(read->lock);
                    if (read->cancelled || read->clear) return;
                    if (!read->pictured) {
                        read->pictured = true;
                        read->changed.notify_all();
                    }
                    if (!read->marksDown) {
                        if (read->found >= 0) return;
                        if (const auto found = markIn(marks)) {
                            read->found = *found;
                            read->changed.notify_all();
                        }
                        return;
                    }
                    // A picture still holding a mark is from before they went.
                    if (markIn(ScreenMark::kMarks)) return;
                    if (wantsPicture) read->picture = sample.frame.image().copy();
                    read->clear = true;
                    read->changed.notify_all();
                },
                "app.tessary.screen.marks");
            if (!looked || !stream->startCapture()) return -1;
            // The stream ended by itself, or the find was cancelled: nothing more will come.
            const auto stopped = [&read] { return read->ended || read->cancelled; };
            int found = -1;
            {
                const auto started = std::chrono::steady_clock::now();
                std::unique_lock guard(read->lock);
                const auto over = [&] { return read->found >= 0 || stopped(); };
                const auto since = [&] {
                    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                        .count();
                };
                const bool pictured = read->changed.wait_for(guard, kStartWait, [&] { return read->pictured || over(); });
                const auto firstPicture = since();
                if (pictured && !over()) read->changed.wait_for(guard, kMarkWait, over);
                found = read->found;
                qCInfo(logDesktop).nospace()
                    << "the shared display's marks read: first picture after " << firstPicture << " ms, done after "
                    << since() << " ms" << (read->pictured ? "" : ", no picture came");
            }
            // The GUI thread takes the marks down; the stream then shows the display as it is.
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app,
                    [self, current = std::weak_ptr<MarkRead>(read)] {
                        if (self && self->m_read && self->m_read == current.lock()) self->marksRead();
                    },
                    Qt::QueuedConnection);
            {
                std::unique_lock guard(read->lock);
                read->changed.wait_for(guard, kClearWait + kClearWait, [&] { return read->marksDown || stopped(); });
                if (read->marksDown && !read->changed.wait_for(guard, kClearWait, [&] { return read->clear || stopped(); }))
                    qCInfo(logDesktop) << "the shared display showed no picture without the marks";
            }
            stream->stopCapture();
            return found;
        },
        [this, read](int found) {
            if (found < 0) qCInfo(logDesktop) << "the shared display shows none of the screens' marks";
            {
                std::lock_guard guard(read->lock);
                m_picture = std::move(read->picture);
            }
            finish(found >= 0 && found < int(m_candidates.size()) ? m_candidates[std::size_t(found)] : nullptr);
        });
}

void SharedScreenFinder::marksRead() {
    if (!m_read) return;
    takeMarksDown();
    std::lock_guard guard(m_read->lock);
    m_read->marksDown = true;
    m_read->changed.notify_all();
}

void SharedScreenFinder::finish(QScreen* screen) {
    takeMarksDown();
    m_read.reset();
    auto done = std::move(m_done);
    m_done = nullptr;
    ++*m_serial;
    if (screen) qCInfo(logDesktop) << "the shared display is the screen" << screen->name() << screen->geometry();
    if (done) done(Answer{screen, std::move(m_picture)});
}

void SharedScreenFinder::cancel() {
    ++*m_serial;
    m_done = nullptr;
    if (m_read) {
        std::lock_guard guard(m_read->lock);
        m_read->cancelled = true;
        m_read->changed.notify_all();
    }
    m_read.reset();
    takeMarksDown();
}

void SharedScreenFinder::takeMarksDown() {
    for (DesktopPanel* p : m_marks) {
        p->hide();
        p->deleteLater();
    }
    m_marks.clear();
}

}  // namespace tessary

#include "moc_SharedScreenFinder.cpp"
