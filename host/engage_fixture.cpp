/*
 * Draws two pictures in memory, serves them as PNG over HTTP on a loopback port, and builds remote
 * values whose image links point at that port. The first call of engageFixtureRemoteValues()
 * creates the service, which encodes both pictures and starts listening; later calls reuse it and
 * only work out the values again. Requests are answered from Qt signals, so pictures are delivered
 * only while the event loop runs.
 */
#include "host/engage_fixture.h"
#include "runtime/log.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QJsonDocument>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace zenvoro::host {

namespace {

// Encodes into a byte array through a buffer; the format is named because a buffer has no file
// suffix to tell it.
QByteArray png(const QImage& img)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}

// A night sky over a stylised Kaaba with the sun above it.
QImage eventPicture()
{
    // Paint order matters here: the ground starts at y 330 and the building, drawn later, reaches
    // down to 340, so it stands on the ground without a gap. The sun's centre at x 360 is the
    // middle of both the 720 wide picture and the building, which runs from 290 to 430.
    QImage img(720, 405, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, img.height());
    sky.setColorAt(0, QColor(0x1B, 0x3A, 0x5C));
    sky.setColorAt(1, QColor(0xF2, 0xB2, 0x5C));
    p.fillRect(img.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xE0, 0x8A));
    p.drawEllipse(QPointF(360, 80), 42, 42);
    p.setBrush(QColor(0x6E, 0x4B, 0x2A));
    p.drawRect(0, 330, img.width(), 75);
    p.setBrush(QColor(0x14, 0x14, 0x14));
    p.drawRect(290, 190, 140, 150);
    p.setBrush(QColor(0xD4, 0xAF, 0x37));
    p.drawRect(290, 225, 140, 12);
    return img;
}

// The banner: a green card with a crescent.
QImage bannerPicture()
{
    QImage img(760, 320, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, img.width(), img.height());
    g.setColorAt(0, QColor(0x2F, 0x6E, 0x50));
    g.setColorAt(1, QColor(0x4E, 0x9F, 0x75));
    p.fillRect(img.rect(), g);
    // The crescent is a circle of radius 90 minus one of radius 80 whose centre lies 35 to the
    // right and 20 higher, which leaves the thick side at the lower left.
    QPainterPath moon;
    moon.addEllipse(QPointF(600, 160), 90, 90);
    QPainterPath cut;
    cut.addEllipse(QPointF(635, 140), 80, 80);
    p.fillPath(moon.subtracted(cut), QColor(0xFF, 0xF4, 0xD6));
    p.setPen(QColor(0xFF, 0xFF, 0xFF, 0x60));
    for (int i = 0; i < 6; ++i)
        p.drawLine(40, 60 + i * 40, 420 - i * 30, 60 + i * 40);
    return img;
}

// HTTP/1.0 GET only, one answer per connection.
class PictureService : public QObject {
public:
    // Both pictures are encoded before listen(), so a request can't arrive while the table is
    // still empty. Port 0 lets the system pick a free port, which base() reads back; when
    // listening fails, only a log line is written and listening() stays false.
    PictureService()
    {
        _pictures.insert(QByteArrayLiteral("/event.png"), png(eventPicture()));
        _pictures.insert(QByteArrayLiteral("/banner.png"), png(bannerPicture()));
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* s = _server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] { answer(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        if (!_server.listen(QHostAddress::LocalHost, 0))
            log::console(QStringLiteral("[Host] engage fixture: no loopback port"));
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort()); }
    bool listening() const { return _server.isListening(); }

private:
    // Runs on every readyRead and gathers the request in _buffers until the blank line that ends
    // the headers, since a request may arrive in several pieces. Only the method and the path of
    // the first line are used; headers are ignored.
    void answer(QTcpSocket* s)
    {
        QByteArray& buf = _buffers[s];
        buf += s->readAll();
        // Tested before the search for the end of the headers, so a request above 16384 bytes is
        // dropped without an answer even when it is complete.
        if (buf.size() > 16384) {
            _buffers.remove(s);
            s->abort();
            return;
        }
        if (!buf.contains("\r\n\r\n"))
            return;
        // The request line is copied out before the entry is removed, because buf refers into the
        // hash and is invalid afterwards. "GET /event.png HTTP/1.0" splits into three parts, of
        // which the second is the path.
        const QList<QByteArray> line = buf.left(buf.indexOf("\r\n")).split(' ');
        _buffers.remove(s);
        const QByteArray path = line.size() >= 2 ? line[1] : QByteArray();
        // The path must match exactly: "/event.png?x=1" gets the 404.
        const auto it = _pictures.constFind(path);
        QByteArray reply;
        if (line.value(0) == "GET" && it != _pictures.constEnd()) {
            reply = "HTTP/1.0 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(it->size())
                    + "\r\nConnection: close\r\n\r\n" + *it;
        } else {
            reply = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        }
        s->write(reply);
        // Closes only after the pending reply has been written; the disconnected signal then
        // deletes the socket.
        s->disconnectFromHost();
    }

    QTcpServer _server;
    QHash<QByteArray, QByteArray> _pictures;
    QHash<QTcpSocket*, QByteArray> _buffers;
};

// The remote values carry their JSON as text, so each object is flattened to a one-line string.
QString compact(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

} // namespace

QJsonObject engageFixtureRemoteValues()
{
    // Made once and parented to the application, which deletes it at its own end.
    static PictureService* service = [] {
        auto* s = new PictureService();
        s->setParent(QCoreApplication::instance());
        return s;
    }();
    // Without a port the image links would lead nowhere, so no values are given at all. The
    // service listens only in its constructor, so later calls return the same empty object.
    if (!service->listening())
        return {};
    const QString base = service->base();
    // An event that counts down now, whatever the clock says: teaser and
    // countdown from a year ago, live in three days, ending in a year.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The times are worked out in UTC on every call: one made on Monday at 12:00 puts live_start
    // on Thursday at 17:00, three days and five hours later.
    const QJsonObject meta{
        {QStringLiteral("schema_version"), 1},
        {QStringLiteral("event_id"), QStringLiteral("tour_event")},
        {QStringLiteral("revision"), 1},
        {QStringLiteral("enabled"), true},
        {QStringLiteral("event_key"), QStringLiteral("tour_event")},
        {QStringLiteral("frequency"), QJsonObject{{QStringLiteral("dismissible"), true}}},
        {QStringLiteral("schedule"), QJsonObject{{QStringLiteral("teaser_start"), now.addYears(-1).toString(Qt::ISODate)},
                                                 {QStringLiteral("countdown_start"), now.addYears(-1).toString(Qt::ISODate)},
                                                 {QStringLiteral("live_start"), now.addDays(3).addSecs(5 * 3600).toString(Qt::ISODate)},
                                                 {QStringLiteral("end"), now.addYears(1).toString(Qt::ISODate)}}},
    };
    const QJsonObject teaser{
        {QStringLiteral("title"), QStringLiteral("Qibla Day \U0001F54B")},
        {QStringLiteral("body"), QStringLiteral("Twice a year the sun stands right above the Kaaba. Check your qibla by a shadow.")},
        {QStringLiteral("image"), base + QStringLiteral("/event.png")},
        {QStringLiteral("cta"), QJsonObject{{QStringLiteral("text"), QStringLiteral("How to find it")},
                                            {QStringLiteral("type"), QStringLiteral("shadow_guide")}}},
    };
    // Starts as a copy of the teaser, so body, image and button stay the same; insert() replaces
    // the title and adds the labels for the units.
    QJsonObject countdown = teaser;
    countdown.insert(QStringLiteral("title"), QStringLiteral("Qibla Day is near \U0001F54B"));
    countdown.insert(QStringLiteral("labels"), QJsonObject{{QStringLiteral("days"), QStringLiteral("Days")},
                                                           {QStringLiteral("hours"), QStringLiteral("Hours")},
                                                           {QStringLiteral("mins"), QStringLiteral("Minutes")},
                                                           {QStringLiteral("secs"), QStringLiteral("Seconds")}});
    const QJsonObject content{{QStringLiteral("teaser"), teaser},
                              {QStringLiteral("countdown"), countdown},
                              {QStringLiteral("close_text"), QStringLiteral("Close")}};
    const QJsonObject banner{
        {QStringLiteral("image_link"), base + QStringLiteral("/banner.png")},
        {QStringLiteral("target_link"), QStringLiteral("https://example.org/qibla-day")},
        {QStringLiteral("event_key"), QStringLiteral("banner_card_tap")},
        {QStringLiteral("visibility"), true},
    };
    return {{QStringLiteral("in_app_event_meta"), compact(meta)},
            {QStringLiteral("in_app_event_content"), compact(content)},
            {QStringLiteral("banner_card"), compact(banner)}};
}

} // namespace zenvoro::host
