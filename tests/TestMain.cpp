// Shared main of every test executable: a Qt application object (pictures, fonts, sound and
// events need one), test mode for standard paths, and a private home folder per process, so
// that no test touches the user's files and tests running in parallel never share a folder.
// With TESSARY_OWN_DISPLAY=1 (CTest sets it for the view tests) the process also gets an X
// server of its own: windows that take the keyboard focus, a window manager, the pointer moved by
// xdotool then never meet those of a test running beside it on the run's shared display.
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts Xvfb with the options of the run's shared display (scripts/test-services.sh) and points
// DISPLAY at it; its process id, or -1 when it could not start (the shared display stays).
pid_t startOwnDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // The server goes with this process, however it ends (a crash, CTest's timeout).
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0", "2560x1440x24", "-nolisten",
               "tcp", "+extension", "RANDR", "+extension", "XFIXES", "+extension", "Composite", "+extension",
               "XInputExtension", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // Xvfb writes the display number once it accepts connections.
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
        std::fprintf(stderr, "TestMain: Xvfb did not start; the tests use the shared display\n");
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return pid;
}

} // namespace

int main(int argc, char** argv) {
    char homeTemplate[] = "/tmp/brimvo-test-home-XXXXXX";
    const char* home = mkdtemp(homeTemplate);
    if (home) {
        setenv("HOME", home, 1);
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) unsetenv(var);
    }
    const char* ownDisplay = std::getenv("TESSARY_OWN_DISPLAY");
    const pid_t display = ownDisplay && std::string(ownDisplay) == "1" ? startOwnDisplay() : -1;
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
    if (display > 0) {
        kill(display, SIGTERM);
        waitpid(display, nullptr, 0);
    }
    if (home) QDir(QString::fromLocal8Bit(home)).removeRecursively();
    return result;
}
