#pragma once

#include "effects/VoiceIsolationError.h"
#include "platform/core/Result.h"
#include "platform/media/MediaError.h"
#include "platform/media/Pcm.h"

#include <QString>

#include <functional>
#include <optional>
#include <stop_token>

namespace tessary {

// Cleans up the microphone sound of a recording offline, faster than real time, into the
// cleaned-voice sidecar ".edits/<movie file name>.voice.m4a": a mono AAC file (48 kHz,
// 128 kbit/s) as long as the whole movie, on the movie's timeline. The sound runs through an
// FFmpeg filter chain: a high-pass against rumble, a spectral denoiser set to the recording's
// own noise floor (measured in a first pass over the quietest stretches) and a gentle loudness
// leveller for speech.
//
//   std::stop_source stop;
//   auto done = VoiceIsolation::process(movie, std::nullopt, 1.0f,
//                                       [](double f) { emit progress(f); }, stop.get_token());
//
// The destination changes only when the cleanup succeeds: the result is written to a hidden
// temporary file in the destination's folder and renamed over the destination at the end. A
// failed or stopped run leaves whatever was there before and removes its temporary file.
namespace VoiceIsolation {

inline constexpr int sampleRate = 48000;
inline constexpr char sidecarSuffix[] = ".voice.m4a";

// Progress from 0 to 1, called on the thread that runs process(); the last call gives exactly
// 1 on success.
using Progress = std::function<void(double)>;

// Whether the filters of the chain exist in the FFmpeg this build runs on (worked out once).
bool isAvailable();
// The cleaned-voice sidecar of a movie.
QString sidecarPath(const QString& moviePath);
// Whether the sidecar exists (a plain exists test; its size and content play no part).
bool isReady(const QString& moviePath);
// The container track ID of the microphone: the first sound track with one channel, in the
// file's track order; none when there is no such track or the file cannot be read.
std::optional<int> voiceTrack(const QString& path);

// Cleans the microphone track of `moviePath` into `destination` (none: its sidecar).
// `strength` 0 to 1 (clamped) sets how much noise is taken away; the editor passes 1.
// Runs on the calling thread from start to end (call it from a worker) and checks `stop`
// between slices of sound.
Status<VoiceIsolationError> process(const QString& moviePath, std::optional<QString> destination, float strength,
                                    const Progress& progress, std::stop_token stop = {});

// The delay of a filter chain in frames of `format` (mono): a spectral denoiser hands its
// samples out one analysis window late under their input times.
Result<std::int64_t, MediaError> chainLatency(const QString& chain, const PcmFormat& format);

// The FFmpeg filter chain for a strength (0 to 1) and a noise floor in dBFS (RMS of the
// quietest stretches of the recording).
QString filterChain(float strength, double noiseFloorDb);

}  // namespace VoiceIsolation
}  // namespace tessary
