/*
 * Serves the live page's stream list, thumbnails and a simulated video player over TLS on the
 * loopback interface. start() makes a key and certificate and then listens; the base URL and the
 * resolver rules contain the port, so they are of use only after it. Each accepted connection is
 * encrypted, its request head is gathered, and _serve() picks the answer by path. The script and
 * the player page it serves talk to each other by window messages, and the page reports its state
 * back to the server, which writes it to the events log. Answers to list requests follow a script,
 * advanced by a request counter.
 */
#include "host/live_fixture.h"
#include "host/events_log.h"
#include "runtime/clock.h"
#include "runtime/log.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QSslSocket>
#include <QUrl>
#include <QUrlQuery>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace zenvoro::host {

namespace {

// A fresh P-256 key and a self-signed certificate for the names; nothing is
// written to disk.
bool makeCertificate(const QStringList& names, QSslCertificate& cert, QSslKey& key, QByteArray& pin)
{
    // The names become the certificate's host names, and pin receives the hash of its public key.
    // The OpenSSL objects are freed before the function returns; what leaves it are Qt copies read
    // back from PEM text.
    EVP_PKEY* pkey = EVP_EC_gen("P-256");
    if (!pkey)
        return false;
    X509* x = X509_new();
    // The version field counts from zero, so 2 means X.509 version 3, the first version that can
    // carry the extensions added below.
    X509_set_version(x, 2);
    unsigned char serial[8];
    // The issuer name is the same in each run, so a random serial keeps certificates of different
    // runs apart for a client that identifies them by issuer and serial.
    RAND_bytes(serial, sizeof serial);
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x));
    BN_free(bn);
    // Validity starts an hour back, so a client whose clock lags a little still accepts it, and
    // ends 7 * 24 * 3600 = 604800 seconds from now. A process that runs for more than a week
    // outlives its certificate.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 7 * 24 * 3600);
    X509_set_pubkey(x, pkey);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("zenvoro live double"), -1, -1, 0);
    // Issuer and subject are the same name, and the signature below is made with the certificate's
    // own key: together these make it self-signed.
    X509_set_issuer_name(x, name);
    // baseUrl() addresses the server by its loopback address, which a client checks against an IP
    // entry. Host names redirected by the resolver rules are checked against DNS entries, so both
    // kinds are needed.
    QStringList san{QStringLiteral("IP:127.0.0.1")};
    for (const QString& n : names)
        san << QStringLiteral("DNS:") + n;
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    const QByteArray sanText = san.join(QLatin1Char(',')).toLatin1();
    // CA:TRUE and keyCertSign let the certificate count as its own issuer when a client builds the
    // chain. The extensions have to be in place before X509_sign(), because the signature covers
    // them.
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, sanText.constData()}, std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                              std::pair{NID_key_usage, "digitalSignature,keyCertSign"}}) {
        if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value)) {
            // X509_add_ext() stores a copy, so this function still owns ext and frees it.
            X509_add_ext(x, ext, -1);
            X509_EXTENSION_free(ext);
        }
    }
    // Signing comes after the last change to the certificate; a field set later would make the
    // signature invalid. X509_sign() returns the signature's size, or 0 when it fails.
    const bool signedOk = X509_sign(x, pkey, EVP_sha256()) > 0;

    // Runs a PEM writer against a memory BIO and returns the text. The data pointer belongs to the
    // BIO, so the bytes are copied into the QByteArray before BIO_free().
    auto pem = [](auto write) {
        BIO* bio = BIO_new(BIO_s_mem());
        write(bio);
        char* data = nullptr;
        const long len = BIO_get_mem_data(bio, &data);
        QByteArray out(data, int(len));
        BIO_free(bio);
        return out;
    };
    const QByteArray certPem = pem([&](BIO* b) { PEM_write_bio_X509(b, x); });
    const QByteArray keyPem = pem([&](BIO* b) { PEM_write_bio_PrivateKey(b, pkey, nullptr, nullptr, 0, nullptr, nullptr); });
    // With a null pointer passed in, i2d_PUBKEY() allocates the buffer itself, which is why
    // OPENSSL_free() releases it below.
    unsigned char* spki = nullptr;
    const int spkiLen = i2d_PUBKEY(pkey, &spki);
    // The pin is the Base64 form of the SHA-256 of the DER public key info, not of the whole
    // certificate: 32 bytes become 44 characters. It stays empty when the encoding fails, and the
    // final check then reports failure.
    if (spkiLen > 0)
        pin = QCryptographicHash::hash(QByteArray(reinterpret_cast<const char*>(spki), spkiLen), QCryptographicHash::Sha256).toBase64();
    OPENSSL_free(spki);
    X509_free(x);
    EVP_PKEY_free(pkey);
    cert = QSslCertificate(certPem, QSsl::Pem);
    key = QSslKey(keyPem, QSsl::Ec, QSsl::Pem);
    return signedOk && !cert.isNull() && !key.isNull() && !pin.isEmpty();
}

// The page that embeds the player loads this as the iframe API. Player methods post commands into
// the frame, and the state, time and video data change only when the frame posts back; muted is
// set at once. "hello" is repeated every 200 ms because the frame may not be listening yet, and
// the ready flag makes onReady fire once however many replies come. Volume, seeking, playlists and
// similar calls do nothing, and getDuration() stays 0. The page's callback runs through a zero
// timeout, after this script has finished.
const char* kIframeApi = R"JS((function () {
  var YT = window.YT = window.YT || {};
  YT.Player = function (id, options) {
    var self = this;
    var frame = document.getElementById(id);
    var handlers = (options && options.events) || {};
    var ready = false;
    self.state = -1; self.time = 0; self.fraction = 0; self.duration = 0; self.muted = false;
    self.data = { video_id: '', title: '', author: '' };
    function fire(name, data) { var h = handlers[name]; if (h) { h({ target: self, data: data }); } }
    function send(command, args) { frame.contentWindow.postMessage({ command: command, args: args || [] }, '*'); }
    window.addEventListener('message', function (e) {
      if (e.source !== frame.contentWindow || !e.data || typeof e.data !== 'object') { return; }
      var m = e.data;
      if (m.data) { self.data = m.data; }
      if (m.event === 'ready') { if (!ready) { ready = true; fire('onReady', null); } }
      else if (m.event === 'state') { self.state = m.state; self.time = m.time; self.fraction = m.fraction; fire('onStateChange', m.state); }
      else if (m.event === 'time') { self.time = m.time; self.fraction = m.fraction; }
      else if (m.event === 'error') { fire('onError', m.code); }
      else if (m.event === 'quality') { fire('onPlaybackQualityChange', m.quality); }
      else if (m.event === 'rate') { fire('onPlaybackRateChange', m.rate); }
    });
    var hello = setInterval(function () { if (ready) { clearInterval(hello); } else { send('hello'); } }, 200);
    self.playVideo = function () { send('play'); };
    self.pauseVideo = function () { send('pause'); };
    self.stopVideo = function () { send('stop'); };
    self.mute = function () { self.muted = true; send('mute'); };
    self.unMute = function () { self.muted = false; send('unMute'); };
    self.isMuted = function () { return self.muted; };
    self.loadVideoById = function (s) { send('load', [typeof s === 'object' ? s.videoId : s]); };
    self.cueVideoById = function (s) { send('cue', [typeof s === 'object' ? s.videoId : s]); };
    self.loadPlaylist = function () {}; self.cuePlaylist = function () {};
    self.setVolume = function () {}; self.seekTo = function () {}; self.setSize = function () {};
    self.setPlaybackRate = function (r) { fire('onPlaybackRateChange', r); };
    self.setLoop = function () {}; self.setShuffle = function () {};
    self.previousVideo = function () {}; self.nextVideo = function () {}; self.playVideoAt = function () {};
    self.getCurrentTime = function () { return self.time; };
    self.getVideoLoadedFraction = function () { return self.fraction; };
    self.getDuration = function () { return self.duration; };
    self.getVideoData = function () { return self.data; };
  };
  if (typeof window.onYouTubeIframeAPIReady === 'function') { setTimeout(window.onYouTubeIframeAPIReady, 0); }
})();
)JS";

// The video id steers the player. "err5-fails3" yields error code 5, 300 ms after a load, and an
// id starting with "slow" is ready after 4000 ms instead of 100. Another loaded id goes from
// unstarted to buffering after 200 ms and to playing 400 ms later. A new load cancels the pending
// timer, so an old video cannot start late. report() fetches /player only when its line changes,
// not at each 250 ms tick. QString::arg() fills %1 and %2, so no other percent sign here may be
// followed directly by a digit.
const char* kEmbedPage = R"HTML(<!DOCTYPE html><html><head><meta charset="utf-8">
<style>
html,body{margin:0;height:100%;overflow:hidden;font-family:sans-serif;color:#fff;
  background:radial-gradient(circle at 50% 40%,#1f5a43 0%,#0b231a 55%,#000 100%);}
#badge{position:absolute;top:10px;left:10px;background:#d0021b;padding:3px 9px;border-radius:4px;font-weight:bold;font-size:14px}
#state{position:absolute;top:12px;right:12px;font-size:13px;opacity:.85}
#kaaba{position:absolute;left:50%;top:46%;width:22%;padding-top:22%;transform:translate(-50%,-50%);
  background:#111;border:2px solid #c9a227;box-shadow:0 0 30px rgba(201,162,39,.35)}
#band{position:absolute;left:50%;top:38%;width:22%;height:4%;transform:translateX(-50%);background:#c9a227}
#title{position:absolute;left:12px;bottom:10px;color:#fff;font-size:13px;text-decoration:none}
#time{position:absolute;right:48px;bottom:10px;font-size:13px}
#fs{position:absolute;right:8px;bottom:4px;background:none;border:1px solid #fff;color:#fff;border-radius:3px;width:30px;height:24px}
#logo{position:absolute;right:12px;top:34px;color:#fff;font-size:11px;opacity:.7}
#related{position:absolute;left:12px;top:40px;color:#9fd;font-size:11px}
</style></head><body>
<div id="badge">LIVE</div><div id="state"></div><div id="band"></div><div id="kaaba"></div>
<a id="title" target="_blank"></a><a id="logo" target="_blank">logo</a><a id="related">related</a>
<div id="time">0:00</div><button id="fs" title="Full screen">&#x26F6;</button>
<script>
var id = %1;
var mainHost = %2;
var state = -1, time = 0, muted = false, ready = false, pending = null;
var names = { '-1': 'unstarted', '0': 'ended', '1': 'playing', '2': 'paused', '3': 'buffering', '5': 'cued' };
function post(m) { parent.postMessage(m, '*'); }
function data() { return { video_id: id, title: 'Live ' + id, author: 'Zenvoro' }; }
function errorCode() { var m = /^err(\d+)-/.exec(id); return m ? parseInt(m[1], 10) : 0; }
var reported = '';
function report() {
  var line = 'id=' + encodeURIComponent(id) + '&state=' + (names[String(state)] || '') + '&muted=' + (muted ? 1 : 0);
  if (line !== reported) { reported = line; fetch('/player?' + line, { cache: 'no-store' }).catch(function () {}); }
}
function render() {
  report();
  document.getElementById('state').textContent = (names[String(state)] || '') + (muted ? ' \u00b7 muted' : '');
  var s = Math.floor(time); document.getElementById('time').textContent = Math.floor(s / 60) + ':' + ('0' + (s % 60)).slice(-2);
  var t = document.getElementById('title'); t.textContent = 'Live ' + id;
  t.href = 'https://www.' + mainHost + '/watch?v=' + id + '&feature=emb_title';
  document.getElementById('logo').href = 'https://www.' + mainHost + '/watch?v=' + id + '&feature=emb_logo';
  document.getElementById('related').href = 'https://www.' + mainHost + '/watch?v=madinaLive2&feature=emb_rel_end';
}
function setState(s) { state = s; post({ event: 'state', state: s, time: time, fraction: s == 1 ? 0.5 : 0, data: data() }); render(); }
function load(newId) {
  id = newId; time = 0; clearTimeout(pending); setState(-1);
  var code = errorCode();
  if (code) { pending = setTimeout(function () { post({ event: 'error', code: code }); }, 300); return; }
  pending = setTimeout(function () { setState(3); pending = setTimeout(function () { setState(1); }, 400); }, 200);
}
window.addEventListener('message', function (e) {
  if (e.source !== parent || !e.data || typeof e.data !== 'object') { return; }
  var c = e.data.command, a = e.data.args || [];
  if (c === 'hello') {
    if (ready) { post({ event: 'ready', data: data() }); return; }
    if (pending === 'hello') { return; }
    pending = 'hello';
    setTimeout(function () { ready = true; pending = null; post({ event: 'ready', data: data() }); setState(5); }, /^slow/.test(id) ? 4000 : 100);
  } else if (c === 'play') { if (errorCode()) { post({ event: 'error', code: errorCode() }); } else { setState(1); } }
  else if (c === 'pause') { setState(2); }
  else if (c === 'stop') { clearTimeout(pending); setState(5); }
  else if (c === 'load') { load(String(a[0])); }
  else if (c === 'cue') { id = String(a[0]); setState(5); }
  else if (c === 'mute') { muted = true; render(); }
  else if (c === 'unMute') { muted = false; render(); }
});
setInterval(function () { if (state == 1) { time += 0.25; post({ event: 'time', time: time, fraction: 0.5 }); render(); } }, 250);
document.getElementById('fs').onclick = function () {
  if (document.fullscreenElement) { document.exitFullscreen(); } else { document.documentElement.requestFullscreen(); }
};
render();
</script></body></html>)HTML";

QByteArray thumbnail(int n)
{
    // The index is n % 4, so thumbnails 1 and 5 share a colour. n must not be negative, as the
    // remainder would then be negative too; _serve() passes a single digit.
    static const QColor colors[] = {QColor(0x1f, 0x5a, 0x43), QColor(0x2b, 0x4c, 0x7e), QColor(0x7a, 0x4a, 0x1f), QColor(0x5a, 0x1f, 0x4f)};
    QImage img(240, 240, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 240);
    g.setColorAt(0, colors[n % 4].lighter(150));
    g.setColorAt(1, colors[n % 4].darker(200));
    p.fillRect(img.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x15, 0x15, 0x15));
    p.setPen(QPen(QColor(0xc9, 0xa2, 0x27), 4));
    p.drawRect(80, 80, 80, 80);
    p.fillRect(80, 100, 80, 10, QColor(0xc9, 0xa2, 0x27));
    // The painter has to let go of the image before it is saved, so that the drawing is finished.
    p.end();
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}

// QJsonDocument holds an array or an object, not a bare string, so the text is wrapped in an array
// and the two brackets are cut off again: ["abc"] becomes "abc" with its quotes. Quotes and
// backslashes in the text come out escaped, as a script literal needs.
QString jsString(const QString& s) { return QString::fromUtf8(QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact)).mid(1).chopped(1); }

} // namespace

LiveFixture::LiveFixture(QStringList listScript, QObject* parent) : QTcpServer(parent), _listScript(std::move(listScript))
{
    // The script must not be empty, since _serve() takes its last entry once the requests run past
    // the end. By default the first list contains a failing stream and later ones do not.
    if (_listScript.isEmpty())
        _listScript << QStringLiteral("ok") << QStringLiteral("recovered");
}

LiveFixture::~LiveFixture() = default;

bool LiveFixture::start(const QStringList& hostNames)
{
    QSslCertificate certificate;
    QSslKey key;
    // This fills _pin as well, so the pin belongs to this start() and differs from run to run with
    // the fresh key.
    const bool made = makeCertificate(hostNames, certificate, key, _pin);
    _certificate = certificate;
    _key = key;
    if (!made) {
        log::console(QStringLiteral("[LiveFixture] could not make a certificate"));
        return false;
    }
    // Port 0 lets the system pick a free port, so several runs can work side by side. serverPort()
    // knows the number only after this call.
    return listen(QHostAddress::LocalHost, 0);
}

const QSslCertificate& LiveFixture::certificate() const
{
    if (_certificate)
        return *_certificate;
    // The function returns a reference, so the empty certificate needs a lifetime beyond the call.
    static const QSslCertificate none;
    return none;
}

// The trailing slash is part of the result, so callers append a path without one, as _streamList()
// does with "thumbs/1.png".
QString LiveFixture::baseUrl() const { return QStringLiteral("https://127.0.0.1:%1/").arg(serverPort()); }

QString LiveFixture::hostResolverRules(const QStringList& hostNames) const
{
    QStringList rules;
    // The rules use Chromium's host resolver syntax, where the first matching MAP applies, so the
    // named hosts have to come before the wildcard. The wildcard makes other names fail to
    // resolve, which keeps the page off the network, and EXCLUDE takes the loopback address that
    // baseUrl() uses out of it.
    for (const QString& h : hostNames)
        rules << QStringLiteral("MAP %1 127.0.0.1:%2").arg(h).arg(serverPort());
    rules << QStringLiteral("MAP * ~NOTFOUND") << QStringLiteral("EXCLUDE 127.0.0.1");
    return rules.join(QStringLiteral(", "));
}

// QTcpServer calls this with the raw descriptor. The override builds a TLS socket itself and does
// not queue it, so nextPendingConnection() and newConnection() are not the way to reach these
// connections.
void LiveFixture::incomingConnection(qintptr socketDescriptor)
{
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        socket->deleteLater();
        return;
    }
    // Certificate and key have to be set before startServerEncryption(), since the handshake
    // presents them. VerifyNone means the client is not asked for a certificate.
    socket->setLocalCertificate(certificate());
    socket->setPrivateKey(_key ? *_key : QSslKey());
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    // A request head may arrive in several pieces, so the bytes are kept between readyRead
    // signals. The lambda shares ownership of the buffer, which therefore lasts as long as the
    // connection to the socket's signal.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        // A blank line ends the head. Nothing after it is used, because the buffer is cleared, so
        // this suits requests without a body. The answer closes the connection, so one request per
        // connection is expected.
        const int end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer->left(end);
        buffer->clear();
        _serve(socket, head);
    });
    // A client that closes can raise both signals for one socket. Repeated deleteLater() calls
    // still lead to a single deletion, once control is back in the event loop.
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::errorOccurred, socket, [socket](QAbstractSocket::SocketError) { socket->deleteLater(); });
    socket->startServerEncryption();
}

// Builds the body for one entry of the list script. Ids that start with "err5-" make the player
// page report error 5, so their place decides what the app meets: first in "fail_first",
// throughout "all_fail", nowhere in "recovered". Modes without a branch of their own, "ok" and
// "late" among them, get the last list, whose third stream fails.
QByteArray LiveFixture::_streamList(const QString& mode) const
{
    auto item = [this](const char* id, int thumb) {
        return QJsonObject{{QStringLiteral("videoId"), QString::fromLatin1(id)},
                           {QStringLiteral("thumbnailUrl"), baseUrl() + QStringLiteral("thumbs/%1.png").arg(thumb)}};
    };
    QJsonArray list;
    if (mode == QLatin1String("fail_first"))
        list = {item("err5-first1", 3), item("kaabaLive01", 1), item("madinaLive2", 2)};
    else if (mode == QLatin1String("all_fail"))
        list = {item("err5-failA1", 1), item("err5-failB2", 2)};
    else if (mode == QLatin1String("recovered"))
        list = {item("kaabaLive01", 1), item("madinaLive2", 2), item("kaabaLive03", 3)};
    else if (mode == QLatin1String("not_list"))
        return QByteArray(R"({"videoId":"kaabaLive01"})");
    else if (mode == QLatin1String("bad_items"))
        return QByteArray(R"([1,{"videoId":""},{"thumbnailUrl":"x"}])");
    else
        list = {item("kaabaLive01", 1), item("madinaLive2", 2), item("err5-fails3", 3)};
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

void LiveFixture::_serve(QIODevice* socket, const QByteArray& head)
{
    // The request line "GET /thumbs/1.png HTTP/1.1" splits into three parts and the second is the
    // target. value(1) gives an empty array when the line is too short, which leads to the 404
    // below.
    const QList<QByteArray> parts = head.left(head.indexOf("\r\n")).split(' ');
    const QUrl url(QString::fromLatin1(parts.value(1)));
    const QString path = url.path();
    int status = 200;
    QByteArray type = "text/plain";
    QByteArray body;
    qint64 delayMs = 0;
    // \A and \z tie the patterns to the whole path, so a longer path does not match. The id is
    // held to 32 letters, digits, underscores and hyphens before it is put into the page.
    static const QRegularExpression embed(QStringLiteral(R"(\A/embed/([A-Za-z0-9_-]{1,32})\z)"));
    static const QRegularExpression thumb(QStringLiteral(R"(\A/thumbs/([0-9])\.png\z)"));
    if (path == QLatin1String("/iframe_api")) {
        type = "application/javascript";
        body = kIframeApi;
    } else if (const auto m = embed.match(path); m.hasMatch()) {
        type = "text/html; charset=utf-8";
        QString mainHost = QStringLiteral("youtube.com");
        // Both values go in as quoted script literals from jsString(), so the page's script can
        // use them directly. The two-argument arg() does not scan inserted text for further
        // placeholders.
        body = QString::fromUtf8(kEmbedPage).arg(jsString(m.captured(1)), jsString(mainHost)).toUtf8();
    } else if (path == QLatin1String("/player")) {
        // What the person sees and hears, as the player page reports it.
        const QUrlQuery q(url);
        // An empty word is allowed, as an id or state may be missing. Other characters or a longer
        // text leave the events log without a line, yet the request is still answered with 200 and
        // an empty body.
        static const QRegularExpression word(QStringLiteral(R"(\A[A-Za-z0-9_-]{0,32}\z)"));
        const QString id = q.queryItemValue(QStringLiteral("id"));
        const QString state = q.queryItemValue(QStringLiteral("state"));
        if (word.match(id).hasMatch() && word.match(state).hasMatch())
            EventsLog::instance().write(QStringLiteral("player"), {{QStringLiteral("id"), id},
                                                                    {QStringLiteral("state"), state},
                                                                    {QStringLiteral("muted"), q.queryItemValue(QStringLiteral("muted")) == QLatin1String("1")}});
    } else if (const auto t = thumb.match(path); t.hasMatch()) {
        type = "image/png";
        body = thumbnail(t.captured(1).toInt());
    } else if (path == QLatin1String("/getKaabaLiveStreams")) {
        // Past the end of the script its last entry repeats: with "ok" and "recovered", requests
        // 0, 1 and 2 get "ok", "recovered" and "recovered".
        const QString mode = _listScript.value(std::min<int>(_listRequests, int(_listScript.size()) - 1));
        // Counting comes before the mode is acted on, so a request that hangs or fails uses up its
        // entry and a retry gets the next one.
        ++_listRequests;
        type = "application/json";
        // Returning without a response leaves the socket open, so the client waits until it gives
        // up or disconnects.
        if (mode == QLatin1String("hang"))
            return;
        if (mode == QLatin1String("500")) {
            status = 500;
            body = "{}";
        } else {
            body = _streamList(mode);
            if (mode == QLatin1String("late"))
                delayMs = 9000;
        }
    } else {
        status = 404;
    }
    // The length is taken from the finished body in bytes, not characters, so the body must not
    // change after this point.
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") + "\r\nContent-Type: " + type +
                          "\r\nContent-Length: " + QByteArray::number(body.size()) +
                          "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
    // A delayed answer may come due after the client has gone and the socket has been deleted.
    // QPointer turns null then, and send does nothing.
    QPointer<QIODevice> s(socket);
    auto send = [s, response] {
        if (!s)
            return;
        s->write(response);
        // disconnectFromHost() lets written data go out before it closes, so the response is not
        // cut short. A device that is not a QSslSocket is written to and left open.
        if (auto* ssl = qobject_cast<QSslSocket*>(s.data()))
            ssl->disconnectFromHost();
    };
    // Only "late" sets a delay, 9000 ms, and it runs on the shared Clock; other answers are
    // written within this call.
    if (delayMs > 0)
        Clock::instance().singleShot(socket, delayMs, send);
    else
        send();
}

} // namespace zenvoro::host
