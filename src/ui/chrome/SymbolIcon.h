#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QSvgRenderer;

namespace tessary {

// One icon of our own set, named by its symbol name ("mic.slash", "person.crop.square.fill")
// and drawn in one colour. The set lives in the module's icons/ folder as SVG files named after
// the symbol; a ".fill" name missing from the set falls back to its plain variant, an unknown
// name draws nothing (logged once per name).
class SymbolIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString symbol READ symbol WRITE setSymbol NOTIFY symbolChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool known READ known NOTIFY symbolChanged)

public:
    explicit SymbolIcon(QQuickItem* parent = nullptr);
    ~SymbolIcon() override;

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    bool known() const;

    void paint(QPainter* painter) override;

    // The resource path of a symbol's file, after the fallback; empty when the set lacks it.
    static QString filePath(const QString& symbol);

signals:
    void symbolChanged();
    void colorChanged();

private:
    QString m_symbol;
    QColor m_color = Qt::white;
    std::unique_ptr<QSvgRenderer> m_renderer;
};

}  // namespace tessary
