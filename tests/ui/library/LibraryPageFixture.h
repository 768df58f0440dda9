#pragma once

// A library page over a real library in a temporary recordings folder and the studio on its
// fake engine and manual clock; the desktop's file manager and player are watched, not run.

#include "studio/LibraryFixtures.h"
#include "studio/StudioFixture.h"

#include "ui/library/LibraryHost.h"
#include "ui/library/LibraryPage.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <memory>

namespace tessary::test {

class LibraryPageFixture : public StudioFixture {
protected:
    QString folder() const { return dir.filePath("Recordings"); }
    QString path(const QString& name) const { return QDir(folder()).filePath(name); }
    static QString trashFolder() {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files");
    }

    // Plain files named like recordings, the first written last so that it is the newest.
    void writeRecordings(const QStringList& names, const QList<int>& sizes = {}) {
        for (qsizetype i = names.size() - 1; i >= 0; --i) {
            const int size = i < sizes.size() ? sizes[i] : 1000;
            writeFile(path(names[i]), QByteArray(size, 'x'));
            // Distinct creation times: file times tick with the kernel clock, in steps of up to
            // 10 ms.
            QThread::msleep(25);
        }
    }

    // Starts the studio and the host the pages are made over, its desktop calls noted.
    void makeHost() {
        start();
        host = std::make_unique<LibraryHost>(model.get(), library.get(), settings.get());
        host->desktop.showItems = [this](const QStringList& paths, const std::function<void()>& failed) {
            shownInFolder << paths;
            if (!fileManagerWorks) failed();
        };
        host->desktop.openFolder = [this](const QString& f) {
            openedFolders << f;
            return fileManagerWorks;
        };
        host->desktop.openFile = [this](const QString& f) {
            played << f;
            return openFileWorks;
        };
    }

    void makePage() {
        makeHost();
        page = std::make_unique<LibraryPage>();
        page->setHost(host.get());
    }

    // Rescans and waits for the scan to publish.
    bool rescan() {
        library->reload();
        const bool done = waitUntil([&] { return !library->isScanning(); });
        QCoreApplication::processEvents();  // the page's refresh after the library's burst
        return done;
    }

    QStringList shownNames() const {
        QStringList list;
        for (const auto& item : page->shown()) list << item.fileName();
        return list;
    }

    // Makes the home Trash unusable: a file stands where its folder would be.
    static void blockTrash() {
        const QString trash = QFileInfo(trashFolder()).absolutePath();
        QDir(trash).removeRecursively();
        QDir().mkpath(QFileInfo(trash).absolutePath());
        QFile blocker(trash);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    static void unblockTrash() { QFile::remove(QFileInfo(trashFolder()).absolutePath()); }

    void TearDown() override {
        page.reset();
        host.reset();
        unblockTrash();
    }

    std::unique_ptr<LibraryHost> host;
    std::unique_ptr<LibraryPage> page;
    QStringList shownInFolder;
    QStringList openedFolders;
    QStringList played;
    bool openFileWorks = true;     // false: a desktop without a video player
    bool fileManagerWorks = true;  // false: a desktop without a file manager
};

}  // namespace tessary::test
