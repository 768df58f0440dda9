#pragma once

#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tessary {

// The arrow picture of one pointer style as the edit renderer draws it, scaled to fit the item
// (never above its own size in points) and centred. Draws nothing for a style without a
// picture. The pictures come from one renderer shared by every tile of the process.
class CursorStyleImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString style READ style WRITE setStyle NOTIFY styleChanged)
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY styleChanged)

public:
    explicit CursorStyleImage(QQuickItem* parent = nullptr);

    QString style() const { return m_style; }
    void setStyle(const QString& style);
    bool hasPicture() const;

    void paint(QPainter* painter) override;

signals:
    void styleChanged();

private:
    QString m_style;
};

}  // namespace tessary
