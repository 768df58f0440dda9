#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>

#include <memory>

namespace tessary {

// Notices cameras and microphones coming and going: video device nodes appearing in or
// leaving /dev, and input sources added to or removed from the sound server. Emits
// devicesChanged() on the thread the watcher lives on (the main thread), once per change seen;
// the receiver re-reads the device lists.
class DeviceWatcher : public QObject {
    Q_OBJECT
public:
    explicit DeviceWatcher(QObject* parent = nullptr);
    ~DeviceWatcher() override;

signals:
    void devicesChanged();

private:
    void checkVideoNodes();

    struct PulseSubscription;
    QFileSystemWatcher m_dev;
    QStringList m_videoNodes;
    std::unique_ptr<PulseSubscription> m_pulse;
};

}  // namespace tessary
