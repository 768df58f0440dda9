#pragma once

#include "platform/core/Geometry.h"
#include "platform/core/Result.h"
#include "platform/devices/DeviceError.h"
#include "platform/devices/ShareableContent.h"
#include "platform/image/Frame.h"
#include "platform/media/Pcm.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tessary {

class Settings;

// How finely the server samples the content: best (every pixel) or nominal (one per point).
// On X11 a point is a pixel, so both read the same pixels.
enum class CaptureResolution { automatic = 1, best, nominal };

// A frame interval as value / timescale seconds (1/60 is {1, 60}).
struct FrameInterval {
    long value = 1;
    long timescale = 60;
    double seconds() const { return timescale > 0 ? double(value) / double(timescale) : 0.0; }
    friend bool operator==(const FrameInterval&, const FrameInterval&) = default;
};

struct ScreenStreamConfiguration {
    int width = 1920;  // pixels of the delivered frames
    int height = 1080;
    FrameInterval minimumFrameInterval{1, 60};
    bool showsCursor = true;
    int queueDepth = 3;  // frames the stream may have in flight before it reuses memory
    CaptureResolution captureResolution = CaptureResolution::automatic;
    // Part of the filtered display to capture, in its points with the origin at its top-left
    // corner; ignored for window filters.
    std::optional<Rect> sourceRect;
    bool capturesAudio = false;
    int sampleRate = 48000;
    int channelCount = 2;
    // The sound this process plays cannot be told apart in a sink's monitor; the application
    // plays no sound while it records instead.
    bool excludesCurrentProcessAudio = false;

    // Every side from 1 to 16384 pixels, a positive frame interval and, with sound, a positive
    // rate and channel count; otherwise invalidConfiguration, which every stream refuses.
    Status<DeviceError> check() const {
        if (width < 1 || height < 1 || width > 16384 || height > 16384 || minimumFrameInterval.value <= 0 ||
            minimumFrameInterval.timescale <= 0)
            return DeviceError{DeviceErrorCode::invalidConfiguration, "size or frame interval out of range"};
        if (capturesAudio && (sampleRate <= 0 || channelCount <= 0))
            return DeviceError{DeviceErrorCode::invalidConfiguration, "audio format out of range"};
        return {};
    }
};

// Why a frame was delivered; only `complete` frames carry new content.
enum class ScreenFrameStatus { complete = 0, idle, blank, suspended, started, stopped };

// What the stream tells about one frame.
struct ScreenFrameInfo {
    ScreenFrameStatus status = ScreenFrameStatus::complete;
    // Where the captured content lies in the frame, in points of the content; the pixels are
    // this rectangle times scaleFactor (points to pixels) times contentScale (the fit into the
    // frame).
    std::optional<Rect> contentRect;
    std::optional<double> scaleFactor;
    std::optional<double> contentScale;
    double displayTime = 0;  // hostTimeSeconds() when the picture was taken
};

// One delivered screen sample: the picture (premultiplied BGRA, opaque) and its information.
struct ScreenSample {
    Frame frame;
    ScreenFrameInfo info;
};

// A running capture of one content filter. Frames are delivered on a thread named after the
// screen output's queue label, sound on a thread named after the audio output's label. When the
// content goes away (the window closed, the application quit, the display was disconnected)
// the stream stops by itself and calls its stop handler on the capture thread.
class ScreenStream {
public:
    using FrameHandler = std::function<void(const ScreenSample&)>;
    // Sound: 32-bit float PCM at the configured rate and channels, timed on the capture clock.
    using AudioHandler = std::function<void(const PcmView&)>;
    using StopHandler = std::function<void(const DeviceError&)>;

    virtual ~ScreenStream() = default;

    // Before startCapture: where frames and sound go. A second output of a type fails.
    virtual Status<DeviceError> addScreenOutput(FrameHandler handler, std::string queueLabel) = 0;
    virtual Status<DeviceError> addAudioOutput(AudioHandler handler, std::string queueLabel) = 0;
    // Starts delivering; returns once capture runs (or failed: then nothing runs).
    virtual Status<DeviceError> startCapture() = 0;
    // Stops delivering; when it returns no handler runs any more. Safe to call twice, or after
    // the stream stopped by itself.
    virtual void stopCapture() = 0;
    // Changes the size, rate, resolution or cursor of a running stream without restarting it.
    virtual Status<DeviceError> updateConfiguration(const ScreenStreamConfiguration& configuration) = 0;
};

class PointerState;

// What a display server lets an application do around its screen capture. X11 allows all of
// it; a Wayland session's portal lets the compositor's own picker choose the one display or
// window that may be recorded, and keeps clicks and other clients' windows to itself.
struct ScreenCaptureAbilities {
    // The user chooses the source in the desktop's picker, not from the application's list;
    // the listing holds only the chosen source.
    bool choosesInPicker = false;
    // Single windows can be chosen.
    bool capturesWindows = true;
    // The stream leaves the pointer out and tells where it is, so the application draws (and
    // restyles) it; otherwise the pointer is part of the captured pictures.
    bool reportsPointer = true;
    // Mouse clicks can be observed.
    bool reportsClicks = true;
    // This application's own windows can be kept out of a display's frames.
    bool hidesOwnWindows = true;
    friend bool operator==(const ScreenCaptureAbilities&, const ScreenCaptureAbilities&) = default;
};

// The display server's screen capture: content listing, streams and single pictures.
// One implementation per display server, chosen at run time by standard().
class ScreenCaptureService {
public:
    virtual ~ScreenCaptureService() = default;

    // By the session (currentDisplaySession()): the desktop portal's service on Wayland, the
    // X11 service on X11; a service whose every call fails with displayServerUnavailable
    // (and reports it from available()) when neither can be reached. One for the process, made
    // by the first call of either.
    static std::shared_ptr<ScreenCaptureService> standard();
    // The same, made now, keeping the portal's permission to record the same source again in
    // `settings` between runs (which must outlive every use of the screen). The application
    // calls it once as it starts, before anything uses the screen; made by standard() alone,
    // the permission lasts for the run.
    static std::shared_ptr<ScreenCaptureService> standard(Settings& settings);

    virtual ScreenCaptureAbilities abilities() { return {}; }
    // Whether abilities() and shareableContent() answer at once, from the display server alone;
    // false where they wait for another process (the desktop's portal, its picker, PipeWire),
    // which no caller on the GUI thread may wait for.
    virtual bool answersAtOnce() const { return true; }
    // Where the pointer is, when this service knows it better than the display server's own
    // reader (a portal stream's pointer positions); none: PointerState::open().
    virtual std::shared_ptr<PointerState> pointer() { return nullptr; }
    // Forgets the source the user chose in the desktop's picker (and the permission to record
    // it again without asking), so the next listing shows the picker. Nothing without a picker.
    virtual void chooseAgain() {}
    // Where the display `displayID` the desktop's picker chose lies (its global frame), found
    // out by the caller where the listing could not say (ShareableDisplay::placed false):
    // listings report it there, placed, until the source is chosen again. Nothing where
    // listings place every display themselves.
    virtual void place(std::uint32_t displayID, const Rect& frame) { (void)displayID, (void)frame; }
    // While interrupted (the application is quitting), calls that wait for the desktop (its
    // portal and picker, a still picture) return at once with an error and new ones do not
    // wait. Nothing where nothing waits for the desktop.
    virtual void interrupt(bool interrupted) { (void)interrupted; }

    virtual Status<DeviceError> available() = 0;
    virtual Result<ShareableContent, DeviceError> shareableContent(bool excludeDesktopWindows, bool onScreenWindowsOnly) = 0;
    // A stream that has not started yet; `onStop` is called when it stops by itself.
    virtual Result<std::unique_ptr<ScreenStream>, DeviceError> makeStream(const ContentFilter& filter,
                                                                          const ScreenStreamConfiguration& configuration,
                                                                          ScreenStream::StopHandler onStop) = 0;
    // One picture of the filter's content at the configuration's size.
    virtual Result<Frame, DeviceError> captureImage(const ContentFilter& filter,
                                                    const ScreenStreamConfiguration& configuration) = 0;
};

}  // namespace tessary
