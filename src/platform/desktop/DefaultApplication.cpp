#include "platform/desktop/DesktopFiles.h"

#include "platform/log/Log.h"

#include <QFile>

// GLib names a struct member `signals`, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <memory>

namespace tessary::desktop {

namespace {
struct GioObjectFree {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GioErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
}  // namespace

// GIO reads the desktop's own associations (mimeapps.list, the installed .desktop files), so a
// file type with no application is found out here, before anything is started: a launcher
// script would start, find nothing and exit without the window ever learning of it.
bool openWithDefaultApplication(const QString& path) {
    const std::unique_ptr<GFile, GioObjectFree> file(g_file_new_for_path(QFile::encodeName(path).constData()));
    GError* rawError = nullptr;
    const std::unique_ptr<GAppInfo, GioObjectFree> application(g_file_query_default_handler(file.get(), nullptr, &rawError));
    std::unique_ptr<GError, GioErrorFree> error(rawError);
    if (!application) {
        qCWarning(logPlatform) << "no application opens" << path << (error ? error->message : "");
        return false;
    }
    GList files{file.get(), nullptr, nullptr};
    rawError = nullptr;
    const bool launched = g_app_info_launch(application.get(), &files, nullptr, &rawError);
    error.reset(rawError);
    if (!launched)
        qCWarning(logPlatform) << "could not start" << g_app_info_get_name(application.get()) << "for" << path
                               << (error ? error->message : "");
    return launched;
}

}  // namespace tessary::desktop
