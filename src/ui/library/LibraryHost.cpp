/*
 * Gives a new host the real desktop calls and the system calendar; they are plain function
 * members, so a caller can replace each one after construction.
 */
#include "ui/library/LibraryHost.h"

#include "platform/desktop/DesktopFiles.h"
#include "studio/Library.h"
#include "studio/StudioModel.h"

namespace tessary {

LibraryHost::LibraryHost(StudioModel* studio, Library* library, Settings* preferences, QObject* parent)
    : QObject(parent), m_studio(studio), m_library(library), m_preferences(preferences) {
    desktop.showItems = &desktop::showItems;
    desktop.openFolder = &desktop::openFolder;
    desktop.openFile = &desktop::openWithDefaultApplication;
    calendar = &LibraryCalendar::system;
}

}  // namespace tessary

#include "moc_LibraryHost.cpp"
