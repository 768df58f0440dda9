#include "ui/studio/PreviewTexture.h"

#include "ui/chrome/ChromeLog.h"

#include <QtGui/private/qrhi_p.h>

#include <utility>

namespace tessary {

PreviewTexture::~PreviewTexture() {
    // The backend defers the release of the GPU storage until no frame uses it.
    delete m_texture;
}

qint64 PreviewTexture::comparisonKey() const {
    return qint64(qintptr(m_texture ? static_cast<const void*>(m_texture) : this));
}

void PreviewTexture::commitTextureOperations(QRhi* rhi, QRhiResourceUpdateBatch* resourceUpdates) {
    if (!m_pending) {
        // Drawn again with no new frame: the scene graph frame that read the last one is over.
        m_uploaded = Frame();
        return;
    }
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
    // Our frames' rows are padded to the row alignment: the backend is told the stride, as an
    // image upload would read the rows packed and draw each one shifted against the one before.
    // The uploaded frame is kept until the texture is next drawn: the backend may read it until
    // this frame of the scene graph ends.
    m_uploaded = std::exchange(m_pending, Frame());
    const Frame& frame = m_uploaded;
    const bool packed = frame.stride() == frame.width() * 4;
    if (m_convert || (!packed && !rhi->isFeatureSupported(QRhi::ImageDataStride))) {
        // A copy with packed rows (swizzled where the backend wants RGBA), made only here.
        QImage picture(frame.data(), frame.width(), frame.height(), frame.stride(), QImage::Format_ARGB32_Premultiplied);
        resourceUpdates->uploadTexture(m_texture, m_convert ? picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied)
                                                            : picture.copy());
    } else {
        const auto bytes = qsizetype(frame.stride()) * frame.height();
        QRhiTextureSubresourceUploadDescription rows(
            QByteArray::fromRawData(reinterpret_cast<const char*>(frame.data()), bytes));
        rows.setDataStride(quint32(frame.stride()));
        rows.setSourceSize(m_size);
        resourceUpdates->uploadTexture(m_texture, QRhiTextureUploadDescription({0, 0, rows}));
    }
    ++m_uploads;
}

}  // namespace tessary
