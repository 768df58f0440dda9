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
// name draws nothing (logged once per name). A view with symbols of its own drawing names their
// folder (same convention: black ink, white cut-outs).
class SymbolIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString symbol READ symbol WRITE setSymbol NOTIFY symbolChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QString folder READ folder WRITE setFolder NOTIFY folderChanged)
    Q_PROPERTY(bool known READ known NOTIFY symbolChanged)

public:
    explicit SymbolIcon(QQuickItem* parent = nullptr);
    ~SymbolIcon() override;

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QString folder() const { return m_folder; }
    void setFolder(const QString& folder);
    bool known() const;

    void paint(QPainter* painter) override;

    // The resource path of a symbol's file, after the fallback; empty when the set lacks it.
    static QString filePath(const QString& symbol, const QString& folder = sharedFolder());
    // The shared set's folder (":/qt/qml/Tessary/Ui/Chrome/icons/").
    static QString sharedFolder();

signals:
    void symbolChanged();
    void colorChanged();
    void folderChanged();

private:
    void load();

    QString m_symbol;
    QString m_folder = sharedFolder();
    QColor m_color = Qt::white;
    std::unique_ptr<QSvgRenderer> m_renderer;
};

}  // namespace tessary
