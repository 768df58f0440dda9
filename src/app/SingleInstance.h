#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace tessary {

// One running application per user: the first start holds a lock file in the runtime folder
// and listens on a local socket; a later start finds the lock taken, asks the running one to
// come to the front and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `name` names the lock and the socket ("brimvo-studio").
    explicit SingleInstance(QString name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the running instance (it then listens for later starts).
    // False when another instance runs: it has been asked to come to the front.
    bool claim();

signals:
    // A later start asked this instance to show its window.
    void raiseRequested();

private:
    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

}  // namespace tessary
