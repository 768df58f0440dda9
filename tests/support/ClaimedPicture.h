#pragma once

#include <QByteArray>
#include <QtEndian>

namespace tessary::test {

// A PNG file whose header declares `width` x `height` pixels of RGBA, followed by pixel data
// that is no picture: what its header claims can be read, nothing can be decoded.
inline QByteArray pngClaiming(quint32 width, quint32 height) {
    const auto crc32 = [](const QByteArray& bytes) {
        quint32 crc = 0xffffffffu;
        for (const char c : bytes) {
            crc ^= quint8(c);
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    const auto chunk = [&](const char* type, const QByteArray& data) {
        const QByteArray typed = QByteArray(type) + data;
        QByteArray length(4, 0), crc(4, 0);
        qToBigEndian(quint32(data.size()), length.data());
        qToBigEndian(crc32(typed), crc.data());
        return length + typed + crc;
    };
    QByteArray header(13, 0);
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 8;  // bits per sample
    header[9] = 6;  // RGBA
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", QByteArray(16, 0)) + chunk("IEND", {});
}

}  // namespace tessary::test
