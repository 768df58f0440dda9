#pragma once

#include "platform/core/Uuid.h"
#include "platform/json/Json.h"

#include <QJsonDocument>
#include <QString>
#include <QVariant>

#include <optional>
#include <string>
#include <string_view>

namespace tessary::qml {

// Document values cross to QML as maps of their stored JSON form, so a view reads and writes
// exactly the keys the edit file holds, and every value a view sends back passes the same
// checks as a file: a map that is not a valid value is refused (nothing).
template <class T>
std::optional<T> fromVariant(const QVariant& value) {
    const QJsonDocument json = QJsonDocument::fromVariant(value);
    if (json.isNull()) return std::nullopt;
    const std::string text = json.toJson(QJsonDocument::Compact).toStdString();
    auto decoded = decodeJson<T>(std::string_view(text));
    if (!decoded) return std::nullopt;
    return std::move(*decoded);
}

template <class T>
QVariant toVariant(const T& value) {
    auto text = encodeJsonText(value);
    if (!text) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(*text)).toVariant();
}

// An id from QML: the UUID text; empty or unreadable text is none.
inline std::optional<Uuid> id(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return Uuid::parse(text.toStdString());
}

inline QString idText(const Uuid& id) { return QString::fromStdString(id.toString()); }

// Lets QML call the editor's typed commands with values as it holds them: an id as its UUID text
// (unreadable text is the nil id, which names nothing, or none for an optional id) and a region,
// transition or setting as an object of its stored JSON form, read with the checks a file gets.
// An object that is not a valid value arrives as the type's default value. Idempotent; the
// editor model registers them when it is made.
void registerConverters();

// An enumeration's case name for QML.
template <class E>
QString name(E value) {
    const std::string_view n = enumName(value);
    return QString::fromUtf8(n.data(), qsizetype(n.size()));
}

// An enumeration from QML by its case name.
template <class E>
std::optional<E> enumValue(const QString& name) {
    return enumFromName<E>(name.toStdString());
}

}  // namespace tessary::qml
