/*
 * Serves the stored rows by role and turns a whole new set of rows into model signals. replace()
 * is the only place that changes m_rows: it matches keys from both ends, removes and then inserts
 * the differing middle, and lastly writes the rows it kept. rowCount() and data() read the same
 * vector, so each change of its length sits between the begin and end calls a view relies on.
 */
#include "ui/library/LibraryRows.h"

#include <algorithm>

namespace tessary {

int LibraryRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant LibraryRows::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Row& row = m_rows[std::size_t(index.row())];
    switch (role) {
    case TypeRole:
        return row.type == Type::title  ? QStringLiteral("title")
               : row.type == Type::grid ? QStringLiteral("grid")
                                        : QStringLiteral("cards");
    case TitleRole: return row.title;
    case CountRole: return row.count;
    case PathsRole: return row.paths;
    case FirstRole: return index.row() == 0;
    default: return {};
    }
}

QHash<int, QByteArray> LibraryRows::roleNames() const {
    return {{TypeRole, "type"}, {TitleRole, "title"}, {CountRole, "count"}, {PathsRole, "paths"}, {FirstRole, "first"}};
}

void LibraryRows::replace(std::vector<Row> rows) {
    const std::size_t oldCount = m_rows.size();
    const std::size_t newCount = rows.size();
    std::size_t prefix = 0;
    while (prefix < oldCount && prefix < newCount && m_rows[prefix].key == rows[prefix].key) ++prefix;
    std::size_t suffix = 0;
    // Counting stops at the prefix so that no row is matched twice: going from keys A, A to A
    // gives prefix 1 and suffix 0.
    while (suffix < oldCount - prefix && suffix < newCount - prefix &&
           m_rows[oldCount - 1 - suffix].key == rows[newCount - 1 - suffix].key)
        ++suffix;

    // Rows kept at both ends change in place; the middle is replaced.
    std::vector<int> changed;
    for (std::size_t i = 0; i < prefix; ++i)
        if (!(m_rows[i] == rows[i])) changed.push_back(int(i));
    // Compared before the vector is edited, but stored as positions in the new list, because the
    // end rows may shift.
    std::vector<int> changedAtEnd;
    for (std::size_t i = 0; i < suffix; ++i)
        if (!(m_rows[oldCount - 1 - i] == rows[newCount - 1 - i])) changedAtEnd.push_back(int(newCount - 1 - i));

    // With keys A B C D becoming A X D, prefix and suffix are 1: rows 1 to 2 go, then row 1 is
    // inserted.
    if (oldCount - prefix - suffix > 0) {
        beginRemoveRows({}, int(prefix), int(oldCount - suffix - 1));
        m_rows.erase(m_rows.begin() + std::ptrdiff_t(prefix), m_rows.begin() + std::ptrdiff_t(oldCount - suffix));
        endRemoveRows();
    }
    if (newCount - prefix - suffix > 0) {
        beginInsertRows({}, int(prefix), int(newCount - suffix - 1));
        m_rows.insert(m_rows.begin() + std::ptrdiff_t(prefix), rows.begin() + std::ptrdiff_t(prefix),
                      rows.begin() + std::ptrdiff_t(newCount - suffix));
        endInsertRows();
    }
    // m_rows now has the new length, so new positions fit. All values are written before the first
    // dataChanged, so a listener never reads a half-updated list.
    for (int i : changed) m_rows[std::size_t(i)] = rows[std::size_t(i)];
    for (int i : changedAtEnd) m_rows[std::size_t(i)] = rows[std::size_t(i)];
    for (int i : changed) emit dataChanged(index(i), index(i));
    for (int i : changedAtEnd) emit dataChanged(index(i), index(i));
    // The first row's spacing depends on being first.
    if (prefix == 0 && !m_rows.empty() && changed.empty()) emit dataChanged(index(0), index(0), {FirstRole});
}

}  // namespace tessary

#include "moc_LibraryRows.cpp"
