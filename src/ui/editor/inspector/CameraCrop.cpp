/*
 * Holds a crop rectangle in unit fractions while it is being edited and translates gestures, pixel
 * fields and aspect choices into new rectangles through CropMath. start() sets the initial state
 * and requests a still; move() and resize() work from the rectangle frozen by gestureStart() until
 * endGesture() releases it. result() converts the outcome for the caller, and nothing here writes
 * it to the editor.
 */
#include "ui/editor/inspector/CameraCrop.h"

#include "editor/QmlValue.h"

namespace tessary {

namespace {

QString aspectTitleOf(CameraAspect aspect) {
    switch (aspect) {
    case CameraAspect::wide: return QStringLiteral("16:9");
    case CameraAspect::classic: return QStringLiteral("4:3");
    case CameraAspect::square: return QStringLiteral("1:1");
    case CameraAspect::tall: return QStringLiteral("3:4");
    case CameraAspect::vertical: return QStringLiteral("9:16");
    }
    return {};
}

// aspects() lists the presets from this array, so a new enum case has to be added here as well as
// to the title switch.
constexpr CameraAspect kAspects[] = {CameraAspect::wide, CameraAspect::classic, CameraAspect::square, CameraAspect::tall,
                                     CameraAspect::vertical};

}  // namespace

CameraCrop::CameraCrop(QObject* parent) : QObject(parent) {}

void CameraCrop::setEditor(EditorModel* editor) {
    if (editor == m_editor) return;
    // Without this, size changes in the previous editor would still signal through this object.
    if (m_editor) disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    if (editor)
        connect(editor, &EditorModel::sourceSizesChanged, this, [this] {
            // Both signals are needed: the pixel size notifies through pictureChanged, while the
            // field values computed from it notify through cropChanged.
            emit pictureChanged();
            emit cropChanged();
        });
    emit editorChanged();
    emit pictureChanged();
    emit cropChanged();
}

QRectF CameraCrop::crop() const { return {m_crop.x(), m_crop.y(), m_crop.width(), m_crop.height()}; }

QString CameraCrop::aspect() const { return m_aspect ? qml::name(*m_aspect) : QString(); }

QString CameraCrop::aspectTitle() const { return m_aspect ? aspectTitleOf(*m_aspect) : QStringLiteral("Free"); }

// Collects up to two candidates, the editor's recorded camera size and the size of the loaded
// still, and leaves the choice to CropMath::pixels(), which also has to cope with neither being
// present.
Size CameraCrop::pixels() const {
    std::optional<Size> camera;
    if (m_editor) {
        const auto& sizes = m_editor->sourceSizes();
        if (const auto it = sizes.find(FullscreenTarget::camera); it != sizes.end()) camera = it->second;
    }
    std::optional<Size> still;
    if (!m_picture.isNull()) still = Size{double(m_picture.width()), double(m_picture.height())};
    return CropMath::pixels(camera, still);
}

QSizeF CameraCrop::pixelSize() const {
    const Size p = pixels();
    return {p.width, p.height};
}

QVariantList CameraCrop::aspects() const {
    QVariantList list;
    for (CameraAspect a : kAspects) list.append(QVariantMap{{"name", qml::name(a)}, {"title", aspectTitleOf(a)}});
    return list;
}

void CameraCrop::setCrop(const Rect& crop) {
    m_crop = crop;
    emit cropChanged();
}

void CameraCrop::start(const QVariant& initial) {
    const auto stored = initial.isValid() && !initial.isNull() ? qml::fromVariant<Rect>(initial) : std::nullopt;
    m_aspect.reset();
    m_dragStart.reset();
    // A missing or unreadable stored crop becomes the full unit square. The move by zero puts the
    // rectangle through the same rule as a drag.
    setCrop(CropMath::moved(stored.value_or(Rect{0, 0, 1, 1}), 0, 0));
    if (!m_editor) return;
    // Numbers each request so that a late reply is dropped: after two starts, an answer to request
    // 1 no longer matches m_request = 2. The QPointer covers a reply that arrives after this
    // object is destroyed.
    const int request = ++m_request;
    m_editor->cameraFrame([self = QPointer<CameraCrop>(this), request](QImage image) {
        if (!self || request != self->m_request || image.isNull()) return;
        self->m_picture = std::move(image);
        emit self->pictureChanged();
        emit self->cropChanged();
    });
}

// Offsets count from the start of the gesture, so they must apply to the rectangle as it was then.
// Calls with dx 0.1 and then 0.15 move it by 0.15 in total, not 0.25. Without endGesture() the
// next drag would start from this old rectangle.
Rect CameraCrop::gestureStart() {
    if (!m_dragStart) m_dragStart = m_crop;
    return *m_dragStart;
}

void CameraCrop::move(double dx, double dy) { setCrop(CropMath::moved(gestureStart(), dx, dy)); }

void CameraCrop::resize(int hx, int hy, double dx, double dy) {
    setCrop(CropMath::resized(gestureStart(), hx, hy, dx, dy, m_aspect, pixels()));
}

void CameraCrop::chooseAspect(const QString& name) {
    m_aspect = qml::enumValue<CameraAspect>(name);
    // An empty or unknown name leaves no lock and keeps the rectangle. Assigning m_crop directly
    // lets the single signal below cover both the lock and the rectangle.
    if (m_aspect) m_crop = CropMath::withAspect(m_crop, *m_aspect, pixels());
    emit cropChanged();
}

void CameraCrop::setField(const QString& field, double value) {
    static const std::pair<const char*, CropMath::Field> fields[] = {{"width", CropMath::Field::width},
                                                                     {"height", CropMath::Field::height},
                                                                     {"x", CropMath::Field::x},
                                                                     {"y", CropMath::Field::y}};
    // A name outside the table changes nothing and sends no signal.
    for (const auto& [name, f] : fields)
        if (field == QLatin1String(name)) return setCrop(CropMath::withField(m_crop, f, value, pixels()));
}

void CameraCrop::reset() {
    m_aspect.reset();
    setCrop({0, 0, 1, 1});
}

// An empty result from CropMath::confirmed() becomes an invalid QVariant, which start() in turn
// reads as no stored crop.
QVariant CameraCrop::result() const {
    const auto crop = CropMath::confirmed(m_crop);
    return crop ? qml::toVariant(*crop) : QVariant();
}

}  // namespace tessary

#include "moc_CameraCrop.cpp"
