#pragma once

// Private to the media layer: the container side of the movie writer.

#include "platform/core/Result.h"
#include "platform/media/FfmpegSupport.h"
#include "platform/media/MovieWriter.h"

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace tessary {

// The movie file being written: the container, its streams and the packets the encoders hand
// it. Made by start(), then used by the writer's threads: the picture's and the sound's hand
// over their packets at the same time, and take turns (writePackets, finish and close hold the
// muxer's lock).
//
//   muxer.create(path, type);                 // the encoders then add their streams
//   muxer.open(crashSafe, optimizeForNetworkUse);
//   muxer.writePackets(encoder, stream);      // after each frame sent to an encoder
//   muxer.finish();                           // trailer written, file closed
class MovieMuxer {
public:
    explicit MovieMuxer(QString path) : m_path(std::move(path)) {}
    ~MovieMuxer() { close(); }
    MovieMuxer(const MovieMuxer&) = delete;
    MovieMuxer& operator=(const MovieMuxer&) = delete;

    // The container for the file (not opened yet, so streams can still be added).
    Status<MediaError> create(MovieFileType type);
    // Whether encoders must keep their global headers out of band (set before opening them).
    bool wantsGlobalHeader() const;
    // A new stream, or null when it cannot be allocated.
    AVStream* newStream();

    // Opens the file and writes the header. Crash safe: a fragmented movie whose fragments are
    // complete on disk once written. Otherwise a plain movie, its index in front when
    // optimising for network use.
    Status<MediaError> open(bool crashSafe, bool optimizeForNetworkUse);
    // Interleaves every packet the encoder has ready into the file.
    Status<MediaError> writePackets(AVCodecContext* encoder, AVStream* stream);
    // Writes the trailer and closes the file.
    Status<MediaError> finish();
    // Closes and frees without finishing (a failed start, a cancelled writer); packets handed
    // over afterwards are refused.
    void close();

    // Packets over all tracks, for the index room of the plain movie.
    std::int64_t packetsWritten() const { return m_packetsWritten; }

private:
    void closeLocked();
    void noteForFirstFragment(int stream, double dtsSeconds);
    // Interleaves one packet into the file; the packet is blank afterwards.
    Status<MediaError> write(AVPacket* packet);

    const QString m_path;
    std::mutex m_lock;  // held by writePackets, finish and close
    AVFormatContext* m_output = nullptr;
    bool m_open = false;
    ffmpeg::PacketPtr m_packet;
    std::int64_t m_packetsWritten = 0;
    // Crash safe, until the first fragment is out: the first and latest decoding times (s)
    // each stream has handed over (NaN before its first).
    bool m_firstFragmentPending = false;
    std::vector<std::pair<double, double>> m_handedTimes;
    // Per stream: the video packet held back until the next gives its length (see writePackets).
    std::vector<ffmpeg::PacketPtr> m_held;
};

}  // namespace tessary
