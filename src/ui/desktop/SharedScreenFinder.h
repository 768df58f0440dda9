#pragma once

#include "platform/devices/ShareableContent.h"

#include <QImage>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QScreen;

namespace tessary {

class DesktopPanel;
class ScreenCaptureService;

// Finds out which screen the display chosen in the desktop's picker is, where the portal's
// answer cannot tell (it gives every display's size at 0, 0: screens of one size are alike),
// and what that display shows before any overlay covers it.
//
// Each candidate screen shows its own mark (ScreenMark) in a panel made by the caller; one
// stream of the shared display is read off the GUI thread until a picture holds exactly one
// mark, and once the marks are down until a picture holds none (the display as it is, and the
// picture the display's next stream starts from), each wait bounded in time. A display never
// told apart is no screen: nothing is guessed.
//
// GUI thread only. The answer comes on the GUI thread, once per find(), unless cancel() or the
// finder's end came first.
class SharedScreenFinder : public QObject {
    Q_OBJECT

public:
    struct Answer {
        QScreen* screen = nullptr;  // the screen the shared display shows; none when not told apart
        QImage picture;             // the display before the marks, when asked for (none if it failed)
    };
    // Makes a see-through, click-through panel covering `screen` that shows `cells` (QML
    // ScreenMark's list of {rect, colour}); the finder shows and deletes it.
    using MarkPanel = std::function<DesktopPanel*(QScreen* screen, const QVariantList& cells)>;

    explicit SharedScreenFinder(QObject* parent = nullptr);
    ~SharedScreenFinder() override;

    // `candidates`: the screens the display may be (two or more to tell apart, else none is
    // marked and the answer's screen is the one candidate, or none). `picture`: also answer
    // with a picture of the display without any mark.
    void find(std::shared_ptr<ScreenCaptureService> screens, const ShareableDisplay& display,
              std::vector<QScreen*> candidates, bool picture, MarkPanel markPanel, std::function<void(Answer)> done);
    // Ends a find() in progress without its answer and takes its marks down.
    void cancel();
    bool finding() const { return m_done != nullptr; }

private:
    struct MarkRead;

    void showMarks();
    void readMarks();
    void marksRead();
    void finish(QScreen* screen);
    void takeMarksDown();
    // Runs `work` on a thread of its own and hands its result to `then` on the GUI thread, if
    // this find is still the one running then.
    template <class T>
    void offThread(std::function<T()> work, std::function<void(T)> then);

    std::shared_ptr<ScreenCaptureService> m_screens;
    ShareableDisplay m_display;
    std::vector<QScreen*> m_candidates;
    MarkPanel m_markPanel;
    std::function<void(Answer)> m_done;
    std::vector<DesktopPanel*> m_marks;
    int m_marksDrawn = 0;
    bool m_wantsPicture = false;
    QImage m_picture;
    // What the stream reading the marks found; shared with its thread, told of a cancel.
    std::shared_ptr<MarkRead> m_read;
    // Bumped by every find() and cancel(): an answer of an older one is dropped.
    std::shared_ptr<int> m_serial = std::make_shared<int>(0);
};

}  // namespace tessary
