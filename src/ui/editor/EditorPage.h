#pragma once

#include "editor/EditorModel.h"
#include "ui/editor/KeyedListModel.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSizeF>
#include <QUndoStack>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tessary {

class EditPlayer;

// What the editor page's views read of the open editor model, and the model operations they
// call, in the terms QML speaks (ids as strings, regions as maps, kinds by raw name). Decisions
// and gesture maths stay in C++ (TimelineMetrics, TimelineGestures, EffectPacking); this only
// translates. Every change of the edit is one of the model's own commands.
//
// GUI thread only. The editor must outlive the page or be cleared first; everything reads empty
// without one.
class EditorPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tessary::EditorModel* editor READ editor WRITE setEditor NOTIFY editorChanged)
    Q_PROPERTY(tessary::EditPlayer* player READ player NOTIFY editorChanged)
    Q_PROPERTY(QUndoStack* undoStack READ undoStack WRITE setUndoStack NOTIFY undoStackChanged)
    Q_PROPERTY(bool isDesktop READ isDesktop NOTIFY editorChanged)
    Q_PROPERTY(bool canFullscreen READ canFullscreen NOTIFY editorChanged)
    Q_PROPERTY(bool canAddScenes READ canAddScenes NOTIFY editorChanged)
    Q_PROPERTY(QVariantList sceneKinds READ sceneKinds NOTIFY editorChanged)
    Q_PROPERTY(QVariantList segments READ segments NOTIFY segmentsChanged)
    Q_PROPERTY(QString lengthText READ lengthText NOTIFY segmentsChanged)
    Q_PROPERTY(QVariantList effects READ effects NOTIFY effectsChanged)
    Q_PROPERTY(int effectRows READ effectRows NOTIFY effectsChanged)
    Q_PROPERTY(bool hasEffects READ hasEffects NOTIFY effectsChanged)
    Q_PROPERTY(QVariantList transitions READ transitions NOTIFY transitionsChanged)
    Q_PROPERTY(QVariantList cuts READ cuts NOTIFY transitionsChanged)
    Q_PROPERTY(QVariantMap music READ music NOTIFY musicChanged)
    Q_PROPERTY(QSizeF videoSize READ videoSize NOTIFY shapeChanged)
    Q_PROPERTY(QString aspect READ aspect NOTIFY shapeChanged)
    Q_PROPERTY(QVariantMap selectedZoomRegion READ selectedZoomRegion NOTIFY selectionChanged)
    Q_PROPERTY(QVariantMap selectedLayoutRegion READ selectedLayoutRegion NOTIFY selectionChanged)
    // The same lists as rows that keep their delegates through live drags.
    Q_PROPERTY(tessary::KeyedListModel* segmentModel READ segmentModel CONSTANT)
    Q_PROPERTY(tessary::KeyedListModel* effectModel READ effectModel CONSTANT)
    Q_PROPERTY(tessary::KeyedListModel* transitionModel READ transitionModel CONSTANT)
    Q_PROPERTY(tessary::KeyedListModel* cutModel READ cutModel CONSTANT)

public:
    explicit EditorPage(QObject* parent = nullptr);

    EditorModel* editor() const { return m_editor; }
    // Shows another editor; the page's undo stack is handed to it, as the window's would be.
    void setEditor(EditorModel* editor);
    // The window's undo stack, where the edits register; the page's own until the application
    // hands one over. Not owned.
    QUndoStack* undoStack() { return m_undoStack ? m_undoStack.data() : &m_ownUndo; }
    void setUndoStack(QUndoStack* stack);
    EditPlayer* player() const;

    bool isDesktop() const;
    bool canFullscreen() const;
    bool canAddScenes() const;
    // [{raw, title, symbol}] in the model's order.
    QVariantList sceneKinds() const;
    // [{id, index, start, end, speed, removed, speedText, lengthText}] in document order.
    QVariantList segments() const;
    QString lengthText() const;
    // Packed bars: [{id, kind ("zoom"|"layout"|"scene"), row, start, end, ...label fields}].
    QVariantList effects() const;
    int effectRows() const;
    bool hasEffects() const;
    // [{id, place, into, kind, title, symbol, time (absent without a place), duration}].
    QVariantList transitions() const;
    // One per cut: [{segment, time, next, nextRemoved, transition (an entry of transitions or absent)}].
    QVariantList cuts() const;
    // {present, name, title, volume, start, from, end} of the music; every key is there, with
    // `present` false, empty texts and zero times without music.
    QVariantMap music() const;
    QSizeF videoSize() const;
    QString aspect() const;
    // The selected zoom's entry with `selected` true; without one a default zoom's entry with
    // `selected` false and an empty id, so every key is there.
    QVariantMap selectedZoomRegion() const;
    KeyedListModel* segmentModel() { return &m_segmentModel; }
    KeyedListModel* effectModel() { return &m_effectModel; }
    KeyedListModel* transitionModel() { return &m_transitionModel; }
    KeyedListModel* cutModel() { return &m_cutModel; }
    QVariantMap selectedLayoutRegion() const;

    // --- Texts and geometry the views show.
    Q_INVOKABLE static QString preciseClock(double seconds);
    Q_INVOKABLE QString readout(double sourceSeconds) const;
    // {scale, inset, duration, contentWidth, rulerStep} of a timeline this wide at this zoom.
    Q_INVOKABLE QVariantMap metrics(double width, double zoom) const;
    Q_INVOKABLE static double timeAt(double x, double scale, double inset, double duration);
    Q_INVOKABLE static int laneCount(bool folded, int effectRows, bool hasMusic);
    Q_INVOKABLE static double pinchedZoom(double base, double magnification);
    // {left, right, peak} in points of a transition's band at this scale.
    Q_INVOKABLE static QVariantMap band(const QString& place, const QVariant& duration, double scale);
    // {x, y, width, height} in the unit square of the screen part at source time t.
    Q_INVOKABLE QVariantMap screenPanel(double t) const;
    // {start, end, name, color} where a new effect of the kind would go at t, empty when none
    // fits.
    Q_INVOKABLE QVariantMap slot(const QString& kind, double t, double duration) const;
    // The cuts within `reach` seconds of t as indices (first, last) of `cuts`; last < first
    // when none is.
    Q_INVOKABLE QPoint cutsNear(double t, double reach) const;
    // {place, into, time} of the transition spot nearest t, empty when there is none.
    Q_INVOKABLE QVariantMap transitionSpot(double t) const;
    // {hidden, smooth, hasTimeline}
    Q_INVOKABLE QVariantMap cursorState() const;
    Q_INVOKABLE QVariant commonSpeed() const;
    Q_INVOKABLE static QVariantList speedGroups();
    Q_INVOKABLE static QVariantList transitionKinds();

    // --- Playback and hover.
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void jumpToPreviousCut();
    Q_INVOKABLE void jumpToNextCut();
    Q_INVOKABLE void scrub(double t);
    Q_INVOKABLE void seek(double t);
    Q_INVOKABLE void hoverAt(double t, bool overClips);
    Q_INVOKABLE void hoverEnded();

    // --- Clips and cuts.
    Q_INVOKABLE void selectClip(const QString& id);
    Q_INVOKABLE void cutAt(double t, double tolerance);
    Q_INVOKABLE double snappedCutTime(double t, double tolerance) const;
    Q_INVOKABLE bool canSplit(double t) const;
    // "Split Here": at the last hovered time inside the clip (snapped), else at the playhead.
    Q_INVOKABLE void splitHere(const QString& segmentId, double tolerance);
    Q_INVOKABLE void mergeWithPrevious(const QString& id);
    Q_INVOKABLE void toggleRemoved(const QString& id);
    Q_INVOKABLE void removeAllCuts();
    Q_INVOKABLE void setSpeed(double speed, const QString& id);
    Q_INVOKABLE void setSpeedForAll(double speed);
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void toggleCursorHidden();
    Q_INVOKABLE void toggleCursorSmooth();
    Q_INVOKABLE void removeCut(const QString& segmentId);
    Q_INVOKABLE void moveCut(const QString& segmentId, double t, bool editing);
    Q_INVOKABLE void finishMoveCut(const QString& segmentId);

    // --- Effects.
    Q_INVOKABLE void addZoom(double t);
    Q_INVOKABLE void addLayout(double t, const QString& target);
    Q_INVOKABLE void addScene(double t, const QString& kind);
    Q_INVOKABLE void addZoomAtPlayhead();
    Q_INVOKABLE void addLayoutAtPlayhead(const QString& target);
    Q_INVOKABLE void addSceneAtPlayhead(const QString& kind);
    // Selects the region (clearing the other selections); the seek to `t` follows the model's own.
    Q_INVOKABLE void selectRegion(const QString& kind, const QString& id);
    Q_INVOKABLE void clickRegion(const QString& kind, const QString& id, double t);
    // A bar's body dragged by dx points from where it was ({start, end} at the drag's start).
    Q_INVOKABLE void moveRegion(const QString& kind, const QString& id, double originStart, double originEnd, double dx,
                                double scale, double duration);
    // A bar's grip dragged to source time t.
    Q_INVOKABLE void resizeRegion(const QString& kind, const QString& id, double originStart, double originEnd, bool leading,
                                  double t, double duration);
    // The one commit of a drag: the live selected region of that kind, editing false.
    Q_INVOKABLE void commitRegion(const QString& kind);
    Q_INVOKABLE void removeRegion(const QString& kind, const QString& id);
    Q_INVOKABLE void setLayoutTarget(const QString& id, const QString& target);
    Q_INVOKABLE void setSceneKind(const QString& id, const QString& kind);
    // Drop of an effect chip of `kind` at source time t; false when refused.
    Q_INVOKABLE bool dropEffect(const QString& kind, double t);

    // --- Transitions and shape.
    Q_INVOKABLE void addTransition(const QString& place, const QString& into, const QString& kind);
    Q_INVOKABLE void addTransitionNear(double t);
    Q_INVOKABLE void setTransitionKind(const QString& id, const QString& kind);
    Q_INVOKABLE void removeTransition(const QString& id);
    Q_INVOKABLE void selectTransition(const QString& id);
    Q_INVOKABLE void setAspect(const QString& aspect);
    Q_INVOKABLE static QVariantList aspects();

    // --- Pan surfaces.
    Q_INVOKABLE void panZoom(double startX, double startY, double dx, double dy, double areaWidth, double areaHeight);
    Q_INVOKABLE void panFullscreen(double startX, double startY, double dx, double dy, double playerWidth);
    // The focus a fullscreen drag starts from: {x, y}.
    Q_INVOKABLE QVariantMap fullscreenStartFocus() const;

    // --- Music.
    Q_INVOKABLE void slideMusic(double originStart, double dx, double scale);
    Q_INVOKABLE void dragMusicEnd(bool leading, double t, double duration);
    Q_INVOKABLE void beginMusicDrag();
    Q_INVOKABLE void commitMusic();

signals:
    void editorChanged();
    void undoStackChanged();
    void segmentsChanged();
    void effectsChanged();
    void transitionsChanged();
    void musicChanged();
    void shapeChanged();
    void selectionChanged();

private:
    void connectEditor();
    void refreshModels();

    QPointer<EditorModel> m_editor;
    QPointer<QUndoStack> m_undoStack;
    QUndoStack m_ownUndo;
    KeyedListModel m_segmentModel;
    KeyedListModel m_effectModel;
    KeyedListModel m_transitionModel;
    KeyedListModel m_cutModel{QStringLiteral("segment")};
    std::optional<MusicSettings> m_musicOrigin;  // the music when the running lane drag began
};

}  // namespace tessary
