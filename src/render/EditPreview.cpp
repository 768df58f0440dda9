#include "render/EditPreview.h"

#include "document/EditStore.h"
#include "render/RenderedEdit.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessary {

namespace {

constexpr double sameRecordingTolerance = 0.25;

// `size` fitted into `maxSide` × `maxSide` (aspect kept, whole pixels, never enlarged).
Size fitted(Size size, int maxSide) {
    const double longer = std::max(size.width, size.height);
    if (maxSide <= 0 || !(longer > maxSide)) return size;
    const double k = maxSide / longer;
    return Size{std::max(1.0, std::round(size.width * k)), std::max(1.0, std::round(size.height * k))};
}

}  // namespace

bool changesPicture(const EditDocument& d) {
    if (d.look || d.divider || d.zooms || d.cursor) return true;
    if (d.captions && d.captions->enabled && !d.captions->words.empty()) return true;
    return d.fullscreens || d.desktop || d.aspect || d.scenes;
}

namespace EditPreview {

std::optional<Preview> make(const QString& moviePath, int maxSide) {
    // 1–2. A desktop recording is drawn from its sources even without an edit of its own, so
    // only its sidecars are read before the decision.
    OpenedRecording recording = OpenedRecording::readSidecars(moviePath);
    std::optional<EditDocument> stored;
    if (auto loaded = EditStore::load(moviePath)) stored = std::move(*loaded);
    if (!recording.isDesktop() && !(stored && changesPicture(*stored))) return std::nullopt;
    recording.readRest();
    return make(std::move(stored), recording, maxSide);
}

std::optional<Preview> make(std::optional<EditDocument> stored, const OpenedRecording& recording, int maxSide) {
    // 3–4. The edit must belong to this version of the recording; the editor starts afresh
    // without one, and so does the preview.
    if (!recording.duration()) return std::nullopt;
    EditDocument document = stored && recording.fits(*stored) ? std::move(*stored) : recording.startingEdit();
    return make(std::move(document), recording, maxSide);
}

std::optional<Preview> make(EditDocument document, const OpenedRecording& recording, int maxSide) {
    // The player and the export draw every desktop recording from its screen and camera movies,
    // hiding what its style hides and leaving out a camera it was recorded without: its
    // movie alone shows neither.
    if (!changesPicture(document) && !recording.isDesktop()) return std::nullopt;

    // 3–4. The edit must belong to this version of the recording.
    const auto duration = recording.duration();
    if (!duration) return std::nullopt;
    if (!recording.fits(document)) return std::nullopt;

    // 5.
    auto rendered = render(document, recording, std::make_shared<GainBox>(), nullptr, {});
    if (!rendered) return std::nullopt;

    // 6–7. The live state, as the editor fills it, but without transitions and without the
    // silence fade: a preview shows single frames of the edit.
    LookState state = LookState::of(document, recording.sources);
    state.transitions.clear();
    auto box = std::make_shared<LookBox>();
    box->store(state);
    if (recording.isDesktop()) {
        // Without a scan the frame function hides the whole screen while the style hides anything.
        if (recording.privacy) box->setPrivacyValue(*recording.privacy);
        if (recording.face) box->setFaceValue(*recording.face);
    }

    // 8–12.
    Preview preview;
    preview.asset = rendered->composition;
    preview.composition = lookComposition(document, *rendered->composition, box, recording.cameraTrack,
                                          recording.cursorTimeline, recording.sources, fitted(rendered->renderSize, maxSide),
                                          rendered->frameRate, std::make_shared<Relayout>(),
                                          std::make_shared<DesktopEditCompositor>());
    preview.document = std::move(document);
    preview.state = std::move(box);
    // The frame function's own rule: the first source frame's mode decides.
    const auto& sources = recording.sources;
    preview.desktop = sources && !sources->frames.empty() && sources->frames.front().layout.mode == CaptureMode::desktop;
    return preview;
}

Pictures::Pictures(Preview preview) : m_preview(std::move(preview)) {}
Pictures::Pictures(Pictures&&) noexcept = default;
Pictures& Pictures::operator=(Pictures&&) noexcept = default;
Pictures::~Pictures() = default;

Frame Pictures::frame(double t) {
    const VideoComposition& video = m_preview.composition;
    std::vector<int> ids = video.usesSourceFrames ? video.instruction.requiredSourceTrackIds() : std::vector<int>{1};
    const MediaTime at = MediaTime::fromSeconds(t, Composition::timescale);
    std::vector<TrackFrame> sources;
    const auto decode = [&](int id) {
        const CompositionTrack* track = m_preview.asset->track(id);
        const CompositionPiece* piece = track ? track->piece(at) : nullptr;
        if (!piece || track->source.isNull()) return;
        const auto key = std::make_pair(track->source.path, track->source.trackId);
        auto it = m_grabbers.find(key);
        if (it == m_grabbers.end()) {
            FrameGrabber::Options options;
            options.trackId = track->source.trackId;
            auto grabber = FrameGrabber::open(track->source.path, options);
            if (!grabber) return;
            it = m_grabbers.emplace(key, std::move(*grabber)).first;
        }
        const MediaTime sourceTime = piece->sourceTime(at);
        auto grabbed = it->second.frame(sourceTime);
        if (!grabbed) return;
        sources.push_back(TrackFrame{id, grabbed->frame, sourceTime});
    };
    // A desktop frame is drawn whole from the screen and camera pictures: the recording's own
    // movie (the whole canvas as recorded) is decoded only when the screen's picture is missing.
    for (int id : ids)
        if (!m_preview.desktop || id != EditTrack::recorded) decode(id);
    const bool hasScreen = std::any_of(sources.begin(), sources.end(),
                                       [](const TrackFrame& f) { return f.trackId == EditTrack::screen; });
    if (m_preview.desktop && !hasScreen) decode(EditTrack::recorded);
    if (sources.empty()) return {};
    const FrameRequest request{at, video.renderSize, sources};
    return video.renderer->render(request);
}

}  // namespace EditPreview

}  // namespace tessary
