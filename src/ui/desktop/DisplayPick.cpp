#include "ui/desktop/DisplayPick.h"

#include "ui/desktop/DesktopImages.h"
#include "ui/desktop/DesktopLog.h"

#include "platform/core/QtGeometry.h"
#include "platform/devices/ScreenStream.h"
#include "studio/ScreenGeometry.h"
#include "studio/ScreenSources.h"
#include "studio/StudioModel.h"

#include <QGuiApplication>
#include <QScreen>

#include <unistd.h>

#include <algorithm>

namespace tessary {

DisplayPick::DisplayPick(StudioModel& model, std::shared_ptr<ScreenCaptureService> screens, QQmlEngine& engine, QObject* parent)
    : QObject(parent), m_model(&model), m_screens(std::move(screens)), m_engine(engine) {
    m_finder = new SharedScreenFinder(this);
}

DisplayPick::~DisplayPick() { *m_alive = false; }

std::uint64_t DisplayPick::restart() {
    m_finder->cancel();
    m_sharedPicture = 0;
    clearProblem();
    return ++m_serial;
}

void DisplayPick::clearProblem() {
    m_problem.clear();
    m_choosingAgainHelps = false;
}

bool DisplayPick::listed(const Result<ShareableContent, DeviceError>& content) {
    if (!content) {
        qCInfo(logDesktop) << "no screen content:" << QString::fromStdString(content.error().detail);
        m_problem = QString::fromStdString(content.error().message());
        m_choosingAgainHelps = m_choosesInPicker && StudioModel::screenChoiceHelps(content.error().code);
        return false;
    }
    take(*content);
    return true;
}

void DisplayPick::take(const ShareableContent& content) {
    m_displays = content.displays;
    ScreenSources::place(m_displays, m_choosesInPicker);
    m_mainDisplay = content.mainDisplayID;
}

void DisplayPick::list(std::function<void(bool)> then) {
    if (m_screens->answersAtOnce()) {
        // The display server lists its screens at once.
        m_choosesInPicker = m_screens->abilities().choosesInPicker;
        then(listed(m_screens->shareableContent(true, true)));
        return;
    }
    if (!m_model) return;
    // Asked off the GUI thread; the desktop's offer lands before the listing.
    m_model->listScreenContent(
        [this, alive = m_alive, serial = m_serial, then = std::move(then)](Result<ShareableContent, DeviceError> content) {
            if (!*alive || !current(serial) || !m_model) return;
            m_choosesInPicker = m_model->screenChosenInPicker();
            then(listed(content));
        });
}

void DisplayPick::findShared(bool picture, SharedScreenFinder::MarkPanel markPanel, std::function<void()> done) {
    // The portal gives the chosen display's size, and its place only where it can: among
    // screens of that size (in the desktop's units or in their own pixels, turned or not) the
    // display is found by the marks its picture shows.
    if (m_displays.empty()) {
        done();
        return;
    }
    const ShareableDisplay shared = m_displays.front();
    std::vector<QScreen*> candidates;
    if (!shared.placed) {
        const QList<QScreen*> screens = QGuiApplication::screens();
        const std::vector<ScreenGeometry> geometry = ScreenGeometry::all();
        for (qsizetype i = 0; i < screens.size() && std::size_t(i) < geometry.size(); ++i)
            if (geometry[std::size_t(i)].hasSize(shared.frame.size, true)) candidates.push_back(screens[i]);
    }
    if (candidates.size() < 2 && !picture) {
        done();
        return;
    }
    m_finder->find(
        m_screens, shared, candidates, picture, std::move(markPanel),
        [this, serial = m_serial, shared, done = std::move(done)](SharedScreenFinder::Answer answer) {
            if (!current(serial)) return;
            if (!shared.placed && answer.screen) {
                const Rect frame = rectOf(answer.screen->geometry());
                m_screens->place(shared.displayID, frame);
                // The listing the service now gives, without asking it again off the
                // GUI thread; recorded at the screen's own pixels.
                for (ShareableDisplay& d : m_displays)
                    if (d.displayID == shared.displayID) {
                        d.pointPixelScale = ShareableDisplay::pixelScale(shared.frame.size, frame.size);
                        d.frame = frame;
                        d.placed = true;
                    }
                ScreenSources::place(m_displays, m_choosesInPicker);
            }
            if (!answer.picture.isNull()) {
                ++m_snapshotSerial;
                DesktopImages::on(m_engine, DesktopImages::Kind::snapshot)->setSnapshot(shared.displayID, answer.picture);
                m_sharedPicture = shared.displayID;
            }
            done();
        });
}

QString DisplayPick::snapshotUrl(std::uint32_t display) const {
    return QStringLiteral("image://desktopsnapshot/%1?%2").arg(display).arg(m_snapshotSerial);
}

void DisplayPick::takeSnapshots(std::function<void(std::uint32_t, const QString&)> late) {
    // Without a compositor the area overlay cannot be see-through: it shows the displays as they
    // are now, without this application's windows, under its dimming.
    auto* images = DesktopImages::on(m_engine, DesktopImages::Kind::snapshot);
    const ShareableApplication self{int(getpid()), {}, {}};
    const int serial = ++m_snapshotSerial;
    for (const ShareableDisplay& d : m_displays) {
        ScreenStreamConfiguration c;
        c.width = std::max(1, d.width());
        c.height = std::max(1, d.height());
        c.showsCursor = false;
        const ContentFilter filter = ContentFilter::display(d, {self});
        if (m_screens->answersAtOnce()) {
            auto frame = m_screens->captureImage(filter, c);
            if (!frame) {
                qCInfo(logDesktop) << "no snapshot of display" << d.displayID << QString::fromStdString(frame.error().detail);
                continue;
            }
            images->setSnapshot(d.displayID, frame->image().copy());
            continue;
        }
        // A picture from the desktop's screen cast comes when it comes: the overlay of its
        // display shows it then, if the same pick is still under way.
        if (!m_model) continue;
        m_model->takeScreenPicture(
            filter, c.width, c.height,
            [this, alive = m_alive, images, serial, late, id = d.displayID](Result<QImage, DeviceError> picture) {
                if (!*alive || serial != m_snapshotSerial) return;
                if (!picture) {
                    qCInfo(logDesktop) << "no snapshot of display" << id << QString::fromStdString(picture.error().detail);
                    return;
                }
                images->setSnapshot(id, std::move(*picture));
                late(id, QStringLiteral("image://desktopsnapshot/%1?%2-late").arg(id).arg(serial));
            });
    }
}

std::uint32_t DisplayPick::displayID(const QScreen* screen) const {
    if (!screen) return m_mainDisplay;
    for (const ShareableDisplay& d : m_displays)
        if (QString::fromStdString(d.name) == screen->name()) return d.displayID;
    const Rect g = rectOf(screen->geometry());
    for (const ShareableDisplay& d : m_displays)
        if (d.frame == g) return d.displayID;
    if (m_choosesInPicker) {
        // The desktop's picker shares one display: another screen is none that can be recorded,
        // and neither is one it was not told apart from (the same size, no place). The one
        // screen there is is the one shared, whatever size the portal gave (a scaled output).
        if (QGuiApplication::screens().size() == 1)
            for (const ShareableDisplay& d : m_displays)
                if (!d.placed) return d.displayID;
        return 0;
    }
    return m_mainDisplay;
}

QScreen* DisplayPick::screenOf(std::uint32_t display) const {
    for (QScreen* s : QGuiApplication::screens())
        if (displayID(s) == display) return s;
    return nullptr;
}

std::optional<Rect> DisplayPick::frameOf(std::uint32_t display) const {
    for (const ShareableDisplay& d : m_displays)
        if (d.displayID == display) return d.frame;
    if (QScreen* s = screenOf(display)) return rectOf(s->geometry());
    return std::nullopt;
}

QString DisplayPick::title(std::uint32_t display) const {
    if (m_choosesInPicker) {
        // Output names mean nothing to a person here (XWayland calls every screen "XWAYLAND" and
        // a number): among several screens the display is told by its place, where that is known
        // (screens of one size the portal did not place are alike).
        const auto shared = std::find_if(m_displays.begin(), m_displays.end(),
                                         [&](const ShareableDisplay& d) { return d.displayID == display; });
        if (QGuiApplication::screens().size() > 1 && shared != m_displays.end() && shared->placed)
            return QStringLiteral("Display at %1, %2").arg(int(shared->frame.x())).arg(int(shared->frame.y()));
        return QStringLiteral("Display");
    }
    if (QScreen* s = screenOf(display)) return s->name();
    return QStringLiteral("Display");
}

}  // namespace tessary

#include "moc_DisplayPick.cpp"
