// Shared main of every test executable: a Qt application object (pictures, fonts, sound and
// events need one), test mode for standard paths, and a private home folder per process, so
// that no test touches the user's files and tests running in parallel never share a folder.
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    char homeTemplate[] = "/tmp/brimvo-test-home-XXXXXX";
    const char* home = mkdtemp(homeTemplate);
    if (home) {
        setenv("HOME", home, 1);
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) unsetenv(var);
    }
    // Without a display (a plain build run), Qt draws off screen.
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QStandardPaths::setTestModeEnabled(true);
    int result = 0;
    {
        QGuiApplication app(argc, argv);
        QGuiApplication::setApplicationName(QStringLiteral("brimvo-studio-tests"));
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (home) QDir(QString::fromLocal8Bit(home)).removeRecursively();
    return result;
}
