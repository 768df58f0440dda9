/*
 * Builds the updater's environment from the running Qt application and the platform's cache
 * folder, so a QCoreApplication must exist first, and later reads the application's identity and
 * the signing key through it on demand.
 */
#include "app/UpdaterEnvironment.h"

#include "platform/files/Files.h"
#include "platform/settings/Settings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace tessary {

// Set at configure time (TESSARY_UPDATE_PUBLIC_KEY) by whoever signs the release archives.
const char* const kBuiltInUpdatePublicKey = TESSARY_UPDATE_PUBLIC_KEY;

UpdaterEnvironment UpdaterEnvironment::forRunningApplication(Settings& settings) {
    UpdaterEnvironment env;
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString program = QCoreApplication::applicationFilePath();
    // The program's own folder wins over its parent. With the info file in /opt/x and the program
    // at /opt/x/bin/app, installFolder becomes /opt/x and executable bin/app; when neither folder
    // has the file, both stay empty and info() returns a default AppInfo.
    for (const QString& candidate : {programFolder, QFileInfo(programFolder).absolutePath()}) {
        if (QFileInfo::exists(QDir(candidate).filePath(QString::fromLatin1(AppInfo::fileName)))) {
            env.installFolder = QDir(candidate).absolutePath();
            env.executable = QDir(env.installFolder).relativeFilePath(program);
            break;
        }
    }
    env.stagingFolder = files::appendingPathComponent(files::cacheFolder(), QStringLiteral("Updates"));
    // Kept as a plain pointer: the settings must outlive the environment, since publicKey() reads
    // them on each call.
    env.settings = &settings;
    env.builtInPublicKey = QByteArray::fromBase64(kBuiltInUpdatePublicKey);
    env.relaunch = [](const QString& path) { return QProcess::startDetached(path, {}); };
    env.quit = [] { QCoreApplication::quit(); };
    env.now = [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
    return env;
}

AppInfo UpdaterEnvironment::info() const {
    if (installFolder.isEmpty()) return {};
    return AppInfo::read(installFolder).value_or(AppInfo{});
}

QByteArray UpdaterEnvironment::publicKey() const {
    if (settings) {
        if (auto key = settings->string("updatePublicKey")) {
            // Decoding is strict, so a setting with a stray character, or one that does not decode
            // to exactly 32 bytes, falls through to the built-in key.
            const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(*key),
                                                                QByteArray::AbortOnBase64DecodingErrors);
            if (decoded && decoded.decoded.size() == 32) return *decoded;
        }
    }
    return builtInPublicKey;
}

}  // namespace tessary
