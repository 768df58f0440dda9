/*
 * Builds the signed statement, hashes files and checks Ed25519 signatures through OpenSSL. The
 * signature covers the statement's exact bytes, so a change to its field order, separators or
 * letter case stops existing signatures from verifying. The functions share no state.
 */
#include "app/UpdateSignature.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace tessary::updatesig {

QByteArray statement(const QString& appId, std::int64_t build, const QString& sha256Hex) {
    // The hash is trimmed and lower-cased, so " AB12" and "ab12" give the same statement.
    return QByteArrayLiteral("brimvo-studio-update\n") + appId.toUtf8() + '\n' + QByteArray::number(qint64(build)) + '\n' +
           sha256Hex.trimmed().toLower().toLatin1() + '\n';
}

Result<QString, UpdateError> sha256OfFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return UpdateError{UpdateError::Code::transport, file.errorString()};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
        return UpdateError{UpdateError::Code::transport, QStringLiteral("SHA-256 is not available")};
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        // A failed read must not pass for the end of the file, or the hash of only its first part
        // would be returned.
        if (n < 0) return UpdateError{UpdateError::Code::transport, file.errorString()};
        if (n == 0) break;
        EVP_DigestUpdate(ctx.get(), chunk.constData(), std::size_t(n));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        return UpdateError{UpdateError::Code::transport, QStringLiteral("SHA-256 failed")};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

bool verify(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature) {
    // An empty signature, as an unsigned manifest has, ends here.
    if (publicKey.size() != 32 || signature.size() != 64) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.constData()),
                                    std::size_t(publicKey.size())),
        EVP_PKEY_free);
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so no digest is named, and the message is handed over whole in
    // one call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // Only 1 means verified; OpenSSL reports failures as 0 or a negative value, which a plain
    // truth test would accept.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            std::size_t(signature.size()), reinterpret_cast<const unsigned char*>(message.constData()),
                            std::size_t(message.size())) == 1;
}

}  // namespace tessary::updatesig
