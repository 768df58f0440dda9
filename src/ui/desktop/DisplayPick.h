#pragma once

#include "ui/desktop/SharedScreenFinder.h"

#include "platform/core/Geometry.h"
#include "platform/devices/ShareableContent.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QQmlEngine;
class QScreen;

namespace tessary {

class ScreenCaptureService;
class StudioModel;

// The displays a pick in desktop mode is made among: listed by the display server, or the one
// the desktop's picker shares, found on the screen it is (by its size and place as the
// compositor lays it out, else by marks), with how a person knows each and the pictures the
// area overlays show beneath their dimming.
//
// Each pick restarts it: an answer that comes for an earlier pick is dropped. GUI thread only;
// the model must outlive it.
class DisplayPick : public QObject {
    Q_OBJECT

public:
    DisplayPick(StudioModel& model, std::shared_ptr<ScreenCaptureService> screens, QQmlEngine& engine,
                QObject* parent = nullptr);
    ~DisplayPick() override;

    // Starts anew: a find under way ends, the problem and the shared display's picture are
    // forgotten. Returns the pick's number, which current() tells apart from later ones.
    std::uint64_t restart();
    bool current(std::uint64_t pick) const { return pick == m_serial; }

    // Lists the displays, off the GUI thread where the desktop's picker may ask the person, and
    // calls `then` with whether they were listed (problem() says why not), unless another pick
    // began meanwhile.
    void list(std::function<void(bool listed)> then);
    // The displays of a listing the display server gave with its windows.
    void take(const ShareableContent& content);
    // With the display the desktop's picker chose: finds out which screen it is where its size
    // and place do not tell, and (`picture`) reads what it shows before any overlay covers it;
    // then calls `done`, unless another pick began meanwhile. `markPanel` makes the panels that
    // show the screens' marks.
    void findShared(bool picture, SharedScreenFinder::MarkPanel markPanel, std::function<void()> done);
    // Pictures of every display without this application's windows, for area overlays that
    // cannot be see-through. One that comes late is told to `late` with its image's address.
    void takeSnapshots(std::function<void(std::uint32_t display, const QString& url)> late);
    // The address of a display's picture: the shared display's (see findShared) or a snapshot's.
    QString snapshotUrl(std::uint32_t display) const;
    // The display whose picture findShared read; 0: none.
    std::uint32_t sharedPicture() const { return m_sharedPicture; }

    const std::vector<ShareableDisplay>& displays() const { return m_displays; }
    // Whether the desktop's picker chooses the one display there is to record.
    bool choosesInPicker() const { return m_choosesInPicker; }
    void setChoosesInPicker(bool on) { m_choosesInPicker = on; }
    // Why the pick has nothing to offer (no portal, sharing refused or failed); empty when the
    // displays were listed.
    const QString& problem() const { return m_problem; }
    // Whether asking the desktop's picker again can mend problem().
    bool choosingAgainHelps() const { return m_choosingAgainHelps; }
    void clearProblem();

    // The display id of a screen: the display server's id of the output of that name (or that
    // frame), else the main display's; with the desktop's picker, 0 for a screen not shared.
    std::uint32_t displayID(const QScreen* screen) const;
    QScreen* screenOf(std::uint32_t display) const;
    // Where a display lies on the desktop, in its units.
    std::optional<Rect> frameOf(std::uint32_t display) const;
    // A display's name as a person knows it.
    QString title(std::uint32_t display) const;

private:
    bool listed(const Result<ShareableContent, DeviceError>& content);

    QPointer<StudioModel> m_model;
    std::shared_ptr<ScreenCaptureService> m_screens;
    QQmlEngine& m_engine;
    SharedScreenFinder* m_finder = nullptr;
    std::vector<ShareableDisplay> m_displays;
    std::uint32_t m_mainDisplay = 0;
    bool m_choosesInPicker = false;
    QString m_problem;
    bool m_choosingAgainHelps = false;
    std::uint64_t m_serial = 0;
    int m_snapshotSerial = 0;
    std::uint32_t m_sharedPicture = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace tessary
