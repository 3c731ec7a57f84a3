// Simulated ads SDK, consent platform, analytics consent, install-attribution
// SDK and search-ads attribution. Answers are scripted from the command line:
//   --set consent=obtained|required|not_required|error|hang   (default obtained)
//   --set consent_delay=MS   delay of the consent answers (default 300)
//   --set ads=ok|fail|hang   SDK start and ad loads (default ok)
//   --set attribution=ok|fail   the attribution SDK's start (default ok)
//   --set searchads_auth_base=URL --set searchads_api_base=URL   search-ads hosts
// Every call is written to the events file (types "ads", "consent", "attribution").
#include "host/events_log.h"
#include "host/simulated_platform.h"
#include "lib/platform/ads_platform.h"
#include "runtime/log.h"

#include <QJsonArray>
#include <QJsonObject>
#include <vector>

namespace zenvoro::host {

namespace {

void record(const QString& type, const QString& call, QJsonObject fields = {})
{
    fields.insert(QStringLiteral("call"), call);
    EventsLog::instance().write(type, fields);
}

// Keeps completers of answers that never come, so their waiters stay parked.
template <typename T> struct Hung {
    std::vector<Completer<T>> pending;
    Task<T> park()
    {
        pending.emplace_back();
        return pending.back().task();
    }
};

class SimMobileAds : public QObject, public MobileAdsPlatform {
public:
    explicit SimMobileAds(QString mode) : _mode(std::move(mode)) {}

    Task<void> initialize() override
    {
        record(QStringLiteral("ads"), QStringLiteral("initialize"), {{QStringLiteral("mode"), _mode}});
        if (_mode == QLatin1String("hang"))
            co_await _hungVoid.park();
        co_await bindTo(this);
        co_await delay(200);
        if (_mode == QLatin1String("fail"))
            throw PlatformException(PlatformError{1, QStringLiteral("simulated SDK start failure")});
    }
    Task<void> setEmptyRequestConfiguration() override
    {
        record(QStringLiteral("ads"), QStringLiteral("request_configuration"));
        co_return;
    }
    void loadInterstitial(const QString& unitId, LoadCallback callback) override { load(QStringLiteral("interstitial"), unitId, std::move(callback)); }
    void loadAppOpen(const QString& unitId, LoadCallback callback) override { load(QStringLiteral("app_open"), unitId, std::move(callback)); }
    void disposeAd(const LoadedAd& ad) override
    {
        record(QStringLiteral("ads"), QStringLiteral("dispose"), {{QStringLiteral("ad"), qint64(ad.id)}});
    }

private:
    void load(const QString& kind, const QString& unitId, LoadCallback callback)
    {
        record(QStringLiteral("ads"), QStringLiteral("load"), {{QStringLiteral("kind"), kind}, {QStringLiteral("unit"), unitId}});
        if (_mode == QLatin1String("hang"))
            return; // never answers; the slot's watchdog ends the attempt
        Clock::instance().singleShot(this, 300, [this, kind, unitId, callback = std::move(callback)] {
            if (_mode == QLatin1String("fail")) {
                record(QStringLiteral("ads"), QStringLiteral("load_failed"), {{QStringLiteral("kind"), kind}});
                callback(std::nullopt, PlatformError{3, QStringLiteral("no fill")});
                return;
            }
            const LoadedAd ad{++_nextId, unitId};
            record(QStringLiteral("ads"), QStringLiteral("loaded"), {{QStringLiteral("kind"), kind}, {QStringLiteral("ad"), qint64(ad.id)}});
            callback(ad, std::nullopt);
        });
    }
    QString _mode;
    quint64 _nextId = 0;
    Hung<void> _hungVoid;
};

class SimConsent : public QObject, public ConsentPlatform {
public:
    SimConsent(QString mode, qint64 delayMs) : _mode(std::move(mode)), _delayMs(delayMs)
    {
        if (_mode == QLatin1String("obtained"))
            _status = ConsentStatus::Obtained;
        else if (_mode == QLatin1String("required"))
            _status = ConsentStatus::Required;
        else if (_mode == QLatin1String("not_required"))
            _status = ConsentStatus::NotRequired;
    }

    Task<std::optional<PlatformError>> requestConsentInfoUpdate(bool tagForUnderAgeOfConsent) override
    {
        record(QStringLiteral("consent"), QStringLiteral("request_update"),
               {{QStringLiteral("mode"), _mode}, {QStringLiteral("under_age"), tagForUnderAgeOfConsent}});
        if (_mode == QLatin1String("hang"))
            co_return co_await _hung.park();
        co_await bindTo(this);
        co_await delay(_delayMs);
        if (_mode == QLatin1String("error")) {
            record(QStringLiteral("consent"), QStringLiteral("update_failed"));
            co_return PlatformError{2, QStringLiteral("simulated consent information error")};
        }
        co_return std::nullopt;
    }
    bool isConsentFormAvailable() override { return _mode == QLatin1String("required"); }
    ConsentStatus consentStatus() override { return _status; }
    Task<std::optional<PlatformError>> loadConsentForm() override
    {
        record(QStringLiteral("consent"), QStringLiteral("load_form"));
        co_return std::nullopt;
    }
    Task<std::optional<PlatformError>> showConsentForm() override
    {
        record(QStringLiteral("consent"), QStringLiteral("show_form"));
        co_await bindTo(this);
        co_await delay(_delayMs);
        // The simulated user accepts.
        _status = ConsentStatus::Obtained;
        _tcf = {{QStringLiteral("IABTCF_gdprApplies"), 1},
                {QStringLiteral("IABTCF_PurposeConsents"), QStringLiteral("1111111111")},
                {QStringLiteral("IABTCF_CmpSdkID"), 300}};
        record(QStringLiteral("consent"), QStringLiteral("form_answered"), {{QStringLiteral("status"), QStringLiteral("obtained")}});
        co_return std::nullopt;
    }
    PrivacyOptionsRequirement privacyOptionsRequirementStatus() override
    {
        return _mode == QLatin1String("required") ? PrivacyOptionsRequirement::Required : PrivacyOptionsRequirement::NotRequired;
    }
    Task<std::optional<PlatformError>> showPrivacyOptionsForm() override
    {
        record(QStringLiteral("consent"), QStringLiteral("show_privacy_options"));
        co_return std::nullopt;
    }
    QVariantMap preferenceEntries() override { return _tcf; }

private:
    QString _mode;
    qint64 _delayMs;
    ConsentStatus _status = ConsentStatus::Unknown;
    QVariantMap _tcf;
    Hung<std::optional<PlatformError>> _hung;
};

class SimAnalyticsConsent : public AnalyticsConsentPlatform {
public:
    Task<void> setConsent(bool adStorage, bool adPersonalizationSignals, bool adUserData) override
    {
        record(QStringLiteral("consent"), QStringLiteral("analytics_consent"),
               {{QStringLiteral("ad_storage"), adStorage},
                {QStringLiteral("ad_personalization"), adPersonalizationSignals},
                {QStringLiteral("ad_user_data"), adUserData}});
        co_return;
    }
};

class SimAttribution : public AttributionPlatform {
public:
    explicit SimAttribution(QString mode) : _mode(std::move(mode)) {}
    Task<void> createInstance(const QVariantMap& options) override
    {
        // The option map holds the SDK key: only its presence is written.
        record(QStringLiteral("attribution"), QStringLiteral("create"),
               {{QStringLiteral("manual_start"), options.value(QStringLiteral("manualStart")).toBool()},
                {QStringLiteral("has_key"), !options.value(QStringLiteral("afDevKey")).toString().isEmpty()}});
        co_return;
    }
    void setLinkDomain(const QString& domain) override
    {
        record(QStringLiteral("attribution"), QStringLiteral("link_domain"), {{QStringLiteral("domain"), domain}});
    }
    void setDeepLinkCallback(std::function<void(const QString&, const QVariantMap&)> cb) override { _deepLink = std::move(cb); }
    void enableTcfDataCollection(bool on) override
    {
        record(QStringLiteral("attribution"), QStringLiteral("tcf_collection"), {{QStringLiteral("on"), on}});
    }
    Task<void> initialize() override
    {
        record(QStringLiteral("attribution"), QStringLiteral("initialize"));
        co_return;
    }
    Task<void> start() override
    {
        record(QStringLiteral("attribution"), QStringLiteral("start"), {{QStringLiteral("mode"), _mode}});
        if (_mode == QLatin1String("fail"))
            throw PlatformException(PlatformError{4, QStringLiteral("simulated attribution start failure")});
        co_return;
    }
    void setAdditionalData(const QVariantMap& data) override
    {
        record(QStringLiteral("attribution"), QStringLiteral("additional_data"), QJsonObject::fromVariantMap(data));
    }
    void stopAdvertisingIdentifiers(bool stop) override
    {
        record(QStringLiteral("attribution"), QStringLiteral("stop_ad_identifiers"), {{QStringLiteral("stop"), stop}});
    }
    void disableAppSetId() override { record(QStringLiteral("attribution"), QStringLiteral("disable_app_set_id")); }

private:
    QString _mode;
    std::function<void(const QString&, const QVariantMap&)> _deepLink;
};

class SimSearchAds : public SearchAdsPlatform {
public:
    SimSearchAds(QUrl auth, QUrl api) : _auth(std::move(auth)), _api(std::move(api)) {}
    Task<QString> attributionToken() override
    {
        record(QStringLiteral("attribution"), QStringLiteral("search_ads_token"));
        co_return QStringLiteral("simulated-attribution-token");
    }
    Task<QVariantMap> attributionDetails(const QString&) override
    {
        co_return QVariantMap{{QStringLiteral("conversionType"), QStringLiteral("Download")}};
    }
    QUrl identityServiceBase() override { return _auth; }
    QUrl campaignApiBase() override { return _api; }

private:
    QUrl _auth, _api;
};

QString choice(const HostOptions& o, const QString& name, const QStringList& allowed)
{
    const QString v = o.value(name);
    if (v.isEmpty())
        return allowed.first();
    if (!allowed.contains(v)) {
        log::console(QStringLiteral("[SIM] unknown %1=%2; using %3").arg(name, v, allowed.first()));
        return allowed.first();
    }
    return v;
}

const bool registered = SimulatedPlatform::registerInstaller("ads", [](SimulatedPlatform& sim, Host& host) {
    const HostOptions& o = sim.options();
    bool ok = false;
    qint64 consentDelay = o.value(QStringLiteral("consent_delay")).toLongLong(&ok);
    if (!ok || consentDelay < 0)
        consentDelay = 300;
    host.provide<MobileAdsPlatform>(
        sim.keep(std::make_unique<SimMobileAds>(choice(o, QStringLiteral("ads"), {QStringLiteral("ok"), QStringLiteral("fail"), QStringLiteral("hang")}))));
    host.provide<ConsentPlatform>(sim.keep(std::make_unique<SimConsent>(
        choice(o, QStringLiteral("consent"),
               {QStringLiteral("obtained"), QStringLiteral("required"), QStringLiteral("not_required"), QStringLiteral("error"), QStringLiteral("hang")}),
        consentDelay)));
    host.provide<AnalyticsConsentPlatform>(sim.keep(std::make_unique<SimAnalyticsConsent>()));
    host.provide<AttributionPlatform>(
        sim.keep(std::make_unique<SimAttribution>(choice(o, QStringLiteral("attribution"), {QStringLiteral("ok"), QStringLiteral("fail")}))));
    host.provide<SearchAdsPlatform>(sim.keep(std::make_unique<SimSearchAds>(QUrl(o.value(QStringLiteral("searchads_auth_base"))),
                                                                          QUrl(o.value(QStringLiteral("searchads_api_base"))))));
});

} // namespace
} // namespace zenvoro::host
