// Helper process for the files test: saves a file atomically with its file-size limit below the
// file's size. When the write reaches the limit it prints "writing" and waits there, in the
// middle of its save, until it is killed.
#include "platform/files/Files.h"

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void stayMidWrite(int) {
    static const char line[] = "writing\n";
    (void)!::write(STDOUT_FILENO, line, sizeof line - 1);
    for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const rlim_t limit = rlim_t(std::atoll(argv[2]));
    const qsizetype bytes = qsizetype(std::atoll(argv[3]));
    struct sigaction action {};
    action.sa_handler = stayMidWrite;
    ::sigaction(SIGXFSZ, &action, nullptr);
    const rlimit limited{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &limited) != 0) return 3;
    (void)tessary::files::writeAtomically(path, QByteArray(bytes, 's'));
    return 1;  // the limit was not reached
}
