// The editor's side of an export: it waits for the jobs whose results go into the picture and the
// sound, then snapshots the committed edit once with a render state and gains of its own (never
// the player's) and hands it to EditExport, which renders and writes on its own thread.
#include "editor/EditorModel.h"

#include "editor/ExportPlan.h"

#include <algorithm>

namespace tessary {

namespace {

// What an export of `document` reads, taken now.
EditExport::Job exportJobOf(const EditorModel& model, const EditDocument& document, const ExportOptions& options,
                            OutputSettings::Codec codec) {
    EditExport::Job job;
    job.document = document;
    job.recording = model.recording();
    job.options = options;
    job.codec = codec;
    // The gains are new boxes: the export hears the committed volumes, not later changes.
    job.gain = std::make_shared<GainBox>(float(document.volume));
    job.musicGain = std::make_shared<GainBox>(document.music ? float(document.music->volume) : 0.0f);
    job.clicks = model.clickTimes(document);
    const bool desktop = model.isDesktop();
    if (desktop) {
        const DesktopStyle style = model.desktopStyle(document);
        // Hiding what the scan should have found, without its result, would publish it.
        job.scanMissing = (style.hideSensitive || style.hideFaces) && !model.live().lookBox()->privacyValue();
    }
    if (needsFrameProcessing(document, ExportFacts{model.hasSplit(), model.hasCursorTimeline(), desktop}))
        job.box = model.exportLookBox(document);
    return job;
}

}  // namespace

void EditorModel::exportEdit(const ExportOptions& options, OutputSettings::Codec codec, const QString& path,
                             std::function<void(Status<ExportError>)> done) {
    m_playback.player().pause();
    m_export.begin();
    whenJobsEnd(isDesktop(), [this, options, codec, path, done = std::move(done)] {
        // The one snapshot this export reads.
        m_export.start(exportJobOf(*this, document(), options, codec), path, done);
    });
}

std::shared_ptr<LookBox> EditorModel::exportLookBox(const EditDocument& document) const {
    auto box = std::make_shared<LookBox>();
    box->store(LookState::of(document, sources()));
    if (isDesktop()) {
        const auto& live = *m_live.lookBox();
        if (auto privacy = live.privacyValue()) box->setPrivacyValue(*privacy);
        if (auto face = live.faceValue()) box->setFaceValue(*face);
        if (auto voice = live.voiceValue()) box->setVoiceValue(*voice);
    }
    return box;
}

void EditorModel::measureExportRate(const ExportOptions& options, OutputSettings::Codec codec,
                                    std::function<void(std::optional<double>)> done) {
    m_export.stopSample();
    if (options.format == ExportOptions::Format::gif) return done(std::nullopt);

    // Up to two seconds from the middle of the edit, the rest left out: the same picture, sound
    // and effects the export writes there, encoded the same way.
    EditDocument sample = document();
    const double total = sample.outputDuration();
    if (!(total > 0)) return done(std::nullopt);
    const double length = std::min(total, kRateSampleSeconds);
    const double from = (total - length) / 2;
    const double start = from > 0 ? sample.sourceTime(from) : -1;
    const double end = from + length < total ? sample.sourceTime(from + length) : -1;
    if (start >= 0) (void)sample.split(start);
    if (end >= 0) (void)sample.split(end);
    for (Segment& segment : sample.segments)
        if ((start >= 0 && segment.end <= start + 1e-6) || (end >= 0 && segment.start >= end - 1e-6)) segment.removed = true;
    const double sampled = sample.outputDuration();
    if (!(sampled > 0)) return done(std::nullopt);
    m_export.measureRate(exportJobOf(*this, sample, options, codec), sampled, std::move(done));
}

}  // namespace tessary
