/*
 * Writes an edit to a movie file or an animated GIF. Both exports turn the edit into pipeline
 * settings, then pull finished pictures in time order from an ExportPipeline on the calling thread
 * and hand them to a writer. A movie with sound also gets a pump thread that mixes and appends
 * audio to the same writer, paced by the picture times the export loop reports. The writer must be
 * started and its session opened before the pump exists, and the pump is joined before the writer
 * is cancelled or its session ended. Cancelling is polled through one shared atomic flag, and a
 * cancelled export reports that ahead of a read error.
 */
#include "render/Exporter.h"

#include "platform/core/ThreadName.h"
#include "platform/image/FrameMat.h"
#include "platform/image/FramePool.h"
#include "platform/image/YuvConversion.h"
#include "platform/media/GifWriter.h"
#include "platform/media/PictureScaler.h"
#include "render/ExportPipeline.h"
#include "render/RenderLog.h"
#include "render/SoundMixer.h"

#include <opencv2/imgproc.hpp>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tessary {

namespace {

constexpr int soundBlock = 2048;          // frames of sound mixed per append
constexpr double soundLeadSeconds = 1.0;  // how far the sound may run ahead of the pictures

// The answer picks the container, the sound codec and whether a bit rate and key frame interval
// are set.
bool isProRes(VideoCodec c) {
    return c == VideoCodec::proRes422LT || c == VideoCodec::proRes422 || c == VideoCodec::proRes422HQ ||
           c == VideoCodec::proRes4444;
}

// A null pointer means the export cannot be cancelled. Relaxed order is enough, since the flag
// publishes no other data.
bool isCancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

RecorderError cancelledError(const QString& path) {
    return RecorderError::fromWriter(MediaError{MediaError::Code::cancelled, path, QStringLiteral("export cancelled")});
}

// Mixes the edit's sound into the writer on its own thread, never more than a second ahead of
// the last picture handed over, so the muxer interleaves without holding much.
class SoundPump {
public:
    SoundPump(const RenderedEdit& edit, MovieWriter& writer, MediaTime end, const std::atomic<bool>* cancel)
        : m_mixer(edit.composition, edit.audioMix, 2), m_writer(writer), m_end(end), m_cancel(cancel) {
        // Started in the constructor's body, once every member is initialised, because run() uses
        // the lock, the mixer and the writer at once.
        m_thread = std::thread([this] { run(); });
    }
    // The thread uses this object and the writer by reference, so it has to end before either goes
    // away. After finish() the thread is already joined and this only sets the flag.
    ~SoundPump() {
        stop();
        if (m_thread.joinable()) m_thread.join();
    }
    // Pictures up to `seconds` are with the writer.
    void picturesReached(double seconds) {
        {
            std::lock_guard lock(m_lock);
            m_pictures = seconds;
        }
        m_wake.notify_all();
    }
    // Takes effect at the wait in run(): a block being mixed or appended is completed first, and
    // the rest of the sound is dropped.
    void stop() {
        {
            std::lock_guard lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
    }
    // Lets the pump mix the rest of the sound and waits until it has.
    void finish() {
        // A picture time far past any real end makes the wait in run() pass for every remaining
        // block.
        picturesReached(1e12);
        if (m_thread.joinable()) m_thread.join();
    }
    std::optional<MediaError> error() const { return m_error; }  // read after finish()

private:
    void run() {
        setCurrentThreadName("export.sound");
        // Two floats per sound frame, matching the two channels the mixer was made with: 2048 × 2
        // = 4096, reused for each block.
        std::vector<float> block(std::size_t(soundBlock) * 2);
        const std::int64_t total = std::int64_t(std::llround(m_end.seconds() * SoundMixer::sampleRate));
        for (std::int64_t at = 0; at < total;) {
            const double t = double(at) / SoundMixer::sampleRate;
            {
                std::unique_lock lock(m_lock);
                // The start of the block is what counts. With m_pictures still 0, blocks starting
                // up to 1.0 s go through before the first picture arrives; after that the pump
                // sleeps until a picture moves the limit or stop() is called.
                m_wake.wait(lock, [&] { return m_stop || t <= m_pictures + soundLeadSeconds; });
                if (m_stop) return;
            }
            if (isCancelled(m_cancel)) return;
            // The last block is cut to what is left: a total of 5000 frames goes out as 2048, 2048
            // and 904.
            const int frames = int(std::min<std::int64_t>(soundBlock, total - at));
            if (auto st = m_mixer.render(block.data(), frames); !st) {
                m_error = st.error();
                return;
            }
            // The time is the frame position over the sample rate, so rounding does not build up
            // from block to block.
            const PcmView view{m_mixer.format(), reinterpret_cast<const std::uint8_t*>(block.data()), frames,
                               MediaTime{at, SoundMixer::sampleRate}};
            if (!m_writer.appendAudio(0, view)) return;  // the writer failed or ended: it reports why
            at += frames;
        }
    }

    SoundMixer m_mixer;
    MovieWriter& m_writer;
    MediaTime m_end;
    const std::atomic<bool>* m_cancel;
    std::mutex m_lock;  // guards m_pictures and m_stop
    std::condition_variable m_wake;
    double m_pictures = 0;
    bool m_stop = false;
    std::optional<MediaError> m_error;  // written by the pump's thread only, read after join
    std::thread m_thread;
};

// Fills in what both exports share. Without a look the function stays null, which makes the
// pipeline deliver the recorded picture; keepPlanes and the finish steps are left to the caller.
ExportPipeline::Settings pipelineSettings(const RenderedEdit& edit, const std::optional<ExportLook>& look, double rate,
                                          const std::atomic<bool>* cancel) {
    ExportPipeline::Settings p;
    p.composition = edit.composition;
    if (look) {
        p.function = look->function;
        p.trackIds = look->trackIds;
        p.renderSize = look->renderSize;
    } else {
        // The recorded picture alone: only track 1 is read.
        p.trackIds = {EditTrack::recorded};
        p.renderSize = edit.renderSize;
    }
    p.frameRate = rate;
    p.cancel = cancel;
    return p;
}

}  // namespace

// Runs in three stages: set up the writer, feed it pictures until the pipeline ends or something
// fails, then let the sound run out and settle the result. The checks after the loop go in order:
// cancelled, read error, nothing written, and last the writer's own status.
Status<RecorderError> Exporter::exportMovie(const RenderedEdit& edit, const std::optional<ExportLook>& look,
                                            const MovieExportSettings& s, const ExportProgress& progress,
                                            const std::atomic<bool>* cancel) {
    if (!edit.composition) return RecorderError{RecorderError::Code::noFrames};
    const double fps = s.frameRate ? double(*s.frameRate) : double(edit.frameRate);
    const Size size = s.size.value_or(edit.renderSize);
    const int width = int(size.width), height = int(size.height);
    const bool proRes = isProRes(s.codec);
    // Written as !(fps >= 1) so that NaN is refused too. At least 1 also keeps wholeFps from
    // becoming 0.
    if (!(fps >= 1) || !std::isfinite(fps) || width <= 0 || height <= 0)
        return RecorderError::fromWriter(MediaError{MediaError::Code::invalidSettings, s.path,
                                                    QStringLiteral("%1 x %2 at %3 fps").arg(width).arg(height).arg(fps)});
    // Drops the fraction: 29.97 becomes 29, giving a key frame interval of 58 frames. The
    // pipeline's time grid still uses the unrounded fps.
    const int wholeFps = int(fps);

    MovieWriterSettings ws;
    ws.path = s.path;
    ws.pathReserved = s.pathReserved;
    ws.fileType = proRes ? MovieFileType::quickTime : MovieFileType::mp4;
    ws.crashSafe = false;
    ws.optimizeForNetworkUse = !proRes;
    ws.realTime = false;
    VideoSettings v;
    v.codec = s.codec;
    v.width = width;
    v.height = height;
    v.fps = wholeFps;
    if (!proRes) {
        v.bitrate = s.bitrate;
        v.maxKeyFrameInterval = 2 * wholeFps;
    }
    v.colorTags = true;
    v.bt709Transfer = true;  // a movie to share: the transfer every player knows
    // The encoder gets threads of its own (x264's rule: one and a half per core); left alone
    // it would encode on the writer's one thread.
    v.encoderThreads = std::max(1, ExportPipeline::usableCores() * 3 / 2);
    ws.video = v;
    const bool hasSound = !edit.composition->tracks(MediaKind::sound).empty();
    // This is the writer's single audio input, the one the pump appends to as index 0.
    if (hasSound)
        ws.audio = {proRes ? AudioSettings{AudioCodec::pcm24, 48000, 2, 0} : AudioSettings{AudioCodec::aac, 48000, 2, 192000}};

    MovieWriter writer(ws);
    if (auto st = writer.start(); !st) return RecorderError::fromWriter(st.error());
    writer.startSession(MediaTime::zero(90000));
    const MediaTime end = edit.composition->duration();
    // The floor of a millisecond keeps the progress division away from zero for an empty
    // composition.
    const double duration = std::max(end.seconds(), 0.001);
    qCInfo(logRender) << "export" << s.path << width << "x" << height << "at" << fps << "fps, bit rate" << s.bitrate
                      << (look ? "with the edit's frame renderer" : "as recorded");

    // Pictures no effect touches go to the encoder as they were decoded.
    ExportPipeline::Settings p = pipelineSettings(edit, look, fps, cancel);
    p.keepPlanes = true;
    ExportPipeline pictures(std::move(p));
    std::optional<SoundPump> sound;
    // Created after the session starts, as its thread may append right away, and declared after
    // the writer so that it is destroyed first on every return.
    if (hasSound) sound.emplace(edit, writer, end, cancel);
    Frame black;  // for times the composition shows nothing
    std::int64_t written = 0;
    std::optional<MediaError> readError;
    for (;;) {
        auto next = pictures.next();
        if (!next) {
            readError = next.error();
            break;
        }
        // The stream also ends this way when cancelled, so the flag has to be looked at again
        // after the loop.
        if (!*next) break;
        const MediaTime t = (*next)->time;
        bool appended = false;
        if ((*next)->planes) {
            appended = writer.appendVideo((*next)->planes, t);
        } else {
            Frame frame = (*next)->frame;
            if (!frame) {
                // Made once, on the first gap, and reused for later ones. It has the render size,
                // not the movie's size, like the frames a look draws.
                if (!black) {
                    const Size rs = look ? look->renderSize : edit.renderSize;
                    black = Frame::allocate(std::max(2, int(rs.width)), std::max(2, int(rs.height)));
                    if (black) cv::Mat(frameMat(black)).setTo(cv::Scalar(0, 0, 0, 255));
                }
                frame = black;
            }
            appended = writer.appendVideo(frame, t);
        }
        if (!appended) break;  // the writer failed: its status says why
        ++written;
        if (sound) sound->picturesReached(t.seconds());
        if (progress) progress(std::min(1.0, t.seconds() / duration));
    }
    std::optional<MediaError> soundError;
    // Only a picture stream that ended without a read error is worth the remaining sound. In the
    // other cases the reset below stops the pump early.
    if (sound && !readError && !isCancelled(cancel)) {
        sound->finish();
        soundError = sound->error();
    }
    // Joins the pump, so no sound can be appended while the writer is cancelled or finished below.
    sound.reset();
    if (!readError) readError = soundError;
    // Comes before the other outcomes: a cancelled pipeline ends like a complete one, and the
    // shortened movie would otherwise be finished as a success.
    if (isCancelled(cancel)) {
        writer.cancel();
        return cancelledError(s.path);
    }
    if (readError) {
        writer.cancel();
        qCWarning(logRender) << "export failed reading" << readError->path << readError->detail;
        return RecorderError::fromWriter(*readError);
    }
    if (written == 0) {
        writer.cancel();
        return RecorderError{RecorderError::Code::noFrames};
    }
    // Lasts at least one frame period: a 0.01 s composition at 30 fps ends at about 0.033 s, so
    // its one picture has a duration.
    writer.endSession(MediaTime::fromSeconds(std::max(end.seconds(), 1.0 / fps), 90000));
    if (auto st = writer.finishAndWait(); !st) {
        qCWarning(logRender) << "export could not finish" << st.error().detail;
        return RecorderError::fromWriter(st.error());
    }
    qCInfo(logRender) << "export done:" << written << "frames with" << writer.stats().videoEncoder;
    if (progress) progress(1.0);
    return {};
}

// A GIF frame is stored with its duration, which is known only when the next picture arrives. The
// loop therefore keeps one picture back in `held` and adds it once the following time, or the end,
// is known.
Status<RecorderError> Exporter::exportGIF(const RenderedEdit& edit, const std::optional<ExportLook>& look,
                                          const QString& path, Size size, int frameRate, bool highQuality, bool loops,
                                          const ExportProgress& progress, const std::atomic<bool>* cancel) {
    if (!edit.composition) return RecorderError{RecorderError::Code::noFrames};
    const int W = int(size.width), H = int(size.height);
    // GIF stores width and height in 16 bits each, hence the limit of 65535.
    if (frameRate < 1 || W <= 0 || H <= 0 || W > 65535 || H > 65535)
        return RecorderError::fromWriter(MediaError{MediaError::Code::invalidSettings, path,
                                                    QStringLiteral("GIF %1 x %2 at %3 fps").arg(W).arg(H).arg(frameRate)});
    const double duration = std::max(edit.composition->duration().seconds(), 0.001);

    // Scaling runs on the render workers, each frame into a pooled W × H picture; a recorded
    // picture that nothing draws on is scaled from its decoded planes.
    auto pool = FramePool::create("export.gif", 24);
    auto converted = FramePool::create("export.gif.converted", 4);
    ExportPipeline::Settings p = pipelineSettings(edit, look, frameRate, cancel);
    // Reads from `planes` when given, else from `rendered`, and returns a W × H picture. A null
    // result means no picture could be acquired or the planes could not be scaled. The pools are
    // captured by shared pointer, so they live as long as the pipeline's copies of these
    // functions.
    auto fit = [pool, W, H](const Frame& rendered, const YuvPicture* planes) -> Frame {
        const int width = planes ? planes->width : rendered.width(), height = planes ? planes->height : rendered.height();
        // Only the width decides: for W = 480 a 1920 wide source gives 0.25 and is scaled, while
        // 480 (1.0) and 320 (1.5) are copied without enlarging. A source one pixel wide takes the
        // copy path.
        const double s = width <= 1 ? double(W) : double(W) / width;
        Frame out = pool->acquire(W, H);
        if (!out) return out;
        // Several render workers run this at the same time, so each thread keeps a scaler of its
        // own between frames.
        thread_local PictureScaler scaler;
        cv::Mat dst = frameMat(out);
        if (s < 0.999) {
            if (planes ? scaler.scale(*planes, out) : scaler.scale(rendered, out)) return out;
            if (planes) return {};
            cv::resize(frameMat(rendered), dst, dst.size(), 0, 0, cv::INTER_AREA);  // swscale refused the sizes
            return out;
        }
        // Used as it is: what fits is copied, the rest stays black.
        dst.setTo(cv::Scalar(0, 0, 0, 255));
        // Only BGRA frames get here, as finishPlanes passes planes under the same 0.999 test. A
        // 320 × 240 picture in a 480 × 360 GIF fills the top left corner; anything beyond W or H
        // is cut off.
        const int cw = std::min(W, width), ch = std::min(H, height);
        frameMat(rendered)(cv::Rect(0, 0, cw, ch)).copyTo(dst(cv::Rect(0, 0, cw, ch)));
        return out;
    };
    p.keepPlanes = true;
    // A null frame stays null, so the loop below can tell a gap from a picture.
    p.finish = [fit](const Frame& rendered) -> Frame { return rendered ? fit(rendered, nullptr) : rendered; };
    p.finishPlanes = [fit, converted, W](const YuvPicture& planes) -> Frame {
        if (planes.width > 1 && double(W) / planes.width < 0.999)
            if (Frame scaled = fit({}, &planes)) return scaled;
        // Reached when the picture needs no shrinking or its planes could not be scaled. It is
        // converted at full size, and fit() then copies or shrinks the result.
        Frame full = converted->acquire(planes.width, planes.height);
        if (!full || !image::yuv420pToBgra(planes, full)) return {};
        return fit(full, nullptr);
    };
    ExportPipeline pictures(std::move(p));

    auto created = GifWriter::create(path, W, H, loops, highQuality);
    if (!created) return RecorderError::fromWriter(created.error());
    GifWriter& gif = **created;
    Frame held = Frame::allocate(W, H);  // the bitmap of the frame waiting for its display time
    double heldTime = 0;
    bool hasHeld = false;
    std::optional<MediaError> readError;
    for (;;) {
        if (isCancelled(cancel)) return cancelledError(path);
        auto next = pictures.next();
        if (!next) {
            readError = next.error();
            break;
        }
        if (!*next) break;
        const Frame& frame = (*next)->frame;
        if (!frame) continue;  // nothing to show at this time: the frame before stays longer
        const double t = (*next)->time.seconds();
        // Gaps lengthen the held picture: at 10 fps, pictures at 0 and 0.2 s with nothing at 0.1 s
        // show the first for 0.2 s. A gap before the first picture adds nothing, so the GIF starts
        // with that picture.
        if (hasHeld && heldTime < t)
            if (auto st = gif.add(held.data(), held.stride(), t - heldTime); !st)
                return RecorderError::fromWriter(st.error());
        // Must follow the add above, which still needs the old pixels. The copy lands in held's
        // own memory because fit() makes every picture W × H; for another size OpenCV would
        // allocate a new buffer and leave `held` unchanged.
        frameMat(frame).copyTo(frameMat(held));
        if (progress) progress(std::min(1.0, t / duration));
        hasHeld = true;
        heldTime = t;
    }
    if (isCancelled(cancel)) return cancelledError(path);
    // The last picture fills the time up to the end: held since 0.9 s in a 1 s edit, it is shown
    // for 0.1 s. After a read error it likewise covers everything that was not read.
    if (hasHeld && heldTime < duration)
        if (auto st = gif.add(held.data(), held.stride(), duration - heldTime); !st)
            return RecorderError::fromWriter(st.error());
    if (auto st = gif.finish(); !st) return RecorderError::fromWriter(st.error());
    if (readError) return RecorderError::fromWriter(*readError);
    if (!hasHeld) return RecorderError{RecorderError::Code::noFrames};
    if (progress) progress(1.0);
    return {};
}

}  // namespace tessary
