/*
 * Decides when to look for an update and what to do with the answer. start() queues the launch
 * check and arms the repeating timer, while checkNow() serves the menu. Each route takes an
 * address from feed(), asks manifest() for the newest build and compares it with currentBuild().
 * The launch and menu routes go on to install(); the quiet one stops after fetch(), leaving a
 * staged build for stagedApp() to find at the next launch. Answers arrive later in callbacks,
 * which hold a QPointer because the updater may be gone by then.
 */
#include "app/AppUpdater.h"

#include "app/AppLog.h"
#include "platform/settings/Settings.h"

#include <QDir>
#include <QFileInfo>

#include <sys/statvfs.h>
#include <unistd.h>

namespace tessary {
namespace {

constexpr int kScheduleMs = 4 * 60 * 60 * 1000;
constexpr double kBackOffSeconds = 600;

// Text without a scheme, such as "example/feed.json", parses as a relative address, so the scheme
// is tested as well as validity.
std::optional<QUrl> address(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) return std::nullopt;
    return url;
}

}  // namespace

AppUpdater::AppUpdater(UpdaterEnvironment environment, QObject* parent) : QObject(parent), m_env(std::move(environment)) {
    m_timer.setInterval(kScheduleMs);
    connect(&m_timer, &QTimer::timeout, this, &AppUpdater::fetchQuietly);
}

AppUpdater::~AppUpdater() = default;

std::optional<QUrl> AppUpdater::feed() const {
    if (m_env.settings) {
        if (auto stored = m_env.settings->string("updateFeed")) {
            // A stored setting that does not parse falls through to the built-in address instead
            // of turning updates off.
            if (auto url = address(QString::fromStdString(*stored))) return url;
        }
    }
    if (m_env.installFolder.isEmpty()) return std::nullopt;
    return address(m_env.info().updateFeed);
}

bool AppUpdater::replaceable() const {
    if (m_env.installFolder.isEmpty()) return false;
    // The path is made absolute for the prefix test below, whose trailing slash keeps a folder
    // such as "/usrdata" from matching.
    const QString install = QDir(m_env.installFolder).absolutePath();
    // A copy installed by the system's package manager is updated by it, never by itself.
    if (install == QStringLiteral("/usr") || install.startsWith(QStringLiteral("/usr/"))) return false;
    const QByteArray path = QFile::encodeName(install);
    struct statvfs fs {};
    if (::statvfs(path.constData(), &fs) != 0 || (fs.f_flag & ST_RDONLY)) return false;
    // Exchanging the install folder changes entries in its parent, so write permission is needed
    // there too.
    const QByteArray parent = QFile::encodeName(QFileInfo(install).absolutePath());
    return ::access(parent.constData(), W_OK) == 0 && ::access(path.constData(), W_OK) == 0;
}

// A missing build number counts as 0, so a feed offering build 1 or higher is newer.
std::int64_t AppUpdater::currentBuild() const { return m_env.info().build.value_or(0); }

updatestaging::Running AppUpdater::running() const {
    const AppInfo info = m_env.info();
    return {info.id, info.build.value_or(0), m_env.publicKey(), m_env.maxArchiveBytes};
}

QString AppUpdater::phaseName() const {
    switch (m_phase) {
    case Phase::none: return {};
    case Phase::downloading: return QStringLiteral("downloading");
    case Phase::installing: return QStringLiteral("installing");
    }
    return {};
}

void AppUpdater::setPhase(Phase phase, double progress) {
    // Progress is compared too, so each new fraction during a download is announced though the
    // phase stays the same.
    if (phase == m_phase && progress == m_progress) return;
    m_phase = phase;
    m_progress = phase == Phase::downloading ? progress : 0;
    emit phaseChanged();
}

void AppUpdater::setIncomingVersion(const QString& version) {
    if (version == m_incomingVersion) return;
    m_incomingVersion = version;
    emit incomingVersionChanged();
}

void AppUpdater::start() {
    if (!feed() || !replaceable()) return;
    // Queued, so the check runs from the event loop after start() has returned.
    QMetaObject::invokeMethod(this, &AppUpdater::updateAtLaunch, Qt::QueuedConnection);
    m_timer.start();
}

void AppUpdater::updateAtLaunch() {
    const std::int64_t tried = m_env.settings ? m_env.settings->integer("updateTriedBuild").value_or(0) : 0;
    const double triedAt = m_env.settings ? m_env.settings->doubleValue("updateTriedAt").value_or(0) : 0;
    // swapAndReopen() records the build it put in place. If 58 was recorded at second 1000 and
    // this copy is still 57, a launch at 1300 stops here (300 < 600), while one at 1700 tries
    // again. Once 58 runs, 58 < 58 is false.
    if (currentBuild() < tried && m_env.now() - triedAt < kBackOffSeconds) {
        qCCritical(logUpdater, "the last update didn't take; not trying again for a while");
        return;
    }
    stagedApp([self = QPointer(this)](std::optional<StagedBuild> staged) {
        if (!self) return;
        // A staged build needs no network. When canInstall() refuses, the feed is still asked, and
        // install() puts the question again after its download.
        if (staged && self->canInstall()) {
            self->setIncomingVersion(staged->version);
            self->setPhase(Phase::installing);
            self->swapAndReopen(staged->app, staged->build);
            return;
        }
        const auto url = self->feed();
        if (!url) return;
        self->manifest(*url, [self](Result<UpdateManifest, UpdateError> result) {
            if (self && result && result->build > self->currentBuild()) self->install(*result);
        });
    });
}

void AppUpdater::fetchQuietly() {
    if (m_working || m_phase != Phase::none) return;
    const auto url = feed();
    if (!url) return;
    manifest(*url, [self = QPointer(this)](Result<UpdateManifest, UpdateError> result) {
        // m_working is tested again because an install may have begun while the manifest was on
        // its way.
        if (!self || !result || result->build <= self->currentBuild() || self->m_working) return;
        const UpdateManifest found = *result;
        self->stagedApp([self, found](std::optional<StagedBuild> staged) {
            // A build that is already staged is not downloaded a second time.
            if (!self || self->m_working || (staged && staged->build == found.build)) return;
            self->m_working = true;
            // The phase is left alone and progress is ignored, so the overlay shows nothing.
            self->fetch(
                found, [](double) {},
                [self, found](Result<QString, UpdateError> fetched) {
                    if (!self) return;
                    if (fetched)
                        qCInfo(logUpdater, "version %s is ready for the next launch", qUtf8Printable(found.version));
                    else
                        qCCritical(logUpdater, "quiet update fetch failed: %s", qUtf8Printable(fetched.error().description()));
                    self->m_working = false;
                });
        });
    });
}

void AppUpdater::checkNow(std::function<void(const QString&)> report) {
    const auto url = feed();
    if (!url) {
        report(QStringLiteral("Updates aren't set up in this build."));
        return;
    }
    if (!replaceable()) {
        report(QStringLiteral("Install Brimvo Studio in a folder you can write to, to get updates."));
        return;
    }
    if (m_working) return;
    manifest(*url, [self = QPointer(this), report](Result<UpdateManifest, UpdateError> result) {
        if (!self) return;
        if (!result) {
            report(QStringLiteral("Couldn't check for updates: ") + result.error().description());
            return;
        }
        if (result->build > self->currentBuild()) {
            // The same report goes along to install(), so a later failure reaches the user too.
            if (self->canInstall()) self->install(*result, report);
            else
                report(QStringLiteral("Version ") + result->version +
                       QStringLiteral(" will be installed the next time you open Brimvo Studio."));
            return;
        }
        report(QStringLiteral("Brimvo Studio is up to date."));
    });
}

}  // namespace tessary

#include "moc_AppUpdater.cpp"
