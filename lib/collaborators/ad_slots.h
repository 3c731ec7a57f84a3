#pragma once
// The app's ad load slots: the shared interstitial (load, preload, show) and
// the resume of parked loads.
#include <QString>
#include <functional>

class QObject;

namespace zenvoro {

class AdSlots {
public:
    virtual ~AdSlots() = default;
    virtual void loadInterstitialAd(const QString& key) = 0;
    virtual void ensureInterstitialPreloaded(const QString& key) = 0;
    virtual void refreshStaleInterstitials() = 0;
    virtual void showInterstitialIfReady(const QString& key) = 0;
    // Shows the interstitial and calls `next` once it is dismissed or could
    // not be shown.
    virtual void showInterstitialAdViaKey(const QString& key, QObject* context, std::function<void()> next) = 0;
    virtual bool isInterstitialShowing() = 0;
    virtual void resumeBanner(const QString& reason) = 0;
    virtual void resumeAllAdSlots(const QString& reason) = 0;
};

} // namespace zenvoro
