#pragma once

#include "platform/settings/Settings.h"
#include "studio/PresetStore.h"
#include "studio/StudioModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tessary {

// What the studio page's views read of the studio model and the preset store, and the model
// operations they call, in the terms QML speaks (names, numbers, lists). Decisions stay in the
// model and in the page's rules (ControlBarRules, SplitRule); this only translates.
//
// GUI thread only. `studio` and `presets` are the application's objects and must outlive the
// page; everything reads empty while they are not set.
class StudioPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tessary::StudioModel* studio READ studio WRITE setStudio NOTIFY studioChanged)
    Q_PROPERTY(tessary::PresetStore* presets READ presets WRITE setPresets NOTIFY studioChanged)

    Q_PROPERTY(QString mode READ mode NOTIFY layoutChanged)
    Q_PROPERTY(bool landscape READ landscape NOTIFY layoutChanged)
    Q_PROPERTY(bool mirrorCamera READ mirrorCamera NOTIFY layoutChanged)
    Q_PROPERTY(bool followPointer READ followPointer NOTIFY layoutChanged)
    Q_PROPERTY(bool screenOnTop READ screenOnTop NOTIFY layoutChanged)
    // Dual: the share of the canvas height given to the screen, whichever panel is on top.
    Q_PROPERTY(double screenShare READ screenShare NOTIFY layoutChanged)
    // The desktop recording's style as a map with the style's stored keys.
    Q_PROPERTY(QVariantMap desktopStyle READ desktopStyle NOTIFY layoutChanged)
    Q_PROPERTY(QVariantList panels READ panels NOTIFY layoutChanged)
    Q_PROPERTY(QString proportions READ proportions NOTIFY layoutChanged)
    Q_PROPERTY(QString framingSymbol READ framingSymbol NOTIFY layoutChanged)
    Q_PROPERTY(QString framingTitle READ framingTitle NOTIFY layoutChanged)

    Q_PROPERTY(QString phase READ phase NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap enabled READ enabled NOTIFY stateChanged)
    Q_PROPERTY(QString recordTip READ recordTip NOTIFY stateChanged)
    Q_PROPERTY(QString recordLabel READ recordLabel NOTIFY stateChanged)
    Q_PROPERTY(QString readout READ readout NOTIFY stateChanged)

    Q_PROPERTY(QString presetTitle READ presetTitle NOTIFY presetsChanged)
    Q_PROPERTY(QString currentPresetName READ currentPresetName NOTIFY presetsChanged)
    Q_PROPERTY(QString currentPresetID READ currentPresetID NOTIFY presetsChanged)
    Q_PROPERTY(bool presetChanged READ presetChanged NOTIFY presetsChanged)
    Q_PROPERTY(QVariantList presetList READ presetList NOTIFY presetsChanged)

    Q_PROPERTY(int codec READ codec NOTIFY outputChanged)
    Q_PROPERTY(int quality READ quality NOTIFY outputChanged)
    Q_PROPERTY(bool showsCursor READ showsCursor NOTIFY outputChanged)
    Q_PROPERTY(bool hideSelf READ hideSelf NOTIFY outputChanged)
    Q_PROPERTY(QVariantMap look READ look NOTIFY lookChanged)
    Q_PROPERTY(bool lookEdited READ lookEdited NOTIFY lookChanged)
    // The preference store, where the look picker keeps the saved looks; none in a page without one.
    Q_PROPERTY(tessary::Settings* preferences READ preferences NOTIFY preferencesChanged)

public:
    explicit StudioPage(QObject* parent = nullptr);

    StudioModel* studio() const { return m_studio; }
    void setStudio(StudioModel* studio);
    PresetStore* presets() const { return m_presets; }
    void setPresets(PresetStore* presets);

    QString mode() const;
    bool landscape() const;
    bool mirrorCamera() const;
    bool followPointer() const;
    // [{panel: "camera"|"screen", x, y, width, height}] in unit canvas coordinates, drawing order.
    QVariantList panels() const;
    QString proportions() const;
    QString framingSymbol() const;
    QString framingTitle() const;

    QString phase() const;
    QVariantMap enabled() const;
    QString recordTip() const;
    QString recordLabel() const;
    QString readout() const;

    QString presetTitle() const;
    QString currentPresetName() const;
    QString currentPresetID() const;
    bool presetChanged() const;
    // [{id, name, current}] of the layout's category, in stored order.
    QVariantList presetList() const;

    int codec() const;
    int quality() const;
    bool showsCursor() const;
    bool hideSelf() const;
    QVariantMap look() const;
    // Replaces the live camera look (the nine keys of a look map).
    Q_INVOKABLE void setLook(const QVariantMap& look);
    // A fresh still of the camera for the look picker's thumbnails; undefined while the camera
    // gives none (no frame yet, or an almost black one).
    Q_INVOKABLE QVariant cameraStill() const;
    bool lookEdited() const;

    // --- Layout ---
    Q_INVOKABLE void setMode(const QString& mode);
    Q_INVOKABLE void setFormat(const QString& format);
    Q_INVOKABLE void toggleMirror();
    Q_INVOKABLE void swapPanels();
    Q_INVOKABLE void setScreenFraming(const QString& framing);
    // A drag of the seam: returns {split, snapped, tap} after writing the split.
    Q_INVOKABLE QVariantMap dragSplit(double start, double dy, double height, bool wasSnapped);
    Q_INVOKABLE void setSplit(double split);
    bool screenOnTop() const;
    double screenShare() const;
    // Moves the screen to the top or bottom; the top panel keeps its height.
    Q_INVOKABLE void setScreenOnTop(bool onTop);
    Q_INVOKABLE void setScreenShare(double share);
    QVariantMap desktopStyle() const;
    // Writes a whole new desktop style (a map as `desktopStyle` gives) into the layout, at each
    // step of a drag as well; a map that is no style changes nothing.
    Q_INVOKABLE void setDesktopStyle(const QVariantMap& style);
    // The current picture of a display offered for recording; null while there is none.
    Q_INVOKABLE QImage screenThumbnail(const QString& id) const;
    // Panel framing: the focus {x, y} and zoom the gestures start from, and the model's operations.
    Q_INVOKABLE QVariantMap framing(const QString& panel) const;
    Q_INVOKABLE void pan(const QString& panel, double fromX, double fromY, double dx, double dy, double viewWidth);
    Q_INVOKABLE void setZoom(const QString& panel, double zoom);
    Q_INVOKABLE void resetFraming(const QString& panel);
    // The card that takes a panel's place: {needed, symbol, title, message, button}.
    Q_INVOKABLE QVariantMap permission(const QString& panel) const;
    Q_INVOKABLE void openSettings(const QString& panel);

    // --- Toggles that report through a toast ---
    Q_INVOKABLE void toggleSystemAudio();
    Q_INVOKABLE void toggleCameraPreview();

    // --- Presets ---
    Q_INVOKABLE QString suggestedName() const;
    Q_INVOKABLE void applyPreset(const QString& id);
    Q_INVOKABLE bool saveNewPreset(const QString& name);
    Q_INVOKABLE void updatePreset();
    Q_INVOKABLE void revertPreset();
    Q_INVOKABLE bool renamePreset(const QString& id, const QString& name);
    Q_INVOKABLE void deletePreset(const QString& id);

    // --- Output and look ---
    Q_INVOKABLE void setCodec(int codec);
    Q_INVOKABLE void setQuality(int quality);
    Q_INVOKABLE void setShowsCursor(bool on);
    Q_INVOKABLE void setHideSelf(bool on);
    Q_INVOKABLE void setLookValue(const QString& key, double value);

    // View preferences ("recordPane", "screenSourceKind"): kept in the preference store the
    // application hands over with setPreferences, in memory without one.
    Q_INVOKABLE QString preference(const QString& key, const QString& fallback) const;
    Q_INVOKABLE void setPreference(const QString& key, const QString& value);
    Settings* preferences() const { return m_preferences; }
    void setPreferences(Settings* preferences);

    // Names trimmed of spaces and tabs at both ends (line breaks stay).
    static QString trimmedName(const QString& name);

signals:
    void studioChanged();
    void layoutChanged();
    void stateChanged();
    void presetsChanged();
    void outputChanged();
    void lookChanged();
    void preferencesChanged();

private:
    void connectAll();

    QPointer<StudioModel> m_studio;
    QPointer<PresetStore> m_presets;
    Settings* m_preferences = nullptr;
    QVariantMap m_memory;  // preferences without a store
};

}  // namespace tessary
