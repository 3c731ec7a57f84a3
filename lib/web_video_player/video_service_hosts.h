#pragma once
// Where the video service lives: its main domain (watch pages, the IFrame API
// script), its short-link domain, and the privacy-enhanced host that serves
// the embedded player. They are deployment settings (ZENVORO_VIDEO_MAIN_DOMAIN,
// ZENVORO_VIDEO_SHORT_DOMAIN, ZENVORO_VIDEO_EMBED_HOST) with the service's
// public names as defaults; tests install their own.
#include <QString>
#include <QUrl>
#include <optional>

namespace zenvoro {

struct VideoServiceHosts {
    QString mainDomain = QStringLiteral("youtube.com");
    QString shortLinkDomain = QStringLiteral("youtu.be");
    QString embedHost = QStringLiteral("www.youtube-nocookie.com");

    // The settings in use (read from the configuration on first use).
    static const VideoServiceHosts& current();
    // Tests: install hosts, or nothing to read the configuration again.
    static void setCurrent(std::optional<VideoServiceHosts> hosts);

    // https://www.<main>/watch?v=<id>
    QUrl watchUrl(const QString& videoId) const;
    // https://www.<main>/iframe_api
    QUrl iframeApiUrl() const;
    // https://<embed>/ : the player page's base address.
    QUrl embedBaseUrl() const;

    // The host is the main or short-link domain, or a subdomain of one
    // (compared case-insensitively; the embed host is not part of it).
    bool isServiceHost(const QString& host) const;
};

// Whether host is domain itself or ends with "." + domain (both lower-cased).
bool hostMatchesDomain(const QString& host, const QString& domain);

// The 11-character video id found in an address of the video service (watch,
// short-link, embed and /v/ forms; first match counts, letter case ignored),
// or nothing.
std::optional<QString> getYouTubeVideoId(const QString& address);

// Exactly 11 of A-Z, a-z, 0-9, '_' and '-': the only ids ever sent to the
// player page.
bool isValidVideoId(const QString& id);

} // namespace zenvoro
