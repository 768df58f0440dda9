#pragma once

// Sound fixtures of the sound effects' tests: movies with generated sound tracks written by our
// own writer, decoded sound, and levels measured on it.

#include "platform/media/Pcm.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace tessary::soundtest {

// A generated track: `channels` channels at 48 kHz, the value of sample i (the same on every
// channel) given by `signal`.
struct TrackSpec {
    int channels = 1;
    std::function<float(std::int64_t)> signal;
};

// Writes a sound-only MP4 of `seconds` with one AAC track per spec; fails the test on error.
void writeSoundMovie(const QString& path, double seconds, const std::vector<TrackSpec>& tracks);

// A voice-like sound: a 180 Hz buzz with four overtones at about -16.6 dBFS RMS, on for the
// first 0.6 s of every second and off for the rest.
float voice(std::int64_t i);
// White noise, uniform in -amplitude ... amplitude, the same sequence for the same seed.
std::function<float(std::int64_t)> whiteNoise(float amplitude, unsigned seed = 7);
// A sine at `hertz`, peak `amplitude`.
std::function<float(std::int64_t)> sine(double hertz, double amplitude);

// The file's first sound track (or the track with `trackId`), mono float at `rate`.
std::vector<float> decodeMono(const QString& path, int rate = 48000, int trackId = 0);

// RMS level in dBFS of samples [from, to) seconds, on `rate`.
double rmsDb(const std::vector<float>& s, double from, double to, int rate = 48000);
// The same averaged (as power) over the stretch [from, to) of every second in [first, last).
double rmsDbEverySecond(const std::vector<float>& s, double from, double to, int first, int last, int rate = 48000);

}  // namespace tessary::soundtest
