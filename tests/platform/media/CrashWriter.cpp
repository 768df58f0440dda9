// Helper process for the crash-safety test: writes a real-time movie (numbered frames and a
// tone, paced like a capture) until it is killed. Prints "started" once writing has begun.

#include "platform/media/MovieWriter.h"

#include "MediaFixtures.h"

#include <chrono>
#include <cstdio>
#include <thread>

using namespace tessary;

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    MovieWriterSettings s;
    s.path = QString::fromLocal8Bit(argv[1]);
    s.video = VideoSettings{VideoCodec::h264, 320, 240, 30, 1'000'000, 0, 60};
    s.audio = {AudioSettings{AudioCodec::aac, 48000, 1, 128000}};
    s.realTime = true;
    MovieWriter writer(s);
    if (!writer.start()) return 1;
    const auto origin = std::chrono::steady_clock::now();
    writer.startSession(MediaTime::zero(30));
    std::printf("started\n");
    std::fflush(stdout);
    Frame frame = Frame::allocate(320, 240);
    for (int i = 0;; ++i) {
        std::this_thread::sleep_until(origin + std::chrono::microseconds(std::int64_t(i) * 1'000'000 / 30));
        if (frame.useCount() > 1) frame = Frame::allocate(320, 240);  // still queued: take a fresh one
        fixtures::paintFrameNumber(frame, i % 256);
        writer.appendVideo(frame, MediaTime{i, 30});
        auto sound = fixtures::tone(1000, 48000, 1, 1600, 0.5, std::int64_t(i) * 1600);
        writer.appendAudio(0, PcmView{{48000, 1, SampleFormat::float32},
                                      reinterpret_cast<const std::uint8_t*>(sound.data()),
                                      1600,
                                      MediaTime{std::int64_t(i) * 1600, 48000}});
    }
}
