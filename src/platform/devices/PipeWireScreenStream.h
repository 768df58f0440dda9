#pragma once

// Private to the devices layer: a screen stream that reads a PipeWire video node.

#include "platform/devices/ScreenStream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace tessary {

// The newest whole picture of a node, upright at its own size, kept from one of its streams to
// the next: a compositor that sends only what changed sends a new stream of the same client
// nothing while the screen stays still.
struct KeptScreenPicture {
    std::mutex lock;  // guards picture
    Frame picture;
};

struct PipeWireScreenSource {
    std::uint32_t node = 0;  // the node the portal granted
    Rect frame;              // where its content lies, in the compositor's logical pixels
    // A fresh connection to the PipeWire server that may see the node (one per stream).
    std::function<Result<int, DeviceError>()> openRemote;
    // Where the pointer is, in `frame`'s coordinates, whenever the stream says (cursor metadata).
    std::function<void(Point)> onPointer;
    // Shared by the streams of one source, across choices of the same display; none: nothing is kept.
    std::shared_ptr<KeptScreenPicture> kept;
    // Told when the stream starts running and when it stops (by itself or asked), once each,
    // and of every picture it hands over; on any thread.
    std::function<void(bool running)> onRunning;
    std::function<void(const Frame&)> onPicture;
};

// Reads raw BGRx/BGRA pictures from a PipeWire node (shared memory, MemFd or MemPtr), turns
// them upright and cut to the compositor's crop, scaled to the configured size, and hands the
// newest one to the frame handler on the stream's PipeWire thread (named after the screen
// output's label). A compositor sends a picture only when the screen changed: a still screen
// delivers nothing new and the receiver keeps the last one. So the stream holds the newest
// buffer back from the compositor (when it has buffers to spare) to deliver it again at a new
// size, and a stream that starts on a still screen delivers the picture its source's last
// stream left. When the node goes away (sharing
// stopped, the portal or compositor quit) the stream stops by itself and calls its stop
// handler with sharingEnded, on the PipeWire thread.
class PipeWireScreenStream final : public ScreenStream {
public:
    PipeWireScreenStream(PipeWireScreenSource source, ScreenStreamConfiguration configuration, StopHandler onStop);
    ~PipeWireScreenStream() override;

    Status<DeviceError> addScreenOutput(FrameHandler handler, std::string queueLabel) override;
    Status<DeviceError> addAudioOutput(AudioHandler handler, std::string queueLabel) override;
    Status<DeviceError> startCapture() override;
    void stopCapture() override;
    Status<DeviceError> updateConfiguration(const ScreenStreamConfiguration& configuration) override;

    struct Private;

private:
    std::unique_ptr<Private> d;
};

}  // namespace tessary
