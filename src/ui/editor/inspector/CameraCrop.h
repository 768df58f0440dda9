#pragma once

#include "editor/EditorModel.h"
#include "ui/editor/inspector/CropMath.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tessary {

// The state of the "Crop camera" sheet while it is open: the rectangle being edited (nothing
// reaches the edit until the user confirms), the aspect lock, the gesture in progress and the
// camera still. The sheet draws from it and reports gestures in unit fractions of the picture.
// GUI thread only.
class CameraCrop : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tessary::EditorModel* editor READ editor WRITE setEditor NOTIFY editorChanged)
    Q_PROPERTY(QRectF crop READ crop NOTIFY cropChanged)
    // The aspect lock's case name; empty while free.
    Q_PROPERTY(QString aspect READ aspect NOTIFY cropChanged)
    Q_PROPERTY(QString aspectTitle READ aspectTitle NOTIFY cropChanged)
    // The camera's size in pixels, which the fields and the aspect locks count in.
    Q_PROPERTY(QSizeF pixels READ pixelSize NOTIFY pictureChanged)
    Q_PROPERTY(QImage picture READ picture NOTIFY pictureChanged)
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY pictureChanged)
    Q_PROPERTY(int fieldWidth READ fieldWidth NOTIFY cropChanged)
    Q_PROPERTY(int fieldHeight READ fieldHeight NOTIFY cropChanged)
    Q_PROPERTY(int fieldX READ fieldX NOTIFY cropChanged)
    Q_PROPERTY(int fieldY READ fieldY NOTIFY cropChanged)
    // [{name, title}] of the aspect presets, in menu order.
    Q_PROPERTY(QVariantList aspects READ aspects CONSTANT)

public:
    explicit CameraCrop(QObject* parent = nullptr);

    EditorModel* editor() const { return m_editor; }
    void setEditor(EditorModel* editor);
    QRectF crop() const;
    QString aspect() const;
    QString aspectTitle() const;
    Size pixels() const;
    QSizeF pixelSize() const;
    QImage picture() const { return m_picture; }
    bool hasPicture() const { return !m_picture.isNull(); }
    int fieldWidth() const { return CropMath::fieldValue(m_crop, CropMath::Field::width, pixels()); }
    int fieldHeight() const { return CropMath::fieldValue(m_crop, CropMath::Field::height, pixels()); }
    int fieldX() const { return CropMath::fieldValue(m_crop, CropMath::Field::x, pixels()); }
    int fieldY() const { return CropMath::fieldValue(m_crop, CropMath::Field::y, pixels()); }
    QVariantList aspects() const;

    // The sheet came on screen: starts from `initial` (a stored crop, or none for the whole
    // picture), frees the aspect and asks the editor for a still of the camera movie.
    Q_INVOKABLE void start(const QVariant& initial);
    // A move of the whole rectangle by (dx, dy) unit fractions since the gesture began.
    Q_INVOKABLE void move(double dx, double dy);
    // A handle drag (hx, hy) by (dx, dy) unit fractions since the gesture began.
    Q_INVOKABLE void resize(int hx, int hy, double dx, double dy);
    Q_INVOKABLE void endGesture() { m_dragStart.reset(); }
    // An aspect preset by case name; empty for "Free", which only frees the lock.
    Q_INVOKABLE void chooseAspect(const QString& name);
    // A committed pixel field: "width", "height", "x" or "y".
    Q_INVOKABLE void setField(const QString& field, double value);
    Q_INVOKABLE void reset();
    // What confirming hands back: null for the whole picture, else the crop's stored form.
    Q_INVOKABLE QVariant result() const;

    // For tests and C++ hosts.
    void setCrop(const Rect& crop);
    const Rect& cropRect() const { return m_crop; }
    std::optional<CameraAspect> aspectLock() const { return m_aspect; }

signals:
    void editorChanged();
    void cropChanged();
    void pictureChanged();

private:
    Rect gestureStart();

    QPointer<EditorModel> m_editor;
    Rect m_crop{0, 0, 1, 1};
    std::optional<CameraAspect> m_aspect;
    std::optional<Rect> m_dragStart;
    QImage m_picture;
    int m_request = 0;
};

}  // namespace tessary
