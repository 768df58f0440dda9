#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tessary::test {

// Collects the log messages `Matches` picks while it lives, passing every message on to the
// handler it replaced. One of a kind at a time.
template <bool (*Matches)(QtMsgType, const QString&)>
class MessageWatch {
public:
    MessageWatch() {
        list().clear();
        former() = qInstallMessageHandler(note);
    }
    ~MessageWatch() { qInstallMessageHandler(former()); }
    MessageWatch(const MessageWatch&) = delete;
    MessageWatch& operator=(const MessageWatch&) = delete;

    // The messages so far, one a line; empty when there was none.
    static QString text() { return list().join(u'\n'); }
    static bool none() { return list().isEmpty(); }

private:
    static QStringList& list() {
        static QStringList messages;
        return messages;
    }
    static QtMessageHandler& former() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void note(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (Matches(type, message)) list() << message;
        if (former()) former()(type, context, message);
    }
};

// An icon the application's icon set lacks: it draws as an empty square.
inline bool isMissingIcon(QtMsgType, const QString& message) {
    return message.startsWith(QStringLiteral("no icon for symbol"));
}
using MissingIcons = MessageWatch<isMissingIcon>;

// What QML says of its own files: a binding on a missing value or one that loops, an anchor
// it cannot keep.
inline bool isQmlWarning(QtMsgType type, const QString& message) {
    return type != QtDebugMsg && type != QtInfoMsg && message.contains(QStringLiteral(".qml:"));
}
using QmlWarnings = MessageWatch<isQmlWarning>;

}  // namespace tessary::test
