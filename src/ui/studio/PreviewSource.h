#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tessary {

class CaptureEngine;
class LivePreview;

// The capture engine's preview frames as QML sees them: the application makes one over its
// engine and hands it to the studio page; each live canvas that shows installs itself as the
// engine's preview sink, so the newest canvas receives the frames and a canvas that is gone
// receives none.
//
// GUI thread. The engine must outlive this object.
class PreviewSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the preview source over its engine")

public:
    explicit PreviewSource(CaptureEngine& engine, QObject* parent = nullptr);

    // Makes `view` the engine's preview sink (replacing any other). The sink holds the view
    // weakly: frames arriving after the view is gone are dropped.
    void install(LivePreview* view);

    CaptureEngine& engine() { return m_engine; }

private:
    CaptureEngine& m_engine;
};

}  // namespace tessary
