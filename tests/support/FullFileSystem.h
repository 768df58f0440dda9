#pragma once

// A real file system that runs out of room: a small tmpfs of the test's own, mounted over a fresh
// temporary folder and unmounted when the test is done. Mounting needs root, as CI runs the
// suite; elsewhere isMounted() is false and skipReason() says why, for GTEST_SKIP.
//
//   test::FullFileSystem disk;
//   if (!disk.isMounted()) GTEST_SKIP() << disk.skipReason();
//   write the old files; disk.fill();   // every free byte taken
//   ... a save fails ...; disk.makeRoom();

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace tessary::test {

class FullFileSystem {
public:
    explicit FullFileSystem(int kilobytes = 512) : FullFileSystem(QString(), kilobytes) {}
    // Mounted over `folder` (which must exist) instead of a fresh temporary one: a recording's
    // ".edits" folder, say.
    explicit FullFileSystem(const QString& folder, int kilobytes = 512) : m_path(folder.isEmpty() ? m_dir.path() : folder) {
        if (::geteuid() != 0) {
            m_skipReason = "needs root to mount a small tmpfs that can be filled (CI runs as root)";
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
        if (::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
            m_skipReason = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            return;
        }
        m_mounted = true;
    }
    ~FullFileSystem() {
        if (m_mounted) ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    bool isMounted() const { return m_mounted; }
    const std::string& skipReason() const { return m_skipReason; }
    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + u'/' + name; }

    // Takes every free byte with a hidden filler file, then gives back `leave` bytes (whole pages),
    // so that a write runs out of room part-way; true when the disk was filled.
    bool fill(long leave = 0) {
        const int fd = ::open(QFile::encodeName(filler()).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const QByteArray block(4096, 'f');
        int err = 0;
        for (;;) {
            const ssize_t n = ::write(fd, block.constData(), std::size_t(block.size()));
            if (n < 0) {
                err = errno;
                if (err == EINTR) continue;
                break;
            }
            if (n == 0) break;
        }
        if (err == ENOSPC && leave > 0) {
            const off_t size = ::lseek(fd, 0, SEEK_END);
            if (::ftruncate(fd, size > leave ? size - leave : 0) != 0) err = errno;
        }
        ::fsync(fd);
        ::close(fd);
        return err == ENOSPC;
    }
    // Gives the room back.
    void makeRoom() { ::unlink(QFile::encodeName(filler()).constData()); }

private:
    QString filler() const { return filePath(QStringLiteral(".filler")); }

    QTemporaryDir m_dir;
    QString m_path;
    bool m_mounted = false;
    std::string m_skipReason;
};

}  // namespace tessary::test
