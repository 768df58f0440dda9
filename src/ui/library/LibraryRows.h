#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>

#include <vector>

namespace tessary {

// The library page's sections as rows of a list view, so that only the rows near the visible
// part of the page are built: a title row per section, then either one row holding the whole
// section in an equal-column grid (small sections) or one row per line of cards (large ones).
// A new set of rows replaces the old by the smallest change (rows are matched by their key),
// so cards that stay keep their state.
class LibraryRows : public QAbstractListModel {
    Q_OBJECT

public:
    enum class Type { title, grid, cards };
    struct Row {
        Type type = Type::title;
        QString key;
        QString title;      // the section's title
        int count = 0;      // the section's number of cards
        QStringList paths;  // the recordings of the row
        friend bool operator==(const Row&, const Row&) = default;
    };
    enum Role { TypeRole = Qt::UserRole + 1, TitleRole, CountRole, PathsRole, FirstRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<Row>& rows() const { return m_rows; }
    void replace(std::vector<Row> rows);

private:
    std::vector<Row> m_rows;
};

}  // namespace tessary
