/*
 * Applies a new list in three passes: rows whose key is gone are removed, surviving rows are
 * compared and updated where they stand, and entries with unseen keys go to the end. With rows a,
 * b, c and items c, d, a, the rows become a, c, d.
 */
#include "ui/editor/KeyedListModel.h"

#include <QSet>
#include <QVariantMap>

namespace tessary {

KeyedListModel::KeyedListModel(QString key, QObject* parent) : QAbstractListModel(parent), m_key(std::move(key)) {}

void KeyedListModel::setItems(const QVariantList& items) {
    const int before = count();
    QHash<QString, int> incoming;
    for (int i = 0; i < items.size(); ++i) incoming.insert(items[i].toMap().value(m_key).toString(), i);

    // Runs from the last row down, so a removal doesn't shift the rows still to be checked.
    for (int row = int(m_rows.size()) - 1; row >= 0; --row) {
        if (incoming.contains(m_rows[row].toMap().value(m_key).toString())) continue;
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
    }
    QSet<QString> present;
    for (int row = 0; row < m_rows.size(); ++row) {
        const QString key = m_rows[row].toMap().value(m_key).toString();
        present.insert(key);
        // The lookup finds its key because the pass above removed the rows that have none in the
        // new list.
        const QVariant& next = items[incoming.value(key)];
        if (next == m_rows[row]) continue;
        m_rows[row] = next;
        emit dataChanged(index(row), index(row), {EntryRole});
    }
    for (const QVariant& item : items) {
        if (present.contains(item.toMap().value(m_key).toString())) continue;
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size()));
        m_rows.append(item);
        endInsertRows();
    }
    // Compares totals, so one removal and one append in the same call cancel out and emit nothing.
    if (count() != before) emit countChanged();
}

int KeyedListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant KeyedListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size() || role != EntryRole) return {};
    return m_rows[index.row()];
}

QHash<int, QByteArray> KeyedListModel::roleNames() const { return {{EntryRole, "entry"}}; }

}  // namespace tessary

#include "moc_KeyedListModel.cpp"
