#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QFileDialog;

namespace tessary {

// A file dialog for opening files, for the views: a QFileDialog, so the desktop's own chooser
// shows where the desktop offers one (the platform theme's, or the portal's) and Qt's widget
// dialog elsewhere, in which browsing into any folder and typed paths work. (Qt Quick's in-window
// dialog loses the chosen file whenever its folder changes.) Not blocking: the answer comes by
// `accepted` with `selectedFiles` set, or by `rejected`.
//
// GUI thread only. A dialog needs a QApplication: without one open() shows nothing and answers
// false, and the view shows `unavailableMessage`.
class FileChooser : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title MEMBER m_title NOTIFY settingsChanged)
    Q_PROPERTY(QStringList nameFilters MEMBER m_nameFilters NOTIFY settingsChanged)
    // Several files may be chosen at once.
    Q_PROPERTY(bool multiple MEMBER m_multiple NOTIFY settingsChanged)
    Q_PROPERTY(QList<QUrl> selectedFiles READ selectedFiles NOTIFY selectedChanged)
    Q_PROPERTY(QUrl selectedFile READ selectedFile NOTIFY selectedChanged)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(QString unavailableMessage READ unavailableMessage CONSTANT)

public:
    explicit FileChooser(QObject* parent = nullptr);
    ~FileChooser() override;

    // Shows the dialog, modal to the application, over the window of the item this chooser
    // belongs to; false (nothing shown) when no dialog can be made.
    Q_INVOKABLE bool open();
    Q_INVOKABLE void close();

    QList<QUrl> selectedFiles() const { return m_selected; }
    QUrl selectedFile() const { return m_selected.isEmpty() ? QUrl() : m_selected.front(); }
    bool visible() const;
    static QString unavailableMessage();
    // The dialog while it is shown.
    QFileDialog* dialog() const { return m_dialog; }

signals:
    void settingsChanged();
    void selectedChanged();
    void visibleChanged();
    void accepted();
    void rejected();

private:
    QString m_title;
    QStringList m_nameFilters;
    bool m_multiple = false;
    QList<QUrl> m_selected;
    QPointer<QFileDialog> m_dialog;
};

}  // namespace tessary
