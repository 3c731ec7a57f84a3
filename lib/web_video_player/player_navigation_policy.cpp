/*
 * Turns one navigation request into a decision: follow it, load another video in place, hand the
 * address to the system, or do nothing. The tests run in a fixed order and the first that applies
 * settles the outcome: service hosts, social hosts, addresses without a "feature" parameter, then
 * the value of that parameter. A default decision refuses and has no side effects, so a request
 * that matches nothing simply ends.
 */
#include "lib/web_video_player/player_navigation_policy.h"

#include <QUrlQuery>

namespace zenvoro {

namespace {
std::function<void(const QString&)>& logHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

bool isWebAddress(const QUrl& url)
{
    const QString s = url.scheme().toLower();
    return (s == QLatin1String("https") || s == QLatin1String("http")) && !url.host().isEmpty();
}

bool isBlank(const QUrl& url) { return url.scheme() == QLatin1String("about") && url.path() == QLatin1String("blank"); }

bool isSocialHost(const QString& host)
{
    return hostMatchesDomain(host, QStringLiteral("facebook.com")) || hostMatchesDomain(host, QStringLiteral("twitter.com"));
}

// The pages the web view may show without leaving the app.
bool allowListed(const NavigationRequestInfo& r, const QUrl& url, const VideoServiceHosts& hosts)
{
    if (isBlank(url))
        return true;
    if (r.isMainFrame) {
        if (!r.ownPageLoad)
            return false;
        // Both forms of the app's own page pass: a data: address, or exactly the base address the
        // page was loaded with.
        return url.scheme() == QLatin1String("data") || url == hosts.embedBaseUrl();
    }
    // The host must be equal here; a subdomain of the embed host is refused.
    return url.scheme() == QLatin1String("https") && url.host().toLower() == hosts.embedHost.toLower();
}

NavigationDecision openOutside(const QUrl& url)
{
    // The view stays where it is either way; an address that is not http or https, such as
    // mailto:, is dropped.
    NavigationDecision d;
    if (isWebAddress(url))
        d.openExternally = url;
    return d;
}
} // namespace

void PlayerNavigationPolicy::setNavigationLogHook(std::function<void(const QString&)> hook) { logHook() = std::move(hook); }

bool PlayerNavigationPolicy::hasNavigationLogHook() { return bool(logHook()); }

NavigationDecision PlayerNavigationPolicy::decide(const NavigationRequestInfo& r, const VideoServiceHosts& hosts)
{
    if (!r.url || r.url->isEmpty())
        return {};
    const QUrl& url = *r.url;
    const QString host = url.host().toLower();
    const QUrlQuery query(url);
    if (logHook())
        logHook()(QStringLiteral("[E9-nav] host=%1 mainFrame=%2 gesture=%3 type=%4 url=%5")
                      .arg(host, r.isMainFrame ? QStringLiteral("true") : QStringLiteral("false"),
                           r.hasGesture ? QStringLiteral("true") : QStringLiteral("false"), r.navigationType,
                           url.toString()));

    // A subframe request that is not a clicked link goes on to the tests below, so an embed host
    // lying under a service domain can still load its frame.
    if (hosts.isServiceHost(host) && (r.isMainFrame || r.linkActivated))
        return openOutside(url);

    QString feature;
    if (isSocialHost(host)) {
        feature = QStringLiteral("social");
    } else if (!query.hasQueryItem(QStringLiteral("feature"))) {
        NavigationDecision d;
        d.allow = allowListed(r, url, hosts);
        return d;
    } else {
        feature = query.queryItemValue(QStringLiteral("feature"), QUrl::FullyDecoded);
    }

    if (feature == QLatin1String("emb_title") || feature == QLatin1String("emb_rel_pause") ||
        feature == QLatin1String("emb_rel_end")) {
        // An address ending in ?v=abc&feature=emb_title yields loadVideoId "abc" and no
        // navigation; without "v" the click has no effect.
        NavigationDecision d;
        if (query.hasQueryItem(QStringLiteral("v")))
            d.loadVideoId = query.queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
        return d;
    }
    if (feature == QLatin1String("emb_logo") || feature == QLatin1String("social") || feature == QLatin1String("wl_button"))
        return openOutside(url);
    return {};
}

} // namespace zenvoro
