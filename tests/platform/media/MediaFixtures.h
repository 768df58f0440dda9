#pragma once

// Fixtures for the media tests: pictures that carry their frame number, tones, a movie made
// with our own writer, and ffprobe's view of a file.

#include "platform/image/Frame.h"
#include "platform/json/Json.h"
#include "platform/media/MovieWriter.h"
#include "platform/media/Pcm.h"
#include "support/MediaProbe.h"

#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <vector>

namespace tessary::fixtures {

// Frame numbers are painted as 8 bits in blocks across the top half (white 1, black 0), over
// a lower half of fixed colours: red, green, blue and mid grey quarters.
constexpr int codeBits = 8;
void paintFrameNumber(const Frame& frame, int number);
// Reads the number back; -1 when a block is neither clearly white nor clearly black.
int readFrameNumber(const Frame& frame);

// `frames` frames of a sine tone, interleaved, the same on every channel.
std::vector<float> tone(double frequency, int sampleRate, int channels, int frames, double amplitude = 0.5,
                        std::int64_t firstFrame = 0);

struct FixtureOptions {
    int width = 320;
    int height = 240;
    int fps = 30;
    double seconds = 2;
    VideoCodec codec = VideoCodec::h264;
    MovieFileType fileType = MovieFileType::mp4;
    std::int64_t bitrate = 1'000'000;
    int keyFrameInterval = 60;
    std::vector<AudioSettings> audio;  // each track gets a 1 kHz tone
    bool crashSafe = true;
    bool optimizeForNetworkUse = true;
    bool video = true;  // false: a sound-only file
    bool preferHardware = false;
    int dropEvery = 0;  // above 1: every n-th frame is left out, as a capture under load drops them
};
// The time the fixture's session starts on the writer's clock (like a host clock reading).
MediaTime fixtureClockStart();
// Writes a fixture movie with our writer; fails the current test on error.
void writeFixture(const QString& path, const FixtureOptions& options);

// ffprobe -show_streams -show_format as JSON; null on failure.
Json ffprobe(const QString& path);
// Presentation times (seconds) and key flags of the video packets, in presentation order.
struct PacketFlag {
    double time;
    bool key;
};
std::vector<PacketFlag> videoPackets(const QString& path);
// Top-level box types of an MP4 or QuickTime file, in file order.
using probe::topLevelBoxes;

}  // namespace tessary::fixtures
