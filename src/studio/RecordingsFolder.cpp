/*
 * Names new movie files by the clock inside one folder, checking only which names exist there.
 * Callers get the class through RecordingsFolder::plain().
 */
#include "studio/RecordingsFolder.h"

#include "platform/files/Files.h"

#include <QDateTime>
#include <QFileInfo>

namespace tessary {
namespace {

class PlainRecordingsFolder final : public RecordingsFolder {
public:
    explicit PlainRecordingsFolder(QString folder) : m_folder(std::move(folder)) { (void)files::ensureFolder(m_folder); }
    QString folder() const override { return m_folder; }
    QString newRecordingURL() override {
        const QString stem = QStringLiteral("Brimvo Studio ") +
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss"));
        QString path = files::appendingPathComponent(m_folder, stem + QStringLiteral(".mp4"));
        // The bare name counts as the first, so numbering starts at 2. Nothing reserves a name: a
        // second call within the same second gives " 2" only if the first file exists by then.
        for (int n = 2; QFileInfo::exists(path); ++n)
            path = files::appendingPathComponent(m_folder, stem + QStringLiteral(" %1.mp4").arg(n));
        return path;
    }
    void reload() override {}
    void refresh(const QString&) override {}

private:
    QString m_folder;
};

} // namespace

std::unique_ptr<RecordingsFolder> RecordingsFolder::plain(QString folder) {
    return std::make_unique<PlainRecordingsFolder>(std::move(folder));
}

} // namespace tessary
