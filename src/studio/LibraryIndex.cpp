/*
 * Turns the library index into JSON text and back, and finds its place on disk. Reading goes from
 * the path through the file's bytes to decode(), which gives all the entries or none. Writing
 * builds the whole object in memory first, so a failure to make the folder or the text returns
 * before the index file is touched.
 */
#include "studio/LibraryIndex.h"

#include "platform/json/Json.h"
#include "studio/StudioLog.h"

#include <QFile>

#include <cmath>

namespace tessary::LibraryIndex {

QString filePath(const QString& recordingsFolder) {
    return files::appendingPathComponent(files::appendingPathComponent(recordingsFolder, QStringLiteral(".edits")),
                                         QString::fromLatin1(fileName));
}

Entries decode(const QByteArray& bytes) {
    auto parsed = parseJson(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    // Text that does not parse, or whose top level is an array or a number, gives an empty index
    // without a log line.
    if (!parsed || !parsed->is_object()) return {};
    Entries entries;
    entries.reserve(qsizetype(parsed->size()));
    // Both handlers return a new empty map, so entries already inserted are dropped too: when the
    // third of five lacks "kind", the result holds none, not two.
    try {
        for (auto it = parsed->begin(); it != parsed->end(); ++it) {
            const JsonObjectReader reader(it.value());
            LibraryIndexEntry entry;
            entry.bytes = reader.required<std::int64_t>("bytes");
            entry.kind = reader.required<int>("kind");
            entry.duration = reader.optional<double>("duration");
            entries.insert(QString::fromStdString(it.key()), entry);
        }
    } catch (const JsonException& e) {
        qCWarning(logStudio) << "library index unreadable:" << QString::fromStdString(e.error().message());
        return {};
    } catch (const nlohmann::json::exception& e) {
        qCWarning(logStudio) << "library index unreadable:" << e.what();
        return {};
    }
    return entries;
}

Entries read(const QString& recordingsFolder) {
    auto bytes = files::readAll(filePath(recordingsFolder));
    // A caller cannot tell a file that could not be read from an index with no entries.
    if (!bytes) return {};
    return decode(*bytes);
}

Status<FileError> write(const Entries& entries, const QString& recordingsFolder) {
    const QString path = filePath(recordingsFolder);
    if (auto made = files::ensureFolder(files::parentFolder(path)); !made) return made.error();
    Json object = Json::object();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        Json value = Json::object();
        value["bytes"] = it->bytes;
        value["kind"] = it->kind;
        // A duration that is not a number cannot be written; the entry then keeps its kind alone.
        if (it->duration && std::isfinite(*it->duration)) value["duration"] = *it->duration;
        object[it.key().toStdString()] = std::move(value);
    }
    auto text = dumpJson(object);
    if (!text) return FileError{FileError::Code::cannotWrite, path, QString::fromStdString(text.error().message())};
    return files::writeAtomically(path, QByteArray::fromStdString(*text));
}

}  // namespace tessary::LibraryIndex
