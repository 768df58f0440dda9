#pragma once

#include "platform/core/Result.h"
#include "platform/devices/DeviceError.h"
#include "platform/media/Pcm.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessary {

// A PulseAudio source (works the same on PipeWire's Pulse server).
struct AudioSourceInfo {
    std::string name;         // the server's source name: stable, used as the device's id
    std::string description;  // shown to the user
    int channelCount = 0;
    int sampleRate = 0;
    bool isMonitor = false;  // the monitor of a sink: the sound the computer plays
};

namespace pulse {
// Sources that are not monitors of sinks (microphones and line inputs), in the server's order.
Result<std::vector<AudioSourceInfo>, DeviceError> inputSources();
// The monitor source of the default sink, and the default source.
Result<std::string, DeviceError> defaultSinkMonitor();
Result<std::string, DeviceError> defaultSource();
// Information about one source; deviceDisconnected when there is none of that name.
Result<AudioSourceInfo, DeviceError> source(const std::string& name);
// accessDenied when the server refuses this client, soundServerUnavailable when none answers.
Status<DeviceError> reachable();
}  // namespace pulse

// One recording stream from a PulseAudio source, delivering 32-bit float buffers with
// capture-clock times on its own thread (a threaded main loop named after `threadLabel`). Keeps the average
// power of each captured channel of the latest buffer for level meters.
class AudioCapture {
public:
    struct Options {
        std::string source;  // a source name; empty means the server's default source
        int sampleRate = 48000;
        int channelCount = 0;       // channels read from the source; 0 = the source's own count
        int deliveredChannels = 0;  // channels handed on; 1 mixes down to mono, 0 = as read
        std::string threadLabel = "app.tessary.audio";
    };
    // Gets 32-bit float PCM timed on the capture clock (hostMediaTime()); the view is valid
    // during the call only.
    using Handler = std::function<void(const PcmView&)>;

    // Returns once the stream records (or failed: nothing runs then). The handler runs on the
    // stream's thread and must not call stop().
    static Result<std::unique_ptr<AudioCapture>, DeviceError> start(const Options& options, Handler handler);
    ~AudioCapture();
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;

    // Stops the stream; when it returns the handler is not running and never runs again.
    void stop();
    int channelCount() const;
    // Average power in decibels of full scale of each captured channel over the latest buffer,
    // −160 for silence; empty before the first buffer.
    std::vector<float> channelLevels() const;

    struct Impl;

private:
    explicit AudioCapture(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace tessary
