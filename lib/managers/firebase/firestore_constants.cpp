#include "lib/managers/firebase/firestore_constants.h"
#include "lib/core/env/env_config.h"
#include "runtime/clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zenvoro {

namespace {
QString compact(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

QJsonObject story(const char* title, const char* image, const char* url)
{
    return QJsonObject{{QStringLiteral("title"), QString::fromLatin1(title)},
                       {QStringLiteral("image"), QString::fromLatin1(image)},
                       {QStringLiteral("url"), QString::fromLatin1(url)}};
}
// The store page the default banner card promotes is the deployment's
// (ZENVORO_BANNER_CARD_TARGET_LINK in config/local.env or the environment); a
// build without it links a placeholder listing.
QString bannerCardTargetLink()
{
    const QString configured = EnvConfig::value(QStringLiteral("ZENVORO_BANNER_CARD_TARGET_LINK")).trimmed();
    return configured.isEmpty() ? QStringLiteral("https://apps.apple.com/app/id0000000000") : configured;
}
} // namespace

// The maker's addresses and identifiers below are deployment configuration.
FirestoreConstants::FirestoreConstants()
{
    auto& d = _defaults;
    auto b = [&d](const char* k, bool v) { d.insert(QString::fromLatin1(k), v); };
    auto i = [&d](const char* k, qint64 v) { d.insert(QString::fromLatin1(k), v); };
    auto s = [&d](const char* k, const QString& v) { d.insert(QString::fromLatin1(k), v); };

    b("app_open", true);
    b("ios_app_open", true);
    b("calibrate_device_screen", true);
    b("calibrate_session_screen", true);
    b("live_kaaba_status", true);
    i("first_open_interstitial_step", 1);
    i("first_open_splash_interstitial_status", 0);
    i("cancel_interstitial_count", 3);
    s("faq_link", QStringLiteral("https://zenvoro.app/faq"));
    s("feedback_mail", QStringLiteral("support@zenvoro.app"));
    s("force_upgrade_versions",
      compact(QJsonObject{{QStringLiteral("versions"), QJsonArray{QStringLiteral("2.0.0"), QStringLiteral("2.0.1"),
                                                                  QStringLiteral("3.0.0")}}}));
    b("force_update_enabled", false);
    b("ad_load_slot_enabled", true);
    s("min_required_version_ios", QString());
    s("min_recommended_version_ios", QString());
    s("min_required_version_android", QString());
    s("min_recommended_version_android", QString());
    i("interstitial_frequency_cap", 60);
    i("interstitial_load_time_cap", 5);
    s("live_kaaba_stories",
      compact(QJsonObject{
          {QStringLiteral("stories"),
           QJsonArray{story("Mecca", "https://content.zenvoro.app/data/live-images/5.jpg",
                            "https://www.youtube.com/watch?v=bNY8a2BB5Gc"),
                      story("Medinah", "https://content.zenvoro.app/data/live-images/6.jpg",
                            "https://www.youtube.com/watch?v=AqGLjVjbkZ0"),
                      story("Mecca", "https://content.zenvoro.app/data/live-images/2.jpg",
                            "https://www.youtube.com/watch?v=bNY8a2BB5Gc")}}}));
    s("nearby_mosques_link", QStringLiteral("https://api.zenvoro.app/v1/nearby-mosques?"));
    s("privacy_link", QStringLiteral("https://zenvoro.app/privacy"));
    i("interstitial_request_time", 45);
    i("live_kaaba_stories_number", 3);
    s("banner_ad_unit_main", QStringLiteral("ca-app-pub-3940256099942544/2934735716"));
    s("banner_card", compact(QJsonObject{{QStringLiteral("image_link"), QStringLiteral("https://content.zenvoro.app/qibla/banner_en.png")},
                                         {QStringLiteral("target_link"), bannerCardTargetLink()},
                                         {QStringLiteral("visibility"), true},
                                         {QStringLiteral("event_key"), QStringLiteral("explore_now")}}));
    s("yandex_country_list", compact(QJsonObject{{QStringLiteral("countries"), QJsonArray{QStringLiteral("RU")}}}));
    b("enabled_clarity", false);
    b("ar_qibla_enabled", true);
    b("ar_seccade_customize", true);
    b("istiwa_mode_enabled", false);
    b("review_mode", false);
    b("rating_enabled", true);
    b("dynamic_ob_enabled", true);
    b("dynamic_ob_ios_mid_satellite", true);
    i("dynamic_ob_rtt_good_ms", 2500);
    i("ar_heading_publish_centideg", 40);
    s("in_app_event_meta", compact(QJsonObject{{QStringLiteral("schema_version"), 1}, {QStringLiteral("enabled"), false}}));
    s("in_app_event_content", QStringLiteral("{}"));
}

const QStringList& FirestoreConstants::firestoreIntVariables()
{
    static const QStringList l{
        QStringLiteral("first_open_splash_interstitial_status"), QStringLiteral("interstitial_request_time"),
        QStringLiteral("live_kaaba_stories_number"),           QStringLiteral("cancel_interstitial_count"),
        QStringLiteral("interstitial_frequency_cap"),          QStringLiteral("interstitial_load_time_cap"),
        QStringLiteral("dynamic_ob_rtt_good_ms"),              QStringLiteral("ar_heading_publish_centideg")};
    return l;
}

const QStringList& FirestoreConstants::firestoreBoolVariables()
{
    static const QStringList l{
        QStringLiteral("live_kaaba_status"),     QStringLiteral("calibrate_device_screen"),
        QStringLiteral("calibrate_session_screen"), QStringLiteral("enabled_clarity"),
        QStringLiteral("ar_qibla_enabled"),      QStringLiteral("ar_seccade_customize"),
        QStringLiteral("istiwa_mode_enabled"),   QStringLiteral("review_mode"),
        QStringLiteral("rating_enabled"),        QStringLiteral("dynamic_ob_enabled"),
        QStringLiteral("dynamic_ob_ios_mid_satellite"), QStringLiteral("force_update_enabled"),
        QStringLiteral("ad_load_slot_enabled"),  QStringLiteral("ios_app_open")};
    return l;
}

const QStringList& FirestoreConstants::firestoreStringVariables()
{
    static const QStringList l{
        QStringLiteral("min_required_version_ios"),     QStringLiteral("min_recommended_version_ios"),
        QStringLiteral("min_required_version_android"), QStringLiteral("min_recommended_version_android"),
        QStringLiteral("faq_link"),                     QStringLiteral("feedback_mail"),
        QStringLiteral("force_upgrade_versions"),       QStringLiteral("live_kaaba_stories"),
        QStringLiteral("nearby_mosques_link"),          QStringLiteral("privacy_link"),
        QStringLiteral("banner_card"),                  QStringLiteral("in_app_event_meta"),
        QStringLiteral("in_app_event_content")};
    return l;
}

const QStringList& FirestoreConstants::tier3CountryCodes()
{
    static const QStringList l = QStringLiteral("YE EG AF AL DZ AG AZ BH BD BA BG BF CM CG CD DJ DM ET GM GH GW GN IN IQ "
                                                "JM JO KZ KE LB LY MG ML MA NG OM PK PH SO ZA SS TJ UG UZ")
                                     .split(QLatin1Char(' '));
    return l;
}

QDateTime FirestoreConstants::floorDate()
{
    return QDateTime(QDate(2023, 1, 1), QTime(0, 0), Clock::instance().timeZone());
}

} // namespace zenvoro
