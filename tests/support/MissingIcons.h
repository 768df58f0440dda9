#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tessary::test {

// Collects the warnings of icons the application's icon set lacks (each draws as an empty
// square) while it lives, passing every message on to the handler it replaced. One at a time.
class MissingIcons {
public:
    MissingIcons() {
        list().clear();
        former() = qInstallMessageHandler(note);
    }
    ~MissingIcons() { qInstallMessageHandler(former()); }
    MissingIcons(const MissingIcons&) = delete;
    MissingIcons& operator=(const MissingIcons&) = delete;

    // The warnings so far, one a line; empty when every icon was found.
    static QString text() { return list().join(u'\n'); }
    static bool none() { return list().isEmpty(); }

private:
    static QStringList& list() {
        static QStringList warnings;
        return warnings;
    }
    static QtMessageHandler& former() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void note(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.startsWith(QStringLiteral("no icon for symbol"))) list() << message;
        if (former()) former()(type, context, message);
    }
};

}  // namespace tessary::test
