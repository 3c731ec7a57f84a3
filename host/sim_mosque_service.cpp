// A small nearby-mosque service on loopback, for tours and checks without the
// internet. With --set mosques=demo the host serves six mosques around the
// asked position at http://127.0.0.1:<port>/nearby? and points the app's
// ZENVORO_NEARBY_MOSQUES_LINK at it; --set mosques=empty answers an empty list,
// mosques=broken a body that is not JSON, mosques=hang never answers.
#include "host/simulated_platform.h"
#include "runtime/log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <cmath>

namespace zenvoro::host {

namespace {

// Answers HTTP requests on a loopback port and publishes its own address through an environment
// variable. Each connection's bytes gather in a shared buffer table until the request head is
// complete; the mode then picks the reply, which is written before the connection closes, or
// silence. The address is set in the constructor, so code reading the variable earlier misses it.
class SimMosqueService : public QObject {
public:
    explicit SimMosqueService(QString mode) : _mode(std::move(mode))
    {
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is drained.
            while (QTcpSocket* s = _server.nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, s, [this, s] { onRead(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        // Port 0 lets the system pick a free one, read back below for the link. If listening
        // fails, the variable keeps whatever it had.
        if (_server.listen(QHostAddress::LocalHost, 0)) {
            const QByteArray link = "http://127.0.0.1:" + QByteArray::number(_server.serverPort()) + "/nearby?";
            qputenv("ZENVORO_NEARBY_MOSQUES_LINK", link);
            log::console(QStringLiteral("[Host] nearby-mosque service on ") + QString::fromLatin1(link));
        }
    }

private:
    void onRead(QTcpSocket* s)
    {
        QByteArray& buf = _buffers[s];
        buf += s->readAll();
        // A request may arrive in pieces; until the blank line shows up, the bytes wait for the
        // next readyRead.
        const int end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // "GET /nearby?lat=41&lon=29 HTTP/1.1" splits into three, and value(1) is the target; a
        // malformed line gives an empty one.
        const QList<QByteArray> line = buf.left(buf.indexOf("\r\n")).split(' ');
        // Ends the life of `buf`, which refers into the table; `line` holds its own copies.
        _buffers.remove(s);
        if (_mode == QLatin1String("hang"))
            return;
        const QUrlQuery q(QUrl(QString::fromLatin1(line.value(1))));
        // A missing or unreadable coordinate becomes 0.
        const double lat = q.queryItemValue(QStringLiteral("lat")).toDouble();
        const double lon = q.queryItemValue(QStringLiteral("lon")).toDouble();
        QByteArray body;
        if (_mode == QLatin1String("broken")) {
            body = "<html>not json</html>";
        } else {
            static const char* names[] = {"Yeni Cami", "Rüstem Paşa Camii", "Küçük Ayasofya", "Sokullu Mehmet Paşa Camii",
                                          "Firuz Ağa Camii", "Nuruosmaniye Camii"};
            // Degrees added to the asked position: 41.0, 29.0 puts the first at 41.0042, 29.0031.
            // The loop's 6 must match both tables.
            static const double offsets[][2] = {{0.0042, 0.0031}, {-0.0035, 0.0046}, {0.0051, -0.0038},
                                                {-0.0046, -0.0029}, {0.0016, 0.0062}, {-0.0012, -0.0065}};
            QJsonArray data;
            if (_mode != QLatin1String("empty"))
                for (int i = 0; i < 6; ++i)
                    data.append(QJsonObject{{QStringLiteral("name"), QString::fromUtf8(names[i])},
                                            {QStringLiteral("address"), QStringLiteral("Fatih, İstanbul")},
                                            {QStringLiteral("location"), QJsonObject{{QStringLiteral("latitude"), lat + offsets[i][0]},
                                                                                     {QStringLiteral("longitude"), lon + offsets[i][1]}}}});
            body = QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson(QJsonDocument::Compact);
        }
        // The length counts UTF-8 bytes, not characters. A broken body also goes out as 200 JSON,
        // so only parsing it fails.
        s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                 + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        // Pending bytes are still sent before the socket closes; `disconnected` then deletes it.
        s->disconnectFromHost();
    }

    QString _mode;
    QTcpServer _server;
    QHash<QTcpSocket*, QByteArray> _buffers;
};

// Runs during static initialisation. An unrecognised mode behaves like demo.
const bool registered = SimulatedPlatform::registerInstaller("mosque_service", [](SimulatedPlatform& p, Host&) {
    const QString mode = p.options().value(QStringLiteral("mosques"));
    if (mode.isEmpty())
        return;
    p.keep(std::make_unique<SimMosqueService>(mode));
});

} // namespace

} // namespace zenvoro::host
