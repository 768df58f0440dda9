#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <utility>

// A minimal HTTP/1.1 server on the loopback address for the updater's tests: each path answers
// with a fixed status and body, or never answers at all (a stalled server). Counts requests.
class LocalHttpServer : public QObject {
public:
    struct Route {
        int status = 200;
        QByteArray body;
        bool stall = false;
    };

    LocalHttpServer() {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
            }
        });
    }

    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    void set(const QString& path, Route route) { m_routes[path] = std::move(route); }
    int hits(const QString& path) const { return m_hits.value(path); }
    // Closes every connection a stalled route is holding open: the client's request fails now.
    void dropStalled() {
        for (QTcpSocket* socket : std::exchange(m_stalled, {}))
            if (socket) socket->abort();
    }

private:
    void serve(QTcpSocket* socket) {
        QByteArray& pending = m_pending[socket];
        pending += socket->readAll();
        const int headerEnd = pending.indexOf("\r\n\r\n");
        if (headerEnd < 0) return;
        const QList<QByteArray> requestLine = pending.left(pending.indexOf("\r\n")).split(' ');
        const QString path = requestLine.size() > 1 ? QString::fromLatin1(requestLine[1]) : QString();
        m_pending.remove(socket);
        ++m_hits[path];
        const auto it = m_routes.constFind(path);
        const Route route = it != m_routes.cend() ? *it : Route{404, "not found"};
        if (route.stall) {
            m_stalled.append(socket);  // keeps the connection open and says nothing
            return;
        }
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(route.status) +
                            " X\r\nContent-Length: " + QByteArray::number(route.body.size()) +
                            "\r\nConnection: close\r\n\r\n" + route.body;
        socket->write(answer);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Route> m_routes;
    QHash<QString, int> m_hits;
    QHash<QTcpSocket*, QByteArray> m_pending;
    QList<QPointer<QTcpSocket>> m_stalled;
};
