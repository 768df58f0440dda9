// The install pipeline of AppUpdater: manifest request, download, staging, swap and relaunch.
#include "app/AppUpdater.h"

#include "app/AppLog.h"
#include "platform/core/Uuid.h"

#include "platform/files/Files.h"
#include "platform/settings/Settings.h"
#include <utility>

#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtConcurrent>

#include <memory>

namespace tessary {
namespace {

// The timeout limits how long a transfer may stand still, not its total length, so a slow but
// steady archive download is not cut off.
QNetworkRequest requestFor(const QUrl& url, int timeoutMs) {
    QNetworkRequest request(url);
    // Nothing cached or remembered: every check asks the server.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(timeoutMs);
    return request;
}

// An HTTP answer other than 200 is the server's fault; a file address has no status to test.
bool badStatus(QNetworkReply* reply) {
    // The attribute is invalid when the reply carries no HTTP status, and such a reply passes
    // here; its failures show in reply->error() instead.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() && status.toInt() != 200;
}

UpdateError transportError(QNetworkReply* reply) { return {UpdateError::Code::transport, reply->errorString()}; }

// Runs `work` on the worker pool and hands its result to `done` on this object's thread.
template <class T, class Work, class Done>
void runInBackground(QObject* context, Work work, Done done) {
    // The watcher is a child of `context` and the connection is bound to it, so if `context` is
    // destroyed first, `done` is not called, though work already started runs to its end. Work
    // must therefore not touch `context`; callers copy what it needs.
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, context, [watcher, done = std::move(done)]() mutable {
        // Deleted later, not at once, because the watcher is still emitting its signal here and
        // its result is read on the next line.
        watcher->deleteLater();
        done(watcher->result());
    });
    // Set after connecting, so that work finishing at once cannot be missed.
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

}  // namespace

QNetworkAccessManager& AppUpdater::network() {
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        // Without a jar, cookies are neither kept nor sent with later requests.
        m_network->setCookieJar(nullptr);
    }
    return *m_network;
}

// Collects the answer in memory and calls `done` from the finished handler with the decoded
// manifest or an error. The buffer and the flag are shared pointers because both handlers use them
// after this method has returned.
void AppUpdater::manifest(const QUrl& from, std::function<void(Result<UpdateManifest, UpdateError>)> done) {
    QNetworkReply* reply = network().get(requestFor(from, m_env.requestTimeoutMs));
    auto body = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::readyRead, reply, [reply, body, tooLarge] {
        body->append(reply->readAll());
        // The flag is set before abort(), which ends the reply with an error of its own; the
        // finished handler reads the flag to report the real reason.
        if (body->size() > UpdateManifest::maxBytes && !*tooLarge) {
            *tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [reply, body, tooLarge, done = std::move(done)] {
        reply->deleteLater();
        if (*tooLarge) return done(UpdateError{UpdateError::Code::badFeed, QStringLiteral("manifest larger than 64 KiB")});
        // Tested before reply->error(), because a status such as 404 also sets a network error and
        // would otherwise be reported as a transport failure instead of a bad feed.
        if (badStatus(reply))
            return done(UpdateError{
                UpdateError::Code::badFeed,
                QStringLiteral("HTTP status %1").arg(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())});
        if (reply->error() != QNetworkReply::NoError) return done(transportError(reply));
        // Takes whatever has arrived since the last readyRead before decoding.
        body->append(reply->readAll());
        done(UpdateManifest::decode(*body));
    });
}

// Streams the archive into a new file with a unique name, so it is not held in memory as a whole.
// On success `done` receives the path and its receiver must remove the file; on failure the file
// is removed here. Failures before the request starts call `done` directly, within this call.
void AppUpdater::download(const QUrl& url, std::function<void(double)> progress,
                          std::function<void(Result<QString, UpdateError>)> done) {
    auto folder = files::privateTempFolder();
    if (!folder) return done(UpdateError{UpdateError::Code::transport, folder.error().message()});
    const QString path = QDir(*folder).filePath(QStringLiteral("TessaryUpdate-") +
                                                QString::fromStdString(Uuid::create().toString()) + QStringLiteral(".zip"));
    // The file is created before it is opened, so a failure at this point leaves nothing to
    // remove.
    if (auto created = files::createExclusively(path); !created)
        return done(UpdateError{UpdateError::Code::transport, created.error().message()});
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QFile::remove(path);
        return done(UpdateError{UpdateError::Code::transport, file->errorString()});
    }

    QNetworkReply* reply = network().get(requestFor(url, m_env.requestTimeoutMs));
    auto failure = std::make_shared<std::optional<UpdateError>>();
    const qint64 limit = m_env.maxArchiveBytes;
    connect(reply, &QNetworkReply::readyRead, reply, [reply, file, failure, limit] {
        // The first failure is kept; data arriving after it is ignored.
        if (*failure) return;
        const QByteArray chunk = reply->readAll();
        // Checked before writing, so the file does not pass the limit here: with a limit of 100
        // bytes and 90 written, a chunk of 20 gives 110 and is refused whole.
        if (file->size() + chunk.size() > limit) {
            *failure = UpdateError{UpdateError::Code::corrupt, QStringLiteral("archive larger than the limit")};
            reply->abort();
        } else if (file->write(chunk) != chunk.size()) {
            *failure = UpdateError{UpdateError::Code::transport, file->errorString()};
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [progress](qint64 received, qint64 total) {
        // The total is -1 when the server does not state a length; no fraction is reported then,
        // and a total of 0 is never divided by.
        if (total > 0) progress(double(received) / double(total));
    });
    connect(reply, &QNetworkReply::finished, this, [reply, file, failure, path, done = std::move(done)] {
        reply->deleteLater();
        // Closes and removes the partial file before reporting, so that no failing path below
        // leaves one behind.
        const auto fail = [&](UpdateError error) {
            file->close();
            QFile::remove(path);
            done(std::move(error));
        };
        // Comes first because the abort() that followed this failure also set a network error,
        // which would hide the cause.
        if (*failure) return fail(**failure);
        if (badStatus(reply))
            return fail(UpdateError{
                UpdateError::Code::badFeed,
                QStringLiteral("HTTP status %1").arg(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())});
        if (reply->error() != QNetworkReply::NoError) return fail(transportError(reply));
        const QByteArray rest = reply->readAll();
        // The flush brings out write errors, such as a full disk, while they can still be
        // reported; without it buffered data could fail unnoticed on closing.
        if (file->write(rest) != rest.size() || !file->flush())
            return fail(UpdateError{UpdateError::Code::transport, file->errorString()});
        file->close();
        if (file->size() == 0) return fail(UpdateError{UpdateError::Code::corrupt, QStringLiteral("empty download")});
        done(path);
    });
}

// Downloads the archive, then stages it on a worker thread; `done` gets the path of the staged
// application, the one swapAndReopen() takes. It touches neither the phase nor m_working, so
// install() and fetchQuietly() each manage those themselves.
void AppUpdater::fetch(const UpdateManifest& manifest, std::function<void(double)> progress,
                       std::function<void(Result<QString, UpdateError>)> done) {
    download(manifest.url, std::move(progress),
             [self = QPointer(this), manifest, done = std::move(done)](Result<QString, UpdateError> archive) {
                 if (!archive) return done(archive.error());
                 // Nobody is left to stage the archive, so the downloaded file is removed here.
                 if (!self) {
                     QFile::remove(*archive);
                     return;
                 }
                 // Each build has its own folder named by its number: build 58 goes to "58" inside
                 // the staging folder.
                 const QString buildFolder = QDir(self->m_env.stagingFolder).filePath(QString::number(manifest.build));
                 // Copied on this thread, so the worker does not read the updater's members.
                 const auto running = self->running();
                 const QString path = *archive;
                 runInBackground<Result<QString, UpdateError>>(
                     self,
                     [path, manifest, buildFolder, running] {
                         auto staged = updatestaging::stage(path, manifest, buildFolder, running);
                         QFile::remove(path);  // kept in the build folder on success, gone either way here
                         return staged;
                     },
                     done);
             });
}

void AppUpdater::installFailed(const QString& message) {
    // The member is emptied before the call, so a report is given at most once and a new install
    // started from within it keeps its own.
    if (auto report = std::exchange(m_installFailed, nullptr)) report(message);
}

void AppUpdater::install(const UpdateManifest& manifest, std::function<void(const QString&)> failed) {
    if (m_working) return;
    // Stays set through download, staging and swap; each way out below, or swapAndReopen(), clears
    // it.
    m_working = true;
    m_installFailed = std::move(failed);
    setIncomingVersion(manifest.version);
    setPhase(Phase::downloading, 0);
    const std::int64_t build = manifest.build;
    fetch(
        manifest,
        [self = QPointer(this)](double fraction) {
            // Reports may come from any thread; each is applied on this one, and dropped once
            // the download is over.
            QMetaObject::invokeMethod(
                self,
                [self, fraction] {
                    if (self && self->m_phase == Phase::downloading) self->setPhase(Phase::downloading, fraction);
                },
                Qt::QueuedConnection);
        },
        [self = QPointer(this), build](Result<QString, UpdateError> staged) {
            if (!self) return;
            if (!staged) {
                qCCritical(logUpdater, "update failed: %s", qUtf8Printable(staged.error().description()));
                // The description goes to the error log and to the user; the detail appears only
                // in the debug log.
                qCDebug(logUpdater, "update failure detail: %s", qUtf8Printable(staged.error().detail));
                self->setPhase(Phase::none);
                self->m_working = false;
                self->installFailed(QStringLiteral("Couldn't install the update: ") + staged.error().description());
                return;
            }
            // Asked again because a recording or export may have begun during the download. The
            // staged build is left in its folder, where the next launch can find it, and the
            // failure report is dropped because nothing failed.
            if (!self->canInstall()) {
                self->setPhase(Phase::none);
                self->m_working = false;
                self->m_installFailed = nullptr;
                return;
            }
            self->setPhase(Phase::installing);
            self->swapAndReopen(*staged, build);
        });
}

// Searches the staging folder on a worker thread and answers later on this one, with nothing when
// no staged build is chosen.
void AppUpdater::stagedApp(std::function<void(std::optional<StagedBuild>)> done) {
    const QString folder = m_env.stagingFolder;
    const auto running = this->running();
    runInBackground<std::optional<StagedBuild>>(
        this, [folder, running] { return updatestaging::chooseStaged(folder, running); }, std::move(done));
}

// Last step of both install() and a launch that finds a staged build. The swap runs on a worker
// thread; recording, reopening and quitting follow on this one, in that order.
void AppUpdater::swapAndReopen(const QString& app, std::int64_t build) {
    const QString install = m_env.installFolder;
    const auto running = this->running();
    runInBackground<Status<QString>>(
        this, [app, build, install, running] { return updatestaging::swapIn(app, build, install, running); },
        [self = QPointer(this), build, install](Status<QString> swapped) {
            if (!self) return;
            if (!swapped) {
                qCCritical(logUpdater, "couldn't put the update in place: %s", qUtf8Printable(swapped.error()));
                self->setPhase(Phase::none);
                self->m_working = false;
                self->installFailed(QStringLiteral("Couldn't put the update in place."));
                return;
            }
            if (self->m_env.settings) {
                // Written only after a successful swap and synced before the new copy starts,
                // since that copy reads both values in updateAtLaunch(). If it still reports an
                // older build, it holds off instead of swapping and reopening in a loop.
                self->m_env.settings->setInteger("updateTriedBuild", build);
                (void)self->m_env.settings->setDouble("updateTriedAt", self->m_env.now());
                (void)self->m_env.settings->sync();
            }
            // The install folder's path is unchanged, but after the swap it holds the new build,
            // so this starts the new copy.
            const QString program = QDir(install).filePath(self->m_env.executable);
            // An unset relaunch function counts as not started.
            const bool started = self->m_env.relaunch && self->m_env.relaunch(program);
            self->m_working = false;
            // The new build is already in place, so nothing is undone; this copy keeps running and
            // asks the user to open the application again.
            if (!started) {
                qCCritical(logUpdater, "couldn't reopen after updating: %s", qUtf8Printable(program));
                self->setPhase(Phase::none);
                self->installFailed(QStringLiteral("Brimvo Studio was updated but couldn't reopen. Open it again."));
                return;
            }
            // Reached only once the new copy has started. The phase stays at installing, so the
            // overlay remains until the application closes.
            if (self->m_env.quit) self->m_env.quit();
        });
}

}  // namespace tessary
