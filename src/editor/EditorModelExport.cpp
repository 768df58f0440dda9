// The editor's side of an export: it waits for the jobs whose results go into the picture and the
// sound, then snapshots the committed edit once with a render state and gains of its own (never
// the player's) and hands it to EditExport, which renders and writes on its own thread.
#include "editor/EditorModel.h"

#include <algorithm>

namespace tessary {

EditExport::Job EditorModel::exportJob(const EditDocument& document, const ExportOptions& options,
                                       OutputSettings::Codec codec) const {
    EditExport::Job job;
    job.document = document;
    job.recording = m_recording;
    job.options = options;
    job.codec = codec;
    // The gains are new boxes: the export hears the committed volumes, not later changes.
    job.gain = std::make_shared<GainBox>(float(document.volume));
    job.musicGain = std::make_shared<GainBox>(document.music ? float(document.music->volume) : 0.0f);
    job.clicks = clickTimes(document);
    const bool desktop = isDesktop();
    if (desktop) {
        const DesktopStyle style = desktopStyle(document);
        // Hiding what the scan should have found, without its result, would publish it.
        job.scanMissing = (style.hideSensitive || style.hideFaces) && !m_lookBox->privacyValue();
    }
    if (needsFrameProcessing(document, ExportFacts{hasSplit(), hasCursorTimeline(), desktop}))
        job.box = exportLookBox(document);
    return job;
}

void EditorModel::cancelExport() { m_export.cancel(); }

void EditorModel::exportEdit(const ExportOptions& options, OutputSettings::Codec codec, const QString& path,
                             std::function<void(Status<ExportError>)> done) {
    m_player.pause();
    m_export.begin();
    whenJobsEnd(isDesktop(), [this, options, codec, path, done = std::move(done)] {
        // The one snapshot this export reads.
        m_export.start(exportJob(m_storedDocument, options, codec), path, done);
    });
}

std::shared_ptr<LookBox> EditorModel::exportLookBox(const EditDocument& document) const {
    auto box = std::make_shared<LookBox>();
    box->store(LookState::of(document, sources()));
    if (isDesktop()) {
        if (auto privacy = m_lookBox->privacyValue()) box->setPrivacyValue(*privacy);
        if (auto face = m_lookBox->faceValue()) box->setFaceValue(*face);
        if (auto voice = m_lookBox->voiceValue()) box->setVoiceValue(*voice);
    }
    return box;
}

void EditorModel::measureExportRate(const ExportOptions& options, OutputSettings::Codec codec,
                                    std::function<void(std::optional<double>)> done) {
    m_export.stopSample();
    if (options.format == ExportOptions::Format::gif) return done(std::nullopt);

    // Up to two seconds from the middle of the edit, the rest left out: the same picture, sound
    // and effects the export writes there, encoded the same way.
    EditDocument sample = m_storedDocument;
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
    m_export.measureRate(exportJob(sample, options, codec), sampled, std::move(done));
}

}  // namespace tessary
