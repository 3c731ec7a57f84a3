#pragma once
// A local double of the video service and of the stream-list service, so that
// the live page runs without the internet: one TLS server on 127.0.0.1 with a
// certificate made at start (names of the video service's hosts and
// 127.0.0.1) serves
//   /iframe_api            a small IFrame API (YT.Player with the same option,
//                          event and method names, talking to the embed page)
//   /embed/<id>            the embedded player page: no video decoding, it
//                          reports states, time and errors and offers full
//                          screen and the usual links
//   /getKaabaLiveStreams   the stream list, answered as scripted
//   /thumbs/<n>.png        card pictures
//   /player?id=&state=&muted=  the embed page's report of each change of
//                          its video, state or sound, written to the events
//                          file as {"type":"player","id","state","muted"}
// Video ids script the player: "err<code>-..." raises that error code on
// every load, "slow..." becomes ready after 4 s; any other id plays.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>
#include <QTcpServer>
#include <optional>

namespace zenvoro::host {

class LiveFixture : public QTcpServer {
    Q_OBJECT
public:
    // Stream-list answers, in order; the last repeats. Each is one of
    // ok (three streams, the third fails), recovered (the third plays too),
    // fail_first (the first stream fails), all_fail, 500, not_list,
    // bad_items, late (after 9 s), hang. Without a script: ok, then recovered.
    explicit LiveFixture(QStringList listScript = {}, QObject* parent = nullptr);
    ~LiveFixture() override;

    // Listens on 127.0.0.1 (port 0: any free port) for the given host names.
    bool start(const QStringList& hostNames);
    QString baseUrl() const; // https://127.0.0.1:PORT/
    // Null before start().
    const QSslCertificate& certificate() const;
    // base64 of the SHA-256 of the certificate's public key (the web
    // engine's pin for the loopback double).
    QByteArray publicKeyPin() const { return _pin; }
    // The web engine's host-resolver rules: the given names to this server,
    // every other name unresolvable.
    QString hostResolverRules(const QStringList& hostNames) const;
    int streamListRequests() const { return _listRequests; }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void _serve(QIODevice* socket, const QByteArray& request);
    QByteArray _streamList(const QString& mode) const;

    QStringList _listScript;
    int _listRequests = 0;
    // Made by start(): even an empty certificate or key loads Qt's TLS
    // backend, tens of milliseconds that a fixture made at start-up would add
    // to every start.
    std::optional<QSslCertificate> _certificate;
    std::optional<QSslKey> _key;
    QByteArray _pin;
};

} // namespace zenvoro::host
