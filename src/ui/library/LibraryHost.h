#pragma once

#include "studio/Library.h"
#include "studio/StudioModel.h"
#include "ui/library/LibraryCalendar.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace tessary {

class Settings;

// What every library page is built on, handed over once by the application: the studio model,
// the library, the store of view preferences and the desktop's file manager and default
// applications. Each page made from it starts with an empty search and selection. The desktop
// calls and the calendar can be replaced (tests watch what the page asks of the desktop).
// All must outlive the pages; GUI thread only.
class LibraryHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the library host")

public:
    struct Desktop {
        // Files selected in a folder window; the second argument is called when none could show them.
        std::function<void(const QStringList&, std::function<void()>)> showItems;
        std::function<bool(const QString&)> openFolder;  // false: no file manager opened it
        std::function<bool(const QString&)> openFile;    // with the default application
    };

    LibraryHost(StudioModel* studio, Library* library, Settings* preferences, QObject* parent = nullptr);

    StudioModel* studio() const { return m_studio; }
    Library* library() const { return m_library; }
    Settings* preferences() const { return m_preferences; }

    Desktop desktop;
    std::function<LibraryCalendar()> calendar;  // the user's calendar now

private:
    QPointer<StudioModel> m_studio;
    QPointer<Library> m_library;
    Settings* m_preferences = nullptr;
};

}  // namespace tessary
