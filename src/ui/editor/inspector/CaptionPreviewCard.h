#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tessary {

class CaptionRenderer;

// The card that shows a caption style on the sample "Make it pop": a rounded card with a dark
// vertical gradient and, fitted inside with 7 points of padding, the style's preview picture.
// Given a `preset`, it draws that preset's own look (a default style with the preset chosen);
// otherwise the `style` map (a caption style as stored). The pictures come from one renderer's
// cache shared by every card, so repainting never draws captions again.
class CaptionPreviewCard : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap style READ style WRITE setStyle NOTIFY changed)
    Q_PROPERTY(QString preset READ preset WRITE setPreset NOTIFY changed)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY changed)

public:
    explicit CaptionPreviewCard(QQuickItem* parent = nullptr);

    QVariantMap style() const { return m_style; }
    void setStyle(const QVariantMap& style);
    QString preset() const { return m_preset; }
    void setPreset(const QString& preset);
    double radius() const { return m_radius; }
    void setRadius(double radius);
    bool hasPicture() const { return !m_picture.isNull(); }

    void paint(QPainter* painter) override;

    // The renderer whose preview cache the cards share.
    static CaptionRenderer& renderer();

signals:
    void changed();

private:
    void refresh();

    QVariantMap m_style;
    QString m_preset;
    double m_radius = 9;
    QImage m_picture;
};

}  // namespace tessary
