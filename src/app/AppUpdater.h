#pragma once

#include "app/UpdateError.h"
#include "app/UpdateManifest.h"
#include "app/UpdateStaging.h"
#include "app/UpdaterEnvironment.h"
#include "platform/core/Result.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace tessary {

// Keeps the installed application up to date from a feed: a JSON manifest naming the newest
// build, its archive and the archive's SHA-256 and signature.
//
// Checks once at launch (installing a build staged earlier, or a newer one from the feed), then
// quietly every 4 hours (staging a newer build for the next launch), and on the menu command.
// A downloaded archive is used only when its hash matches the manifest and its Ed25519
// signature by the publisher's key covers this application and build; it is unpacked into the
// staging folder with entries that would leave it refused, verified again before it replaces
// the install folder in one atomic exchange, and the new copy is started before this one quits.
//
// Lives on the GUI thread; every property and operation is for that thread. Network answers
// arrive there through the event loop; hashing, unpacking and the swap run on worker threads.
// The application owns the one instance.
class AppUpdater : public QObject {
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(double progress READ progress NOTIFY phaseChanged)
    // "" (no update shown), "downloading" or "installing": what the overlay tests.
    Q_PROPERTY(QString phaseName READ phaseName NOTIFY phaseChanged)
    Q_PROPERTY(QString incomingVersion READ incomingVersion NOTIFY incomingVersionChanged)

public:
    enum class Phase { none, downloading, installing };
    Q_ENUM(Phase)

    explicit AppUpdater(UpdaterEnvironment environment, QObject* parent = nullptr);
    ~AppUpdater() override;

    Phase phase() const { return m_phase; }
    // The fraction downloaded while the phase is downloading; 0 otherwise.
    double progress() const { return m_progress; }
    QString phaseName() const;
    QString incomingVersion() const { return m_incomingVersion; }
    bool working() const { return m_working; }

    // Asked before a build is put in place; the application allows it only while nothing is
    // being recorded or exported. Allows everything until set.
    std::function<bool()> canInstall = [] { return true; };

    // The launch check and the 4-hour schedule; does nothing without a feed or when the install
    // folder cannot be replaced. Call once.
    void start();
    // The menu command: each outcome is reported as one text (shown as a toast), synchronously
    // when there is no feed or the install cannot be replaced, else later on this thread.
    void checkNow(std::function<void(const QString&)> report);

    // The feed address, evaluated afresh: the "updateFeed" setting when it parses as an address,
    // else none for a development build, else the install's own "updateFeed".
    std::optional<QUrl> feed() const;
    // Whether the install folder can be replaced in place: an installed copy, not under /usr,
    // not on a read-only mount, and both it and the folder holding it writable.
    bool replaceable() const;
    std::int64_t currentBuild() const;

    // The pieces the launch step, the schedule and the menu check are made of; public for tests.
    void updateAtLaunch();
    void fetchQuietly();
    // `failed`, when given, hears why the install did not happen (the menu's check shows it;
    // the quiet checks only log).
    void install(const UpdateManifest& manifest, std::function<void(const QString&)> failed = {});
    void manifest(const QUrl& from, std::function<void(Result<UpdateManifest, UpdateError>)> done);
    void fetch(const UpdateManifest& manifest, std::function<void(double)> progress,
               std::function<void(Result<QString, UpdateError>)> done);
    void stagedApp(std::function<void(std::optional<StagedBuild>)> done);
    void swapAndReopen(const QString& app, std::int64_t build);

signals:
    void phaseChanged();
    void incomingVersionChanged();

private:
    void setPhase(Phase phase, double progress = 0);
    void setIncomingVersion(const QString& version);
    void download(const QUrl& url, std::function<void(double)> progress,
                  std::function<void(Result<QString, UpdateError>)> done);
    QNetworkAccessManager& network();
    updatestaging::Running running() const;

    UpdaterEnvironment m_env;
    Phase m_phase = Phase::none;
    double m_progress = 0;
    QString m_incomingVersion;
    bool m_working = false;
    std::function<void(const QString&)> m_installFailed;  // the running install's failure report
    void installFailed(const QString& message);
    QTimer m_timer;
    QNetworkAccessManager* m_network = nullptr;  // made on first use, owned as a child
};

}  // namespace tessary
