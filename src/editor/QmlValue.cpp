#include "editor/QmlValue.h"

#include "document/CursorSettings.h"
#include "document/LayoutRegion.h"
#include "layout/CameraLook.h"
#include "layout/CutTransition.h"
#include "layout/DesktopStyle.h"
#include "layout/DividerSettings.h"
#include "layout/SceneRegion.h"
#include "layout/ZoomRegion.h"

#include <QJSValue>
#include <QMetaType>

#include <mutex>

namespace tessary::qml {

namespace {

// A script value of a document value's stored form. QML hands an object argument for a type it
// does not know as a script value; an unreadable one leaves the type's default in `to`.
template <class T>
void convertFromScript() {
    QMetaType::registerConverterFunction(
        [](const void* from, void* to) {
            auto value = fromVariant<T>(static_cast<const QJSValue*>(from)->toVariant());
            if (!value) return false;
            *static_cast<T*>(to) = std::move(*value);
            return true;
        },
        QMetaType::fromType<QJSValue>(), QMetaType::fromType<T>());
}

}  // namespace

void registerConverters() {
    static std::once_flag once;
    std::call_once(once, [] {
        QMetaType::registerConverter<QString, Uuid>([](const QString& text) { return id(text).value_or(Uuid()); });
        QMetaType::registerConverter<QString, std::optional<Uuid>>([](const QString& text) { return id(text); });
        convertFromScript<ZoomRegion>();
        convertFromScript<LayoutRegion>();
        convertFromScript<SceneRegion>();
        convertFromScript<CutTransition>();
        convertFromScript<CursorSettings>();
        convertFromScript<DesktopStyle>();
        convertFromScript<CameraLook>();
        convertFromScript<DividerSettings>();
    });
}

}  // namespace tessary::qml
