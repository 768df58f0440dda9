#include "ui/studio/PreviewSource.h"

#include "ui/studio/LivePreview.h"

#include "capture/CaptureEngine.h"

namespace tessary {

PreviewSource::PreviewSource(CaptureEngine& engine, QObject* parent) : QObject(parent), m_engine(engine) {}

void PreviewSource::install(LivePreview* view) {
    // The engine's mailbox calls the sink on the GUI thread with the newest frame only.
    m_engine.setPreviewSink([weak = QPointer<LivePreview>(view)](const Frame& frame) {
        if (weak) weak->show(frame);
    });
}

}  // namespace tessary

#include "moc_PreviewSource.cpp"
