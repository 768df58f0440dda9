/*
 * Runs PCM through a libavfilter graph built as abuffer, the caller's chain, a conversion back to
 * the input format, and abuffersink. create() builds and configures the whole graph before an
 * object exists, so push(), finish() and pull() work on one that is ready. push() copies samples
 * into a frame for the source, finish() sends the end marker, and pull() copies filtered frames
 * out of the sink. The flags ended and drained record the two ends: no input after the first, no
 * sink reads after the second.
 */
#include "platform/media/SoundFilterGraph.h"

#include "platform/media/FfmpegSupport.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cstring>

namespace tessary {

using namespace ffmpeg;

namespace {

// avfilter_inout_free wants the address of the pointer and frees the whole linked list, so the
// deleter passes its own copy.
struct InOutDeleter {
    void operator()(AVFilterInOut* io) const { avfilter_inout_free(&io); }
};
using InOutPtr = std::unique_ptr<AVFilterInOut, InOutDeleter>;

const char* sampleFormatName(SampleFormat f) { return f == SampleFormat::int16 ? "s16" : "flt"; }

MediaError settingsError(const QString& chain, const char* what, int rc) {
    return mediaError(MediaError::Code::invalidSettings, chain, what, rc);
}

}  // namespace

struct SoundFilterGraph::Impl {
    struct GraphDeleter {
        void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
    };

    PcmFormat format;
    QString chain;
    std::unique_ptr<AVFilterGraph, GraphDeleter> graph;
    AVFilterContext* source = nullptr;  // owned by the graph
    AVFilterContext* sink = nullptr;    // owned by the graph
    FramePtr in{av_frame_alloc()};
    FramePtr out{av_frame_alloc()};
    bool ended = false;
    bool drained = false;
};

SoundFilterGraph::SoundFilterGraph(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
SoundFilterGraph::SoundFilterGraph(SoundFilterGraph&&) noexcept = default;
SoundFilterGraph& SoundFilterGraph::operator=(SoundFilterGraph&&) noexcept = default;
SoundFilterGraph::~SoundFilterGraph() = default;

bool SoundFilterGraph::filtersExist(const QStringList& names) {
    initialize();
    for (const QString& name : names)
        if (!avfilter_get_by_name(name.toUtf8().constData())) return false;
    return true;
}

Result<SoundFilterGraph, MediaError> SoundFilterGraph::create(const QString& chain, PcmFormat format, int threads) {
    initialize();
    // Both limits are inclusive: 1000 Hz and 384000 Hz pass, 999 Hz does not, and 0 or 9 channels
    // are refused. Rejecting them here also keeps the time base 1/rate from having a zero
    // denominator.
    if (format.sampleRate < 1000 || format.sampleRate > 384000 || format.channels < 1 || format.channels > 8)
        return MediaError{MediaError::Code::invalidSettings, chain, QStringLiteral("sound format")};
    auto impl = std::make_unique<Impl>();
    impl->format = format;
    impl->chain = chain;
    impl->graph.reset(avfilter_graph_alloc());
    if (!impl->graph || !impl->in || !impl->out)
        return MediaError{MediaError::Code::invalidSettings, chain, QStringLiteral("out of memory")};
    AVFilterGraph* g = impl->graph.get();
    g->nb_threads = std::max(1, threads);

    AVChannelLayout layout{};
    av_channel_layout_default(&layout, format.channels);
    char layoutName[64] = {};
    av_channel_layout_describe(&layout, layoutName, sizeof layoutName);
    // For 48000 Hz stereo float this reads
    // time_base=1/48000:sample_rate=48000:sample_fmt=flt:channel_layout=stereo. The time base of
    // one sample is what lets push() use a sample count as pts.
    const QByteArray args = QStringLiteral("time_base=1/%1:sample_rate=%1:sample_fmt=%2:channel_layout=%3")
                                .arg(format.sampleRate)
                                .arg(QLatin1String(sampleFormatName(format.sampleFormat)), QLatin1String(layoutName))
                                .toUtf8();
    int rc = avfilter_graph_create_filter(&impl->source, avfilter_get_by_name("abuffer"), "in", args.constData(), nullptr, g);
    // An early return frees the filters made so far, because they belong to the graph that impl
    // owns.
    if (rc < 0) return settingsError(chain, "abuffer", rc);
    rc = avfilter_graph_create_filter(&impl->sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr, g);
    if (rc < 0) return settingsError(chain, "abuffersink", rc);

    // The chain's own filters may change rate, format or layout (a loudness filter works at
    // a high rate): the output is brought back to the input's format at the end.
    const QByteArray text = QStringLiteral("%1,aresample=%2,aformat=sample_fmts=%3:channel_layouts=%4")
                                .arg(chain.isEmpty() ? QStringLiteral("anull") : chain)
                                .arg(format.sampleRate)
                                .arg(QLatin1String(sampleFormatName(format.sampleFormat)), QLatin1String(layoutName))
                                .toUtf8();
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    InOutPtr outputsOwner(outputs), inputsOwner(inputs);
    if (!outputs || !inputs) return MediaError{MediaError::Code::invalidSettings, chain, QStringLiteral("out of memory")};
    // The names look swapped because they are seen from the chain: the source's open output feeds
    // the chain's input, labelled in, and the sink's open input takes what leaves it, labelled
    // out.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = impl->source;
    outputs->pad_idx = 0;
    outputs->next = nullptr;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = impl->sink;
    inputs->pad_idx = 0;
    inputs->next = nullptr;
    // The parser frees or replaces the lists through these pointers, so the owners let go first
    // and then take back whatever is left; keeping ownership across the call could free entries
    // twice.
    AVFilterInOut* in = inputsOwner.release();
    AVFilterInOut* out = outputsOwner.release();
    rc = avfilter_graph_parse_ptr(g, text.constData(), &in, &out, nullptr);
    inputsOwner.reset(in);
    outputsOwner.reset(out);
    if (rc < 0) return settingsError(chain, "avfilter_graph_parse_ptr", rc);
    // Links and formats are settled only here; no frame may be sent before it succeeds.
    rc = avfilter_graph_config(g, nullptr);
    if (rc < 0) return settingsError(chain, "avfilter_graph_config", rc);
    return SoundFilterGraph(std::move(impl));
}

Status<MediaError> SoundFilterGraph::push(const PcmView& pcm) {
    Impl& s = *d;
    if (s.ended) return MediaError{MediaError::Code::notWriting, s.chain, QStringLiteral("pushed after the end")};
    if (!(pcm.format == s.format))
        return MediaError{MediaError::Code::invalidSettings, s.chain, QStringLiteral("format differs from the graph's")};
    if (pcm.frameCount <= 0) return {};
    AVFrame* f = s.in.get();
    av_frame_unref(f);
    f->format = avSampleFormat(s.format.sampleFormat);
    f->sample_rate = s.format.sampleRate;
    av_channel_layout_default(&f->ch_layout, s.format.channels);
    f->nb_samples = pcm.frameCount;
    f->pts = pcm.time.isValid() ? pcm.time.converted(s.format.sampleRate).value : AV_NOPTS_VALUE;
    // Each push gets a fresh buffer, since filters may still hold a reference to the one sent
    // before.
    int rc = av_frame_get_buffer(f, 0);
    if (rc < 0) return mediaError(MediaError::Code::invalidSettings, s.chain, "av_frame_get_buffer", rc);
    // Interleaved samples fill one plane, so data[0] takes them all: 480 stereo int16 frames are
    // 480 * 4 = 1920 bytes.
    std::memcpy(f->data[0], pcm.data, std::size_t(pcm.frameCount) * s.format.bytesPerFrame());
    rc = av_buffersrc_add_frame_flags(s.source, f, 0);  // takes the frame's reference
    if (rc < 0) return mediaError(MediaError::Code::encodingFailed, s.chain, "av_buffersrc_add_frame", rc);
    return {};
}

Status<MediaError> SoundFilterGraph::finish() {
    Impl& s = *d;
    if (s.ended) return {};
    // Set before the call, so a failed end is not sent again and push() is refused either way.
    s.ended = true;
    const int rc = av_buffersrc_add_frame_flags(s.source, nullptr, 0);
    if (rc < 0) return mediaError(MediaError::Code::encodingFailed, s.chain, "av_buffersrc_add_frame (end)", rc);
    return {};
}

Result<std::optional<PcmBuffer>, MediaError> SoundFilterGraph::pull() {
    Impl& s = *d;
    if (s.drained) return std::optional<PcmBuffer>();
    AVFrame* f = s.out.get();
    const int rc = av_buffersink_get_frame(s.sink, f);
    // No output yet, as opposed to the end: drained stays false and a later pull() asks the sink
    // again.
    if (rc == AVERROR(EAGAIN)) return std::optional<PcmBuffer>();
    if (rc == AVERROR_EOF) {
        s.drained = true;
        return std::optional<PcmBuffer>();
    }
    if (rc < 0) return mediaError(MediaError::Code::encodingFailed, s.chain, "av_buffersink_get_frame", rc);
    PcmBuffer buffer;
    buffer.format = s.format;
    buffer.frameCount = f->nb_samples;
    const std::size_t bytes = std::size_t(f->nb_samples) * s.format.bytesPerFrame();
    buffer.bytes.assign(f->data[0], f->data[0] + bytes);
    const AVRational tb = av_buffersink_get_time_base(s.sink);
    // The sink's time base may differ from the output rate; a pts of 9600 at 1/96000 becomes 4800
    // at 48000 Hz.
    buffer.time = f->pts == AV_NOPTS_VALUE
                      ? MediaTime::invalid()
                      : MediaTime{av_rescale_q(f->pts, tb, AVRational{1, s.format.sampleRate}), s.format.sampleRate};
    av_frame_unref(f);
    return std::optional<PcmBuffer>(std::move(buffer));
}

const PcmFormat& SoundFilterGraph::format() const { return d->format; }

}  // namespace tessary
