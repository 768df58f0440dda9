#pragma once

#include "LocalHttpServer.h"
#include "app/AppUpdater.h"
#include "platform/settings/Settings.h"
#include "support/EventWait.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tessary::test {

// One entry of a test archive.
struct ArchiveEntry {
    enum class Kind { file, folder, symlink, device };
    QString path;
    Kind kind = Kind::file;
    QByteArray data;  // file contents, or the link target
    int mode = 0644;
};

// An Ed25519 key pair made for the test.
struct SigningKey {
    SigningKey();
    ~SigningKey();
    QByteArray publicKey() const;
    QByteArray sign(const QByteArray& message) const;
    void* key = nullptr;  // EVP_PKEY
};

QByteArray zipArchive(const std::vector<ArchiveEntry>& entries);
// The entries of a well-formed application folder named `folder` stating `id` and `build`.
std::vector<ArchiveEntry> appEntries(const QString& folder, const QString& id, std::int64_t build,
                                     const QByteArray& program = "new program");
// A manifest body for `archive` with its true hash, signed by `key` for (id, build); `key`
// null leaves the signature out.
QByteArray manifestFor(const QByteArray& archive, const QString& version, std::int64_t build, const QString& id,
                       const QUrl& url, const SigningKey* key);
// Every file below `folder` with its contents, for byte-for-byte comparisons.
QMap<QString, QByteArray> snapshot(const QString& folder);

// A private install of build 56 ("Brimvo Studio" holding "app-info.json" and "bin/brimvo-studio"),
// a staging folder, a settings file, a signing key and a local server, with an updater on them.
class UpdateFixture : public ::testing::Test {
protected:
    static constexpr auto kId = "app.tessary.Brimvo Studio";
    void SetUp() override;
    UpdaterEnvironment environment();
    AppUpdater& updater();
    void writeAppInfo(const QString& folder, const QString& id, const QString& build, const QString& feed = {});
    // Serves `archive` at "/update.zip" and its manifest at "/feed.json"; the feed is set.
    void serve(const QByteArray& archive, const QByteArray& manifest);

    QTemporaryDir m_root;
    QString m_install;
    QString m_staging;
    std::unique_ptr<Settings> m_settings;
    SigningKey m_key;
    LocalHttpServer m_server;
    double m_now = 1'000'000;
    QStringList m_relaunched;
    int m_quits = 0;
    qint64 m_maxArchiveBytes = qint64(64) << 20;
    int m_timeoutMs = 8000;
    std::unique_ptr<AppUpdater> m_updater;
};

}  // namespace tessary::test
