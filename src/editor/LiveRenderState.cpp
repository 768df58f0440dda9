/*
 * Keeps the player's picture and sound in step with the open edit. Document settings go into
 * shared boxes; replaceComposition hands the player a new composition, while redraw only gives the
 * composition already there a fresh frame function. Both get that function from frameFunctionFor,
 * which decides by the look box, so the box must hold the settings before either is called.
 * RedrawPacer limits how often requested redraws run.
 */
#include "editor/LiveRenderState.h"

#include "editor/EditHistory.h"
#include "render/EditRenderer.h"

#include <algorithm>
#include <cmath>

namespace tessary {

RedrawPacer::RedrawPacer(std::function<void()> draw) {
    m_clock.start();
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this, draw = std::move(draw)] {
        // The time is taken before drawing, so the 1/60 s runs from the start of one draw to the
        // next and a slow draw does not add to it.
        m_last = m_clock.nsecsElapsed() / 1e9;
        draw();
    });
}

void RedrawPacer::request() {
    if (m_timer.isActive()) return;
    const double now = m_clock.nsecsElapsed() / 1e9;
    // A negative m_last means nothing was drawn yet, so there is no wait. Otherwise the rest of
    // the 1/60 s is waited: last draw at 2.000 s and a request at 2.005 s leave 11.67 ms, rounded
    // up to 12 so that the timer is not set short.
    const double delay = m_last < 0 ? 0.0 : std::max(0.0, m_last + 1.0 / 60.0 - now);
    m_timer.start(int(std::ceil(delay * 1000)));
}

LiveRenderState::LiveRenderState(const EditHistory& history, const std::shared_ptr<const OpenedRecording>& recording,
                                 EditPlayer& player)
    : m_history(history), m_recording(recording), m_player(player), m_pacer([this] { redraw(); }) {
    m_frameBuilder = [](const FrameInputs& in) -> std::shared_ptr<FrameFunction> {
        return lookComposition(in.document, *in.composition, in.lookBox, in.cameraTrack, in.cursorTimeline, in.sources,
                               in.renderSize, in.frameRate, in.relayout, in.desktopCompositor)
            .renderer;
    };
}

void LiveRenderState::fill(const EditDocument& document) {
    m_lookBox->store(LookState::of(document, m_recording->sources));
    m_gain->setGain(float(document.volume));
    // An edit without music sets the music gain to silence, replacing the box's initial 1.
    m_musicGain->setGain(document.music ? float(document.music->volume) : 0.0f);
}

bool LiveRenderState::needsComposition() const {
    if (!m_lookBox->value().isNeutral()) return true;
    if (m_lookBox->dividerValue()->isActive() && m_recording->hasSplit()) return true;
    if (!m_lookBox->zoomsValue()->empty()) return true;
    if (m_recording->cursorTimeline && !m_lookBox->cursorValue().hidden) return true;
    if (auto captions = m_lookBox->captionsValue(); captions && captions->enabled && !captions->words.empty()) return true;
    if (!m_lookBox->layoutsValue()->empty()) return true;
    if (m_recording->isDesktop()) return true;
    return !m_lookBox->transitionsValue()->empty();
}

std::shared_ptr<FrameFunction> LiveRenderState::frameFunctionFor(const EditDocument& document,
                                                                 std::shared_ptr<const Composition> composition, Size size,
                                                                 float rate) const {
    // The test reads the look box, not `document`. A null result means that no per-frame drawing
    // is needed.
    if (!needsComposition() || !m_frameBuilder) return nullptr;
    return m_frameBuilder(FrameInputs{document, std::move(composition), m_lookBox, m_recording->cameraTrack,
                                      m_recording->cursorTimeline, m_recording->sources, size, rate, m_relayout,
                                      m_desktopCompositor});
}

Status<MediaError> LiveRenderState::replaceComposition(const EditDocument& document, const RenderedEdit& rendered) {
    auto function = frameFunctionFor(document, rendered.composition, rendered.renderSize, rendered.frameRate);
    // Noted before the function is moved into the player, since the pointer is empty afterwards.
    const bool drawsPerFrame = function != nullptr;
    auto st = m_player.replaceComposition(rendered.composition, rendered.audioMix, rendered.renderSize, rendered.frameRate,
                                          std::move(function));
    // On failure the earlier format and flag stay.
    if (!st) return st;
    m_renderFormat = RenderFormat{rendered.renderSize, rendered.frameRate};
    m_drawsPerFrame = drawsPerFrame;
    return st;
}

void LiveRenderState::redraw() {
    // The format is set by the first successful replaceComposition; until then there is nothing to
    // redraw.
    if (!m_renderFormat || !m_player.composition()) return;
    auto function = frameFunctionFor(m_history.document(), m_player.composition(), m_renderFormat->size, m_renderFormat->rate);
    m_drawsPerFrame = function != nullptr;
    m_player.setFrameFunction(std::move(function));
}

}  // namespace tessary
