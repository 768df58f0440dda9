/*
 * Parses the feed's answer into a manifest, checking one key after another and stopping at the
 * first that is missing or of the wrong kind. Failures carry the decoding code, except an
 * oversized body, which counts as a bad feed. A signature is only decoded here, not verified.
 */
#include "app/UpdateManifest.h"

#include "platform/json/Json.h"

namespace tessary {
namespace {

UpdateError decodingError(const QString& what) {
    return {UpdateError::Code::decoding, QStringLiteral("The update information is not valid: %1.").arg(what)};
}

}  // namespace

Result<UpdateManifest, UpdateError> UpdateManifest::decode(const QByteArray& body) {
    if (body.size() > maxBytes)
        return UpdateError{UpdateError::Code::badFeed, QStringLiteral("manifest larger than 64 KiB")};
    auto parsed = parseJson(std::string_view(body.constData(), std::size_t(body.size())));
    if (!parsed) return decodingError(QStringLiteral("it is not JSON"));
    const Json& json = *parsed;
    if (!json.is_object()) return decodingError(QStringLiteral("it is not an object"));

    // Returns false and leaves `out` as it was when the key is absent or not a string; an empty
    // string passes.
    auto string = [&](const char* key, QString& out) -> bool {
        auto it = json.find(key);
        if (it == json.end() || !it->is_string()) return false;
        out = QString::fromStdString(it->get<std::string>());
        return true;
    };
    UpdateManifest manifest;
    if (!string("version", manifest.version)) return decodingError(QStringLiteral("\"version\" is missing or not text"));
    // A value above INT64_MAX is refused before the signed read below could wrap it:
    // 9223372036854775808 fails here.
    auto build = json.find("build");
    if (build == json.end() || !build->is_number_integer() ||
        (build->is_number_unsigned() && build->get<std::uint64_t>() > std::uint64_t(INT64_MAX)))
        return decodingError(QStringLiteral("\"build\" is missing or not an integer"));
    manifest.build = build->get<std::int64_t>();
    QString url;
    if (!string("url", url)) return decodingError(QStringLiteral("\"url\" is missing or not text"));
    manifest.url = QUrl(url, QUrl::StrictMode);
    // A relative address such as "Brimvo-57.zip" is valid to QUrl, so the scheme is asked for
    // separately.
    if (!manifest.url.isValid() || manifest.url.scheme().isEmpty())
        return decodingError(QStringLiteral("\"url\" is not an address"));
    if (!string("sha256", manifest.sha256)) return decodingError(QStringLiteral("\"sha256\" is missing or not text"));
    if (auto it = json.find("signature"); it != json.end()) {
        if (!it->is_string()) return decodingError(QStringLiteral("\"signature\" is not text"));
        // Without the abort option, Qt would skip stray characters and return altered bytes
        // instead of failing.
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(it->get<std::string>()),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return decodingError(QStringLiteral("\"signature\" is not base64"));
        manifest.signature = *decoded;
    }
    return manifest;
}

}  // namespace tessary
