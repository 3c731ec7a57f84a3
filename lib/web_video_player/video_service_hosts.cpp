/*
 * Keeps the set of host names for the video service, builds addresses from such a set and
 * recognizes the service's hosts and links. The set in force is read from the configuration on
 * first use and kept until `setCurrent` replaces it; clearing it makes the next `current` read the
 * configuration again. The video id pattern follows that set.
 */
#include "lib/web_video_player/video_service_hosts.h"
#include "lib/core/env/env_config.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace zenvoro {

namespace {
std::optional<VideoServiceHosts>& installed()
{
    static std::optional<VideoServiceHosts> h;
    return h;
}

// Values are compared as hosts later, so they are trimmed and lower-cased here. One that is blank
// after trimming gives the fallback.
QString configured(const char* key, const QString& fallback)
{
    const QString v = EnvConfig::value(QString::fromLatin1(key)).trimmed().toLower();
    return v.isEmpty() ? fallback : v;
}
} // namespace

const VideoServiceHosts& VideoServiceHosts::current()
{
    auto& h = installed();
    if (!h) {
        VideoServiceHosts d;
        d.mainDomain = configured("ZENVORO_VIDEO_MAIN_DOMAIN", d.mainDomain);
        d.shortLinkDomain = configured("ZENVORO_VIDEO_SHORT_DOMAIN", d.shortLinkDomain);
        d.embedHost = configured("ZENVORO_VIDEO_EMBED_HOST", d.embedHost);
        h = d;
    }
    return *h;
}

// Passing nullopt destroys the stored set, so a reference obtained from current() must not be kept
// across this call.
void VideoServiceHosts::setCurrent(std::optional<VideoServiceHosts> hosts) { installed() = std::move(hosts); }

QUrl VideoServiceHosts::watchUrl(const QString& videoId) const
{
    QUrl u;
    u.setScheme(QStringLiteral("https"));
    u.setHost(QStringLiteral("www.") + mainDomain);
    u.setPath(QStringLiteral("/watch"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("v"), videoId);
    u.setQuery(q);
    return u;
}

QUrl VideoServiceHosts::iframeApiUrl() const
{
    QUrl u;
    u.setScheme(QStringLiteral("https"));
    u.setHost(QStringLiteral("www.") + mainDomain);
    u.setPath(QStringLiteral("/iframe_api"));
    return u;
}

// The navigation policy compares main-frame addresses with this whole value, so the "/" path
// matters.
QUrl VideoServiceHosts::embedBaseUrl() const
{
    QUrl u;
    u.setScheme(QStringLiteral("https"));
    u.setHost(embedHost);
    u.setPath(QStringLiteral("/"));
    return u;
}

bool hostMatchesDomain(const QString& host, const QString& domain)
{
    // An empty domain would otherwise match an empty host and any host ending in a dot.
    if (domain.isEmpty())
        return false;
    const QString h = host.toLower();
    const QString d = domain.toLower();
    return h == d || h.endsWith(QLatin1Char('.') + d);
}

bool VideoServiceHosts::isServiceHost(const QString& host) const
{
    return hostMatchesDomain(host, mainDomain) || hostMatchesDomain(host, shortLinkDomain);
}

std::optional<QString> getYouTubeVideoId(const QString& address)
{
    const VideoServiceHosts& h = VideoServiceHosts::current();
    // Rebuilt only when the hosts change (tests); addresses are short.
    static QString builtFor;
    static QRegularExpression pattern;
    // The key contains at least the "|", so it differs from the empty starting value and the first
    // call builds the pattern.
    const QString key = h.mainDomain + QLatin1Char('|') + h.shortLinkDomain;
    if (builtFor != key) {
        builtFor = key;
        pattern = QRegularExpression(
            QStringLiteral(R"((?:https?://)?(?:www\.)?(?:%1/(?:[^/\n\s]+/\S+/|(?:v|e(?:mbed)?)/|\S*?[?&]v=)|%2/)([a-zA-Z0-9_-]{11}))")
                .arg(QRegularExpression::escape(h.mainDomain), QRegularExpression::escape(h.shortLinkDomain)),
            QRegularExpression::CaseInsensitiveOption);
    }
    const auto m = pattern.match(address);
    if (!m.hasMatch())
        return std::nullopt;
    // The search is not anchored, so surrounding text is tolerated and an id of more than 11
    // characters is cut: "abcdefghijkLMN" gives "abcdefghijk".
    return m.captured(1);
}

bool isValidVideoId(const QString& id)
{
    // Here the whole string must be the id; \z also refuses a trailing newline, which $ would let
    // through.
    static const QRegularExpression valid(QStringLiteral(R"(\A[A-Za-z0-9_-]{11}\z)"));
    return valid.match(id).hasMatch();
}

} // namespace zenvoro
