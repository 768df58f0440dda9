/*
 * Builds the material the updater tests run on: signed manifests, zip archives with ordinary or
 * hostile entries, and a small install in a temporary folder. A test turns entries into an
 * archive, passes that archive to manifestFor for its hash and signature, then serves both from
 * the local server. The updater is made on first use from the fixture's fields at that moment, so
 * limits have to be set before then. Relaunch and quit are only recorded, and the clock is a
 * field, so a test can watch an update end without leaving its own process.
 */
#include "UpdateFixture.h"

#include "app/UpdateSignature.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>
#include <sys/stat.h>

namespace tessary::test {

// keygen allocates the key because made starts as null. The context is only needed for the
// generation; the key outlives it and belongs to this struct until the destructor frees it.
SigningKey::SigningKey() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY* made = nullptr;
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &made);
    EVP_PKEY_CTX_free(ctx);
    key = made;
}

SigningKey::~SigningKey() { EVP_PKEY_free(static_cast<EVP_PKEY*>(key)); }

// A raw Ed25519 public key is 32 bytes. length is the room available on the way in and the bytes
// written on the way out.
QByteArray SigningKey::publicKey() const {
    QByteArray raw(32, 0);
    size_t length = 32;
    EVP_PKEY_get_raw_public_key(static_cast<EVP_PKEY*>(key), reinterpret_cast<unsigned char*>(raw.data()), &length);
    return raw;
}

// Ed25519 does its own hashing, so the digest argument has to be null and the message is signed in
// a single call, not in updates. The signature is 64 bytes.
QByteArray SigningKey::sign(const QByteArray& message) const {
    QByteArray signature(64, 0);
    size_t length = 64;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(key));
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()));
    EVP_MD_CTX_free(ctx);
    return signature;
}

// Writes into a fixed buffer of 4 MiB (4 << 20), which is then cut to the bytes used. A second
// pass patches the device entries, which works in place because the patch changes no lengths.
QByteArray zipArchive(const std::vector<ArchiveEntry>& entries) {
    QByteArray out(4 << 20, 0);
    size_t used = 0;
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    archive_write_open_memory(writer, out.data(), size_t(out.size()), &used);
    for (const ArchiveEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.toUtf8().constData());
        switch (e.kind) {
        case ArchiveEntry::Kind::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, e.data.size());
            break;
        case ArchiveEntry::Kind::folder: archive_entry_set_filetype(entry, AE_IFDIR); break;
        case ArchiveEntry::Kind::symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.data.constData());
            break;
        case ArchiveEntry::Kind::device:
            // The zip writer stores no device files; written as an empty file and its stored
            // mode patched below, as a crafted archive would carry it.
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, 0);
            break;
        }
        // Sets the permission bits and leaves the file type chosen above alone. Bits such as 04000
        // are kept, which the set-id case relies on.
        archive_entry_set_perm(entry, mode_t(e.mode));
        archive_write_header(writer, entry);
        if (e.kind == ArchiveEntry::Kind::file) archive_write_data(writer, e.data.constData(), size_t(e.data.size()));
        archive_entry_free(entry);
    }
    // Closing writes the central directory, so used is final, and the records patched below exist,
    // only after this call.
    archive_write_close(writer);
    archive_write_free(writer);
    out.resize(qsizetype(used));
    for (const ArchiveEntry& e : entries) {
        if (e.kind != ArchiveEntry::Kind::device) continue;
        // Central directory record: signature, then the external attributes at offset 38 (the
        // Unix mode in their upper half) and the name at offset 46.
        const QByteArray name = e.path.toUtf8();
        // The signature bytes could also turn up inside file data, so a hit counts only when the
        // entry's name follows at offset 46.
        for (qsizetype at = out.indexOf("PK\x01\x02"); at >= 0; at = out.indexOf("PK\x01\x02", at + 4)) {
            if (out.mid(at + 46, name.size()) != name) continue;
            // For example 0020644 octal is 0x21A4; shifted up it is 0x21A40000 and is stored low
            // byte first as 00 00 A4 21.
            const quint32 attributes = quint32(S_IFCHR | 0644) << 16;
            for (int i = 0; i < 4; ++i) out[at + 38 + i] = char((attributes >> (8 * i)) & 0xff);
        }
    }
    return out;
}

// Build 57 gets version "1.57". The build is a quoted string here, while the manifest states it as
// a bare number.
std::vector<ArchiveEntry> appEntries(const QString& folder, const QString& id, std::int64_t build, const QByteArray& program) {
    const QByteArray info = "{\"id\": \"" + id.toUtf8() + "\", \"version\": \"1." + QByteArray::number(qint64(build)) +
                            "\", \"build\": \"" + QByteArray::number(qint64(build)) + "\"}";
    return {
        {folder + "/", ArchiveEntry::Kind::folder, {}, 0755},
        {folder + "/app-info.json", ArchiveEntry::Kind::file, info},
        {folder + "/bin/", ArchiveEntry::Kind::folder, {}, 0755},
        {folder + "/bin/brimvo-studio", ArchiveEntry::Kind::file, program, 0755},
    };
}

// The archive goes through a temporary file because the hash function takes a path. The signature
// covers a statement of id, build and hash, so an archive altered after this call no longer fits
// the manifest.
QByteArray manifestFor(const QByteArray& archive, const QString& version, std::int64_t build, const QString& id,
                       const QUrl& url, const SigningKey* key) {
    QTemporaryDir dir;
    QFile file(dir.filePath("a.zip"));
    file.open(QIODevice::WriteOnly);
    file.write(archive);
    file.close();
    const QString sha = *updatesig::sha256OfFile(file.fileName());
    QByteArray body = "{\"version\": \"" + version.toUtf8() + "\", \"build\": " + QByteArray::number(qint64(build)) +
                      ", \"url\": \"" + url.toString().toUtf8() + "\", \"sha256\": \"" + sha.toUtf8() + "\"";
    if (key) body += ", \"signature\": \"" + key->sign(updatesig::statement(id, build, sha)).toBase64() + "\"";
    return body + "}";
}

// Folders cannot be opened for reading and are recorded as "<dir>", so an added or lost empty
// folder shows up too. Relative paths make snapshots of one folder comparable over time.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files[QDir(folder).relativeFilePath(path)] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<dir>");
    }
    return files;
}

// The install sits alone in "apps", so anything an update leaves beside it can be spotted. The
// staging folder is only named here, not created.
void UpdateFixture::SetUp() {
    ASSERT_TRUE(m_root.isValid());
    m_install = m_root.filePath("apps/Brimvo Studio");
    m_staging = m_root.filePath("cache/Updates");
    QDir().mkpath(m_install + "/bin");
    writeAppInfo(m_install, kId, "56");
    QFile program(m_install + "/bin/brimvo-studio");
    program.open(QIODevice::WriteOnly);
    program.write("old program");
    program.close();
    m_settings = std::make_unique<Settings>(m_root.filePath("settings.json"));
}

// A null feed leaves the key out; a string that is empty but not null is still written.
void UpdateFixture::writeAppInfo(const QString& folder, const QString& id, const QString& build, const QString& feed) {
    QFile info(folder + "/app-info.json");
    info.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray body = "{\"id\": \"" + id.toUtf8() + "\", \"version\": \"1.0\", \"build\": \"" + build.toUtf8() + "\"";
    if (!feed.isNull()) body += ", \"updateFeed\": \"" + feed.toUtf8() + "\"";
    info.write(body + "}");
}

// Limits and paths are copied now, so later changes to the fields reach only a newly made updater.
// now reads m_now at each call, so the clock can be moved at any time. The settings stay owned by
// the fixture.
UpdaterEnvironment UpdateFixture::environment() {
    UpdaterEnvironment env;
    env.installFolder = m_install;
    env.executable = "bin/brimvo-studio";
    env.stagingFolder = m_staging;
    env.settings = m_settings.get();
    env.builtInPublicKey = m_key.publicKey();
    env.maxArchiveBytes = m_maxArchiveBytes;
    env.requestTimeoutMs = m_timeoutMs;
    env.relaunch = [this](const QString& path) {
        m_relaunched << path;
        return true;
    };
    env.quit = [this] { ++m_quits; };
    env.now = [this] { return m_now; };
    return env;
}

// Resetting m_updater and calling this again stands for the next launch: a new updater over the
// same settings, install and staging folder.
AppUpdater& UpdateFixture::updater() {
    if (!m_updater) m_updater = std::make_unique<AppUpdater>(environment());
    return *m_updater;
}

void UpdateFixture::serve(const QByteArray& archive, const QByteArray& manifest) {
    m_server.set("/update.zip", {200, archive});
    m_server.set("/feed.json", {200, manifest});
    m_settings->setString("updateFeed", m_server.url("/feed.json").toString().toStdString());
}

}  // namespace tessary::test
