#pragma once

#include "capture/CursorTimeline.h"
#include "document/EditDocument.h"
#include "document/GainBox.h"
#include "document/SourceInfo.h"
#include "layout/CameraRegion.h"
#include "platform/core/Geometry.h"
#include "render/DesktopEditCompositor.h"
#include "render/EditPlayer.h"
#include "render/FrameFunction.h"
#include "render/LookBox.h"
#include "render/OpenedRecording.h"
#include "render/Relayout.h"
#include "render/RenderedEdit.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class EditHistory;

// Redraws at most once per 1/60 s: a request while one is waiting joins it; the first request
// after a quiet time draws at once (on the next turn of the event loop). GUI thread only.
class RedrawPacer {
public:
    explicit RedrawPacer(std::function<void()> draw);
    void request();

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = -1;  // seconds on m_clock of the last draw; none yet
};

// The live render state of an open edit: the LookBox every rendering thread reads for each
// frame, the gain boxes the sound mixer reads, the shared relayout and desktop compositor
// caches, and the frame function the player draws with. The LookBox is filled only from
// LookState::of (the one derivation of the render state from the document, which the export
// and the edit preview use too), except where a drag shows a value the document cannot hold
// yet (a look too faint to store, a divider of style none).
//
// Threads: written on the GUI thread; the boxes are read by the player's and the export's
// threads under their own locks. The edit, the recording and the player belong to EditorModel,
// which outlives this.
class LiveRenderState {
public:
    struct RenderFormat {
        Size size;
        float rate = 30;
    };
    // Everything a frame function of the edit is built from.
    struct FrameInputs {
        EditDocument document;
        std::shared_ptr<const Composition> composition;
        std::shared_ptr<LookBox> lookBox;
        std::optional<std::vector<CameraRegion>> cameraTrack;
        std::shared_ptr<const CursorTimeline> cursorTimeline;
        std::optional<SourceInfo> sources;
        Size renderSize;
        float frameRate = 30;
        std::shared_ptr<Relayout> relayout;
        std::shared_ptr<DesktopEditCompositor> desktopCompositor;
    };
    using FrameFunctionBuilder = std::function<std::shared_ptr<FrameFunction>(const FrameInputs&)>;

    LiveRenderState(const EditHistory& history, const std::shared_ptr<const OpenedRecording>& recording, EditPlayer& player);

    const std::shared_ptr<LookBox>& lookBox() const { return m_lookBox; }
    const std::shared_ptr<GainBox>& gain() const { return m_gain; }
    const std::shared_ptr<GainBox>& musicGain() const { return m_musicGain; }
    std::optional<RenderFormat> renderFormat() const { return m_renderFormat; }
    // The player's composition has the edit's frame function.
    bool drawsPerFrame() const { return m_drawsPerFrame; }
    // The builder of the per-frame function: the edit renderer unless replaced.
    void setFrameFunctionBuilder(FrameFunctionBuilder builder) { m_frameBuilder = std::move(builder); }

    // Fills the boxes from `document`.
    void fill(const EditDocument& document);
    // Shows `document`'s picture settings at once (a drag's live value); the gains stay.
    void show(const EditDocument& document) { m_lookBox->store(LookState::of(document, m_recording->sources)); }
    // Whether the live settings need the per-frame function at all.
    bool needsComposition() const;
    // Puts `rendered` into the player with the frame function of `document`; on success it is
    // the render format of later redraws.
    Status<MediaError> replaceComposition(const EditDocument& document, const RenderedEdit& rendered);
    // Redraws the paused player's picture with the committed edit, paced (RedrawPacer).
    void requestRedraw() { m_pacer.request(); }
    // Redraws now: the player gets a new frame function for the committed edit.
    void redraw();

private:
    std::shared_ptr<FrameFunction> frameFunctionFor(const EditDocument& document,
                                                    std::shared_ptr<const Composition> composition, Size size,
                                                    float rate) const;

    const EditHistory& m_history;
    const std::shared_ptr<const OpenedRecording>& m_recording;
    EditPlayer& m_player;
    std::shared_ptr<LookBox> m_lookBox = std::make_shared<LookBox>();
    std::shared_ptr<GainBox> m_gain = std::make_shared<GainBox>(1.0f);
    std::shared_ptr<GainBox> m_musicGain = std::make_shared<GainBox>(1.0f);
    std::shared_ptr<Relayout> m_relayout = std::make_shared<Relayout>();
    std::shared_ptr<DesktopEditCompositor> m_desktopCompositor = std::make_shared<DesktopEditCompositor>();
    FrameFunctionBuilder m_frameBuilder;
    std::optional<RenderFormat> m_renderFormat;
    bool m_drawsPerFrame = false;
    RedrawPacer m_pacer;
};

}  // namespace tessary
