#include "platform/devices/PulseAudio.h"
#include "platform/devices/SoundPlayback.h"
#include "platform/media/SoundOutput.h"
#include "support/TimeScale.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tessary {
namespace {

// A sound server that takes connections and never says a word, as a stuck one does: the socket
// listens, nothing accepts.
class SilentServer {
public:
    SilentServer() {
        const std::string path = m_dir.filePath(QStringLiteral("native")).toStdString();
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        m_listening = m_fd >= 0 && bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                      listen(m_fd, 16) == 0;
        m_previous = qgetenv("PULSE_SERVER");
        m_hadPrevious = qEnvironmentVariableIsSet("PULSE_SERVER");
        qputenv("PULSE_SERVER", QByteArray("unix:") + QByteArray::fromStdString(path));
    }
    ~SilentServer() {
        if (m_hadPrevious) qputenv("PULSE_SERVER", m_previous);
        else qunsetenv("PULSE_SERVER");
        if (m_fd >= 0) close(m_fd);
    }
    bool listening() const { return m_listening; }

private:
    QTemporaryDir m_dir;
    int m_fd = -1;
    bool m_listening = false;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

// Starts `start` (true when it failed, as it must here) on a thread of its own, left behind if it
// never returns, so that a hang fails the test instead of stopping the run.
std::future<bool> attempt(std::function<bool()> start) {
    auto outcome = std::make_shared<std::promise<bool>>();
    std::future<bool> failed = outcome->get_future();
    std::thread([outcome, start = std::move(start)] { outcome->set_value(start()); }).detach();
    return failed;
}

// Every way the application talks to the sound server gives up on one that never answers,
// saying the server is unavailable, rather than holding its caller (for the song preview, the
// GUI thread) forever.
TEST(SilentSoundServer, EveryConnectionGivesUpInsteadOfWaitingForever) {
    SilentServer server;
    ASSERT_TRUE(server.listening());
    // The answer time is 10 s; all five wait at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(tessary::test::scaled(15000));
    struct Case {
        const char* what;
        std::function<bool()> start;
    };
    const Case cases[] = {
        {"player sound",
         [] {
             return !SoundOutput().start(PcmFormat{48000, 2, SampleFormat::float32}, 0.15).ok();
         }},
        {"scrub sound", [] { return !SoundPlayback::start({}).ok(); }},
        {"microphone",
         [] {
             AudioCapture::Options o;
             o.source = "anything";
             return !AudioCapture::start(o, nullptr).ok();
         }},
        {"source list", [] { return !pulse::inputSources().ok(); }},
        {"reachability",
         [] {
             auto r = pulse::reachable();
             return !r.ok() && r.error().code == DeviceErrorCode::soundServerUnavailable;
         }},
    };
    std::vector<std::future<bool>> attempts;
    for (const Case& c : cases) attempts.push_back(attempt(c.start));
    for (std::size_t i = 0; i < attempts.size(); ++i) {
        const bool over = attempts[i].wait_until(deadline) == std::future_status::ready;
        EXPECT_TRUE(over) << cases[i].what << " still waits on a silent server";
        if (over) {
            EXPECT_TRUE(attempts[i].get()) << cases[i].what << " reported success";
        }
    }
}

}  // namespace
}  // namespace tessary
