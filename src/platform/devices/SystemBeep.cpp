#include "platform/devices/SystemBeep.h"

#include <QApplication>
#include <QGuiApplication>

namespace tessary {

void systemBeep() {
    // QApplication::beep() asks the platform integration, which exists only once a graphical
    // application object does; it is static and works under a plain QGuiApplication too.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QApplication::beep();
}

}  // namespace tessary
