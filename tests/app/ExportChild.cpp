// An export in a process of its own, held in the middle of writing its movie by a file-size
// limit, for the tests that kill an export there.
//   export_child <recording> <target> <format> <byte limit>
// When the export's writing reaches the limit it prints "writing" and waits there until killed;
// an export that ends first prints "ended".
#include "editor/EditExport.h"
#include "render/OpenedRecording.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

using namespace tessary;

namespace {

void stayMidWrite(int) {
    static const char line[] = "writing\n";
    (void)!::write(STDOUT_FILENO, line, sizeof line - 1);
    for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
    // The folders of the test process that starts it: its exports' journal is the one the
    // application under test reads.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    if (argc < 5) return 2;
    const QString movie = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    const std::string format = argv[3];
    auto recording = std::make_shared<const OpenedRecording>(OpenedRecording::read(movie));
    const auto duration = recording->duration();
    if (!duration) return 3;

    struct sigaction action {};
    action.sa_handler = stayMidWrite;
    ::sigaction(SIGXFSZ, &action, nullptr);
    const rlim_t limit = rlim_t(std::atoll(argv[4]));
    const rlimit limited{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &limited) != 0) return 4;

    EditExport exporter;
    EditExport::Job job;
    job.document = EditDocument(*duration);
    job.recording = recording;
    job.options.format = format == "gif" ? ExportOptions::Format::gif : ExportOptions::Format::mp4;
    exporter.start(std::move(job), target, [](Status<ExportError>) {
        std::printf("ended\n");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return app.exec();
}
