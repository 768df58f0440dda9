#include "ui/studio/PreviewTexture.h"

#include "ui/chrome/ChromeLog.h"

#include <QtGui/private/qrhi_p.h>

namespace tessary {

PreviewTexture::~PreviewTexture()
{
    // The backend defers the release of the GPU storage until no frame uses it.
    delete m_texture;
}

qint64 PreviewTexture::comparisonKey() const
{
    return qint64(qintptr(m_texture ? static_cast<const void*>(m_texture) : this));
}

void PreviewTexture::commitTextureOperations(QRhi* rhi, QRhiResourceUpdateBatch* resourceUpdates)
{
    if (!m_pending)
        return;
    if (!m_texture) {
        // Our frames are BGRA in memory: uploaded as they are where the backend takes that order.
        m_convert = !rhi->isTextureFormatSupported(QRhiTexture::BGRA8);
        m_texture = rhi->newTexture(m_convert ? QRhiTexture::RGBA8 : QRhiTexture::BGRA8, m_size);
        if (!m_texture->create()) {
            qCWarning(logUi) << "preview texture of" << m_size << "could not be made";
            delete m_texture;
            m_texture = nullptr;
            m_pending = Frame();
            return;
        }
    }
    // The picture holds its own reference to the frame: the backend may keep the upload queued
    // until the frame ends, after this texture has taken the next picture.
    auto* kept = new Frame(std::move(m_pending));
    m_pending = Frame();
    QImage picture(kept->data(), kept->width(), kept->height(), kept->stride(), QImage::Format_ARGB32_Premultiplied,
                   [](void* frame) { delete static_cast<Frame*>(frame); }, kept);
    if (m_convert)
        picture = picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    resourceUpdates->uploadTexture(m_texture, picture);
    ++m_uploads;
}

} // namespace tessary
