#pragma once

// Private to the media layer: owning handles for FFmpeg objects and small helpers shared by the
// writer and the readers. Never included from a public header.

#include "platform/image/Frame.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"
#include "platform/media/Pcm.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QString>

#include <memory>

namespace tessary::ffmpeg {

// Closes a file opened by openInput, with what its reads obey.
struct FormatInputDeleter {
    void operator()(AVFormatContext* c) const;
};
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsDeleter {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};
struct SwrDeleter {
    void operator()(SwrContext* c) const { swr_free(&c); }
};
struct FifoDeleter {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
struct BufferRefDeleter {
    void operator()(AVBufferRef* b) const { av_buffer_unref(&b); }
};

using InputPtr = std::unique_ptr<AVFormatContext, FormatInputDeleter>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;
using FifoPtr = std::unique_ptr<AVAudioFifo, FifoDeleter>;
using BufferRefPtr = std::unique_ptr<AVBufferRef, BufferRefDeleter>;

// Routes FFmpeg's log into ours; called by every entry point of the media layer.
void initialize();

// "what: av_strerror text" for the detail field of a MediaError.
QString errorText(const char* what, int averror);
MediaError mediaError(MediaError::Code code, const QString& path, const char* what, int averror);

// Opens a file for reading and finds its streams. A missing or unreadable file gives
// cannotOpen; anything the demuxer cannot make sense of gives notMedia, and so does a file that
// is not a regular one (a pipe or a device, whose reads could wait for good). `damaged` is a
// movie whose index tables declare more than the demuxer may index for a file of its size
// (MovieBoxCheck), a file whose opening, tried first in a child process, costs more than
// OpeningTrial's limits for what it holds, and a movie that declares a length (of itself or of
// a track) beyond `longestMovieSeconds`. An opening may take `openingLimitMs` for each second
// of processor time its trial may take: a trial that takes longer, within its limits, says
// nothing of the file and fails the opening with cannotOpen; an opening that takes longer gives
// notMedia. The file obeys the calling thread's ReadStop while it stays open: a stop fails the
// opening, or a later read, with cancelled.
inline constexpr int openingLimitMs = 10'000;
// No recording is longer than a week: a longer length (all ones, 49.7 days at a millisecond a
// tick) is damage, and whatever plays or shows it would believe it.
inline constexpr double longestMovieSeconds = 7 * 24 * 3600.0;
struct InputOpen {
    InputPtr context;
    MediaError error;
};
InputOpen openInput(const QString& path);
// Whether a read of a file opened by openInput failed because its ReadStop was requested.
bool readStopped(const AVFormatContext* input);
// The error of a read that readStopped() says was stopped.
MediaError readStoppedError(const QString& path);

// The stream of `kind` with container track ID `trackId` (0: the first of that kind); -1 if none.
int findStream(AVFormatContext* context, AVMediaType kind, int trackId);

// A decoder for a stream, opened with frame threads for video.
CodecPtr openDecoder(AVStream* stream, int threads, MediaError& error, const QString& path);

// Receives the next decoded frame of `stream` into `frame`, feeding the decoder the stream's
// packets as it asks for them; the end of the file (or of what a truncated file holds) flushes
// the decoder, and `flushing` remembers that. A damaged packet is skipped: the decoder
// resynchronises at the next key frame. False at the end (error untouched) or on failure.
bool decodeNextFrame(AVFormatContext* input, const AVStream* stream, AVCodecContext* decoder, AVPacket* packet,
                     AVFrame* frame, bool& flushing, const QString& path, MediaError& error);

MediaTime toMediaTime(std::int64_t ts, AVRational timeBase);
std::int64_t fromMediaTime(MediaTime time, AVRational timeBase);

// The swscale colour matrix for a stream's YUV (BT.709 when untagged and HD sized, else BT.601).
int swsColorspace(AVColorSpace space, int height);

// Points `out` at the pixels of `frame` inside (x, y, width, height), as a BGRA AVFrame whose
// buffer reference does not own the memory (the Frame must outlive its use). av_frame_unref
// afterwards. Lets sws_scale_frame work on our memory without copying it.
bool wrapFrame(AVFrame* out, const Frame& frame, int x, int y, int width, int height);
// A scaler with slice threads (the conversions of full-size pictures are the costliest step
// around the encoder and decoder). `flags` as for sws_getContext. `threads` 0 lets the picture's
// size choose the count; a positive count is taken as given.
SwsPtr makeScaler(int srcWidth, int srcHeight, AVPixelFormat srcFormat, int dstWidth, int dstHeight, AVPixelFormat dstFormat,
                  int flags, int threads = 0);

// A resampler between interleaved or planar formats. Stereo folds to mono as (L + R) / 2, so a
// sound that is the same on both sides keeps its level; other layouts use FFmpeg's downmix.
SwrPtr makeResampler(const AVChannelLayout& in, AVSampleFormat inFormat, int inRate, const AVChannelLayout& out,
                     AVSampleFormat outFormat, int outRate, MediaError& error, const QString& path);

// FFmpeg's interleaved sample format for ours.
AVSampleFormat avSampleFormat(SampleFormat f);

// Sets BT.709 (or the source's) YUV -> full-range RGB conversion on a scaler.
void setYuvToRgbDetails(SwsContext* sws, AVColorSpace space, AVColorRange range, int height);

}  // namespace tessary::ffmpeg
