// Shared main of every test executable: a Qt application object (pictures, fonts, sound and
// events need one), test mode for standard paths, and a private home folder per process, so
// that no test touches the user's files and tests running in parallel never share a folder.
// With TESSARY_OWN_DISPLAY=1 (CTest sets it for the view tests) the process also gets an X
// server of its own: windows that take the keyboard focus, a window manager, the pointer moved by
// xdotool then never meet those of a test running beside it on the run's shared display. With
// TESSARY_OWN_SOUND_SERVER=1 (the tests that record in real time) it gets a sound server of its
// own as well: the sources it adds, the default it sets and the sound it plays never reach the
// tests running beside it. A run in which every test skipped exits with 77, which CTest reports as
// skipped.
#include "support/TimeScale.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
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
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0", "2560x1440x24", "-nolisten", "tcp",
               "+extension", "RANDR", "+extension", "XFIXES", "+extension", "Composite", "+extension", "XInputExtension",
               static_cast<char*>(nullptr));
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

// Whether a program accepts connections on the Unix socket at `path`.
bool accepts(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    path.copy(address.sun_path, path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// Starts PulseAudio with the null sink of the run's shared server (scripts/test-services.sh), its
// socket and runtime folder in `runtime` (apart from the home folder, which tests empty), and
// points PULSE_SERVER at it; its process id, or -1 when it could not start (the shared server
// stays).
pid_t startOwnSoundServer(const std::string& runtime) {
    const std::string socketPath = runtime + "/native";
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        const std::string native = "--load=module-native-protocol-unix socket=" + socketPath + " auth-anonymous=1";
        execlp("pulseaudio", "pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
               "-n", native.c_str(),
               "--load=module-null-sink sink_name=tessary_null sink_properties=device.description=TestSink",
               "--load=module-always-sink", static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 400; ++i) {
        if (accepts(socketPath)) {
            setenv("PULSE_SERVER", ("unix:" + socketPath).c_str(), 1);
            return pid;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) break;
        usleep(25000);
    }
    std::fprintf(stderr, "TestMain: PulseAudio did not start; the tests use the shared sound server\n");
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return -1;
}

void stop(pid_t server) {
    if (server <= 0) return;
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
}

}  // namespace

// The exit status of a run in which every test skipped (the Automake convention).
constexpr int kAllSkipped = 77;

int main(int argc, char** argv) {
    char homeTemplate[] = "/tmp/brimvo-test-home-XXXXXX";
    const char* home = mkdtemp(homeTemplate);
    if (home) {
        setenv("HOME", home, 1);
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) unsetenv(var);
    }
    const char* ownDisplay = std::getenv("TESSARY_OWN_DISPLAY");
    const pid_t display = ownDisplay && std::string(ownDisplay) == "1" ? startOwnDisplay() : -1;
    const char* ownSound = std::getenv("TESSARY_OWN_SOUND_SERVER");
    char soundTemplate[] = "/tmp/brimvo-test-sound-XXXXXX";
    const char* soundFolder = ownSound && std::string(ownSound) == "1" ? mkdtemp(soundTemplate) : nullptr;
    const pid_t sound = soundFolder ? startOwnSoundServer(soundFolder) : -1;
    // Without a display (a plain build run), Qt draws off screen.
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QStandardPaths::setTestModeEnabled(true);
    int result = 0;
    {
        // A widget application, as the application's own: its file dialogs are widgets.
        QApplication app(argc, argv);
        QGuiApplication::setApplicationName(QStringLiteral("brimvo-studio-tests"));
        ::testing::InitGoogleTest(&argc, argv);
        // Every time limit of the tests is lengthened by this factor (support/TimeScale.h).
        std::fprintf(stderr, "TestMain: time limits scaled by %.1f\n", tessary::test::timeScale());
        result = RUN_ALL_TESTS();
        // A run whose every test skipped itself (a device or session this machine lacks) says so to
        // CTest by its exit status (SKIP_RETURN_CODE), unlike one where any test passed or failed.
        const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
        if (result == 0 && run.skipped_test_count() > 0 && run.successful_test_count() == 0) result = kAllSkipped;
    }
    stop(sound);
    stop(display);
    if (soundFolder) QDir(QString::fromLocal8Bit(soundFolder)).removeRecursively();
    if (home) QDir(QString::fromLocal8Bit(home)).removeRecursively();
    return result;
}
