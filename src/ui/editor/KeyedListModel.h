#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tessary {

// Rows of maps that keep their identity across updates: setItems() changes a row in place when
// an entry with the same key is still there, removes the rows whose key went and appends new
// ones. A delegate that is being dragged therefore lives through the live updates its own drag
// causes, even when the entries' order changes. The order of the rows is not the entries'
// order; views place each delegate by its own values. GUI thread only.
class KeyedListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the editor page")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { EntryRole = Qt::UserRole + 1 };

    explicit KeyedListModel(QString key = QStringLiteral("id"), QObject* parent = nullptr);

    void setItems(const QVariantList& items);
    int count() const { return int(m_rows.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QString m_key;
    QVariantList m_rows;
};

}  // namespace tessary
