/*
 * Builds the HTML document and the iframe address for the embedded player. html() joins the
 * iframe, the web channel library and the page's own script, escaping each inserted address for
 * the place it lands in, an HTML attribute or a script string. In the running page the API script
 * calls onYouTubeIframeAPIReady, which creates the player; its events then go through callHandler
 * to the bridge, while commands from the app call global functions that act on that player.
 */
#include "lib/web_video_player/youtube_player_page.h"

#include <QFile>
#include <QUrlQuery>

namespace zenvoro {

namespace {
// The web channel's client library, which Qt WebEngine carries as a resource;
// it is put into the page itself so the page needs no second load.
QString webChannelScript()
{
    // Read once and kept for the life of the process. If the resource cannot be opened the text is
    // empty; the page's typeof QWebChannel test then skips the connection, and events stay in
    // zenvoroQueue.
    static const QString script = [] {
        QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }();
    return script;
}

// Escapes the & between query parameters and any double quote, so the address stays within the
// quoted src attribute; the HTML parser turns them back.
QString htmlAttribute(const QString& s) { return s.toHtmlEscaped(); }

QString jsString(const QString& s)
{
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\') + QString(c);
        else if (c == QLatin1Char('<'))
            out += QStringLiteral("\\u003c");
        else if (c.unicode() < 0x20)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}
} // namespace

QUrl YoutubePlayerPage::embedUrl(const QString& videoId, const VideoServiceHosts& hosts)
{
    QUrl u;
    u.setScheme(QStringLiteral("https"));
    u.setHost(hosts.embedHost);
    u.setPath(QStringLiteral("/embed/") + videoId);
    QUrlQuery q;
    // enablejsapi=1 lets the API script control this iframe, and fs=1 goes with its
    // allowfullscreen attribute. QUrlQuery keeps the order given here, so the id abcdefghijk
    // yields /embed/abcdefghijk?autoplay=0&mute=0&controls=1 and so on.
    const char* params[][2] = {{"autoplay", "0"},  {"mute", "0"},           {"controls", "1"},      {"playsinline", "1"},
                               {"enablejsapi", "1"}, {"fs", "1"},            {"rel", "1"},           {"showinfo", "0"},
                               {"iv_load_policy", "1"}, {"modestbranding", "1"}, {"cc_load_policy", "1"}, {"cc_lang_pref", "en"},
                               {"start", "0"},     {"disablekb", "1"},       {"color", "white"},     {"hl", "en"},
                               {"loop", "0"}};
    for (const auto& p : params)
        q.addQueryItem(QString::fromLatin1(p[0]), QString::fromLatin1(p[1]));
    u.setQuery(q);
    return u;
}

QString YoutubePlayerPage::html(const QString& initialVideoId, const VideoServiceHosts& hosts)
{
    // The element id "player" is what the script passes to YT.Player, so the two must change
    // together.
    const QString iframe =
        QStringLiteral("<iframe id=\"player\" type=\"text/html\" style=\"position:absolute; top:0px; left:0px; bottom:0px; "
                       "right:10px; width:100%; height:100%; border:none; margin:0; padding:0; overflow:hidden; "
                       "z-index:999999;\" frameborder=\"0\" allowfullscreen src=\"%1\"></iframe>")
            .arg(htmlAttribute(embedUrl(initialVideoId, hosts).toString(QUrl::FullyEncoded)));

    // callHandler gathers the arguments after the name into an array, so VideoTime arrives with
    // [time, fraction]. Events raised before the web channel connects wait in zenvoroQueue and are
    // sent in order once the bridge is there. A state change first stops the running report timer,
    // so repeated playing states (1) do not leave two timers going; state 1 then starts a report
    // every 100 ms and sends the video data. The command functions need player, which is set only
    // when the API script calls onYouTubeIframeAPIReady, so that function must stay global under
    // this name.
    QString script = QStringLiteral(R"JS(
var zenvoroBridge = null;
var zenvoroQueue = [];
function callHandler(name) {
  var args = Array.prototype.slice.call(arguments, 1);
  if (zenvoroBridge) { zenvoroBridge.callHandler(name, args); } else { zenvoroQueue.push([name, args]); }
}
if (typeof QWebChannel !== 'undefined' && window.qt && qt.webChannelTransport) {
  new QWebChannel(qt.webChannelTransport, function (channel) {
    zenvoroBridge = channel.objects.bridge;
    var queued = zenvoroQueue; zenvoroQueue = [];
    for (var i = 0; i < queued.length; i++) { zenvoroBridge.callHandler(queued[i][0], queued[i][1]); }
  });
}
var tag = document.createElement('script');
tag.src = %1;
var firstScriptTag = document.getElementsByTagName('script')[0];
firstScriptTag.parentNode.insertBefore(tag, firstScriptTag);
var player;
var timerId;
function onYouTubeIframeAPIReady() {
  player = new YT.Player('player', {
    rel: 0,
    modestbranding: 1,
    events: {
      onReady: function (event) { callHandler('Ready'); },
      onStateChange: function (event) { sendPlayerStateChange(event.data); },
      onPlaybackQualityChange: function (event) { callHandler('PlaybackQualityChange', event.data); },
      onPlaybackRateChange: function (event) { callHandler('PlaybackRateChange', event.data); },
      onError: function (error) { callHandler('Errors', error.data); }
    }
  });
}
function sendPlayerStateChange(playerState) {
  clearTimeout(timerId);
  callHandler('StateChange', playerState);
  if (playerState == 1) {
    startSendCurrentTimeInterval();
    sendVideoData(player);
  }
}
function sendVideoData(player) {
  var data = player.getVideoData();
  callHandler('VideoData', { 'duration': player.getDuration(), 'title': data.title, 'author': data.author, 'videoId': data.video_id });
}
function startSendCurrentTimeInterval() {
  timerId = setInterval(function () {
    callHandler('VideoTime', player.getCurrentTime(), player.getVideoLoadedFraction());
  }, 100);
}
function hideByClass(name) {
  try {
    var doc = document.getElementById('player').contentDocument;
    var el = doc.getElementsByClassName(name)[0];
    if (el) { el.style.display = 'none'; }
  } catch (e) {}
  return '';
}
function play() { player.playVideo(); return ''; }
function pause() { player.pauseVideo(); return ''; }
function loadById(loadSettings) { player.loadVideoById(loadSettings); return ''; }
function cueById(cueSettings) { player.cueVideoById(cueSettings); return ''; }
function loadPlaylist(loadSettings) { player.loadPlaylist(loadSettings); return ''; }
function cuePlaylist(loadSettings) { player.cuePlaylist(loadSettings); return ''; }
function mute() { player.mute(); return ''; }
function unMute() { player.unMute(); return ''; }
function setVolume(volume) { player.setVolume(volume); return ''; }
function seekTo(position, seekAhead) { player.seekTo(position, seekAhead); return ''; }
function setSize(width, height) { player.setSize(width, height); return ''; }
function setPlaybackRate(rate) { player.setPlaybackRate(rate); return ''; }
function setLoop(loopPlaylists) { player.setLoop(loopPlaylists); return ''; }
function setShuffle(shufflePlaylist) { player.setShuffle(shufflePlaylist); return ''; }
function previous() { player.previousVideo(); return ''; }
function next() { player.nextVideo(); return ''; }
function playVideoAt(index) { player.playVideoAt(index); return ''; }
function stop() { player.stopVideo(); return ''; }
function isMuted() { return player.isMuted(); }
function hideTopMenu() { return hideByClass('ytp-chrome-top'); }
function hidePauseOverlay() { return hideByClass('ytp-pause-overlay'); }
)JS")
                         .arg(jsString(hosts.iframeApiUrl().toString(QUrl::FullyEncoded)));

    // The order matters: the iframe must exist before the script uses it, and the library must run
    // before the script tests for QWebChannel. The library is joined with + and not passed through
    // arg(), so percent signs in it stay as they are.
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=no\">"
                          "<style>html,body{margin:0;padding:0;background-color:#000000;overflow:hidden;position:fixed;"
                          "height:100%;width:100%;}</style></head><body>")
        + iframe + QStringLiteral("<script>") + webChannelScript() + QStringLiteral("</script><script>") + script
        + QStringLiteral("</script></body></html>");
}

} // namespace zenvoro
