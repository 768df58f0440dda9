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
#include <optional>
#include <thread>

namespace tessary {
namespace {

// Pictures read for the marks: the first may still be from before the marks were composited,
// and a display without any mark in it (the shared one is not among the candidates) ends there.
constexpr int kMarkPictures = 8;
constexpr auto kBetweenPictures = std::chrono::milliseconds(150);

std::optional<Frame> pictureOf(ScreenCaptureService& screens, const ShareableDisplay& display) {
    ScreenStreamConfiguration c;
    c.width = std::max(1, display.width());
    c.height = std::max(1, display.height());
    c.showsCursor = false;
    auto frame = screens.captureImage(ContentFilter::display(display), c);
    if (!frame) {
        qCInfo(logDesktop) << "no picture of the shared display:" << QString::fromStdString(frame.error().detail);
        return std::nullopt;
    }
    return *std::move(frame);
}

}  // namespace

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
    m_picture = QImage();
    if (!picture) {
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
    const Size size{m_display.frame.width(), m_display.frame.height()};
    const int marks = int(m_marks.size());
    offThread<int>(
        [screens = m_screens, display = m_display, size, marks] {
            for (int i = 0; i < kMarkPictures; ++i) {
                if (i > 0) std::this_thread::sleep_for(kBetweenPictures);
                auto frame = pictureOf(*screens, display);
                if (!frame) return -1;
                if (const auto found = ScreenMark::find(*frame, size, marks)) return *found;
            }
            return -1;
        },
        [this](int found) {
            if (found < 0) qCInfo(logDesktop) << "the shared display shows none of the screens' marks";
            finish(found >= 0 && found < int(m_candidates.size()) ? m_candidates[std::size_t(found)] : nullptr);
        });
}

void SharedScreenFinder::finish(QScreen* screen) {
    takeMarksDown();
    auto done = std::move(m_done);
    m_done = nullptr;
    ++*m_serial;
    if (screen) qCInfo(logDesktop) << "the shared display is the screen" << screen->name() << screen->geometry();
    if (done) done(Answer{screen, std::move(m_picture)});
}

void SharedScreenFinder::cancel() {
    ++*m_serial;
    m_done = nullptr;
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
