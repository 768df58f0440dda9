#pragma once

#include "platform/image/Frame.h"

#include <QSGTexture>
#include <QSize>

namespace tessary {

// The live preview's one texture of a given size, updated in place: each new frame is kept by
// reference (the engine's pooled memory, no copy) and uploaded into the same GPU texture through
// the scene graph's own resource updates when the frame is drawn. Making a texture per frame
// instead costs an allocation of GPU storage (and, with a software rasteriser, fresh pages)
// every frame; a texture of another size is a new PreviewTexture.
//
// Render thread (the scene graph's), like every texture; setFrame() runs during the sync, while
// the GUI thread is blocked.
class PreviewTexture : public QSGTexture {
public:
    explicit PreviewTexture(QSize size) : m_size(size) {}
    ~PreviewTexture() override;

    // The picture to upload next; must have this texture's size.
    void setFrame(const Frame& frame) { m_pending = frame; }
    // Uploads so far (one per frame shown).
    qint64 uploads() const { return m_uploads; }

    qint64 comparisonKey() const override;
    QRhiTexture* rhiTexture() const override { return m_texture; }
    QSize textureSize() const override { return m_size; }
    // The preview is drawn over black: a transparent (premultiplied) pixel shows black either
    // way, so the picture is drawn opaque, without blending.
    bool hasAlphaChannel() const override { return false; }
    bool hasMipmaps() const override { return false; }
    void commitTextureOperations(QRhi* rhi, QRhiResourceUpdateBatch* resourceUpdates) override;

private:
    QSize m_size;
    Frame m_pending;
    Frame m_uploaded;  // the frame the backend may still read for the latest upload
    QRhiTexture* m_texture = nullptr;
    bool m_convert = false;  // the backend has no BGRA textures: swizzle while uploading
    qint64 m_uploads = 0;
};

}  // namespace tessary
