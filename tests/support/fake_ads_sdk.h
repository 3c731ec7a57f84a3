#pragma once
// A mobile ads SDK whose loads and shows are answered by hand. It keeps every
// ad object it handed out until it is released, and counts releases of
// objects it does not know (a second release, or one never made).
#include "lib/platform/ads_platform.h"

#include <QStringList>
#include <deque>
#include <map>

namespace zenvoro::testing {

class FakeAdsSdk : public MobileAdsPlatform {
public:
    struct PendingLoad {
        QString kind;
        QString unitId;
        LoadCallback callback;
    };

    bool initFails = false;
    bool initHangs = false;
    std::deque<PendingLoad> loads; // unanswered full-screen loads, oldest first
    QStringList loadKinds;         // every load sent, in order
    std::map<quint64, QString> live; // ad objects not yet released: id -> kind
    int unknownReleases = 0;
    std::map<quint64, FullScreenContentCallbacks> shows; // ads on screen
    QList<quint64> shownIds;
    std::map<quint64, BannerAdListener> bannerListeners;
    QList<quint64> bannerLoads;
    std::optional<QSize> adaptive;

    Task<void> initialize() override
    {
        if (initHangs)
            return _never.task();
        if (initFails)
            return Task<void>::fromError(std::make_exception_ptr(PlatformException(PlatformError{1, QStringLiteral("init failed")})));
        return Task<void>::done();
    }
    Task<void> setEmptyRequestConfiguration() override { return Task<void>::done(); }
    void loadInterstitial(const QString& unitId, LoadCallback cb) override { _load(QStringLiteral("interstitial"), unitId, std::move(cb)); }
    void loadAppOpen(const QString& unitId, LoadCallback cb) override { _load(QStringLiteral("app_open"), unitId, std::move(cb)); }
    void showFullScreenAd(const LoadedAd& ad, FullScreenContentCallbacks cb) override
    {
        shownIds << ad.id;
        shows[ad.id] = std::move(cb);
    }
    LoadedAd createBannerAd(const QString& unitId, QSize, BannerAdListener listener) override
    {
        const LoadedAd ad{++_next, unitId};
        live[ad.id] = QStringLiteral("banner");
        bannerListeners[ad.id] = std::move(listener);
        return ad;
    }
    void loadBannerAd(const LoadedAd& banner) override { bannerLoads << banner.id; }
    void attachBannerView(const LoadedAd&, QQuickItem*) override {}
    std::optional<QSize> adaptiveBannerSize(int) override { return adaptive; }
    void disposeAd(const LoadedAd& ad) override
    {
        if (live.erase(ad.id) == 0)
            ++unknownReleases;
    }

    // Answers the oldest pending load: with a new ad, or with an error.
    quint64 fill()
    {
        PendingLoad p = _pop();
        const LoadedAd ad{++_next, p.unitId};
        live[ad.id] = p.kind;
        p.callback(ad, std::nullopt);
        return ad.id;
    }
    void fail(int code = 3)
    {
        PendingLoad p = _pop();
        p.callback(std::nullopt, PlatformError{code, QStringLiteral("no fill")});
    }
    // Show callbacks of an ad on screen.
    void showed(quint64 id)
    {
        auto cb = shows.at(id);
        if (cb.showed)
            cb.showed();
        if (cb.impression)
            cb.impression();
    }
    void dismiss(quint64 id)
    {
        auto cb = shows.at(id);
        shows.erase(id);
        if (cb.dismissed)
            cb.dismissed();
    }
    void failShow(quint64 id, int code = 1)
    {
        auto cb = shows.at(id);
        shows.erase(id);
        if (cb.failedToShow)
            cb.failedToShow(PlatformError{code, QStringLiteral("cannot show")});
    }
    int liveCount(const QString& kind) const
    {
        int n = 0;
        for (const auto& [id, k] : live)
            n += k == kind;
        return n;
    }

private:
    void _load(const QString& kind, const QString& unitId, LoadCallback cb)
    {
        loadKinds << kind;
        loads.push_back({kind, unitId, std::move(cb)});
    }
    PendingLoad _pop()
    {
        Q_ASSERT(!loads.empty());
        PendingLoad p = std::move(loads.front());
        loads.pop_front();
        return p;
    }
    quint64 _next = 0;
    Completer<void> _never;
};

} // namespace zenvoro::testing
