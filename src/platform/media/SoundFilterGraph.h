#pragma once

#include "platform/core/Result.h"
#include "platform/media/MediaError.h"
#include "platform/media/Pcm.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tessary {

// A chain of FFmpeg sound filters (libavfilter) between one input and one output, run offline:
// push PCM in, pull filtered PCM out, then push the end and pull the rest. Input and output
// have the same format (float32 or int16 interleaved at one rate and channel count); the chain
// text is FFmpeg's, for example "highpass=f=80,afftdn=nr=12".
//
//   auto graph = SoundFilterGraph::create("highpass=f=80", {48000, 1, SampleFormat::float32});
//   graph->push(view);                        // stamped with its own time
//   while (auto b = graph->pull(); b && *b)   // whatever the chain has ready
//       use(**b);
//   graph->finish();                          // end of input: the chain lets go of what it holds
//
// Output buffers carry the presentation time the filters give them: filters that look ahead
// hold samples back and hand them out later with their original times.
// Not thread-safe: one thread drives a graph from creation to end.
class SoundFilterGraph {
public:
    // Fails with invalidSettings when a filter is unknown, an option is refused or the format
    // is out of range. `threads`: threads a filter may use for its slices (1: none of its own).
    static Result<SoundFilterGraph, MediaError> create(const QString& chain, PcmFormat format, int threads = 1);
    // Whether every named filter exists in the FFmpeg this build runs on.
    static bool filtersExist(const QStringList& names);

    SoundFilterGraph(SoundFilterGraph&&) noexcept;
    SoundFilterGraph& operator=(SoundFilterGraph&&) noexcept;
    ~SoundFilterGraph();

    // Queues samples of the graph's format. Fails with invalidSettings on another format, or
    // notWriting after finish().
    Status<MediaError> push(const PcmView& pcm);
    // Ends the input; the samples the filters still hold become available to pull().
    Status<MediaError> finish();
    // The next filtered buffer, or none when the chain needs more input (or, after finish(),
    // has given everything).
    Result<std::optional<PcmBuffer>, MediaError> pull();
    const PcmFormat& format() const;

private:
    struct Impl;
    explicit SoundFilterGraph(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

}  // namespace tessary
