#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tessary::desktop {

// Shows the files selected in a file manager window: asks the session's file manager over
// D-Bus (org.freedesktop.FileManager1.ShowItems) without waiting on it, and when none answers
// opens the folder of the first file with the desktop's default handler. `failed` is called,
// later, when neither could show them. GUI thread.
void showItems(const QStringList& paths, std::function<void()> failed = {});
// Opens a folder with the application the desktop assigns to folders; false, with the reason
// logged, when there is none or it could not be started.
bool openFolder(const QString& folder);
// Opens a file with the application the desktop assigns to its type (GIO's associations);
// false, with the reason logged, when no application is assigned or it could not be started.
// No named program is ever started.
bool openWithDefaultApplication(const QString& path);

}  // namespace tessary::desktop
