// Consent in the running host: a first run in a region where consent is
// required shows the consent form, and nothing of ads or attribution starts
// before it is answered; the settings page then lists the privacy-options
// row, whose form passes the new answer on. An attribution deep link opens
// the AR page once the main screen is up, and the host's conversion tag
// reaches the attribution SDK.
#include "tests/support/host_process.h"

#include <QImage>
#include <QTest>

using namespace zenvoro::testing;

namespace {
int indexOf(const HostRun& run, const QString& type, const QString& call, int from = 0)
{
    for (int i = from; i < run.events.size(); ++i)
        if (run.events[i].value(QStringLiteral("type")).toString() == type &&
            run.events[i].value(QStringLiteral("call")).toString() == call)
            return i;
    return -1;
}

// The attribution SDK exists only with its configured keys.
QStringList attributionKeys()
{
    return {QStringLiteral("ZENVORO_APPSFLYER_APP_ID=id1234567890"), QStringLiteral("ZENVORO_APPSFLYER_DEV_KEY=test-dev-key-0815")};
}

int count(const HostRun& run, const QString& type, const QString& call)
{
    int n = 0;
    for (const QJsonObject& e : run.events)
        n += e.value(QStringLiteral("type")).toString() == type && e.value(QStringLiteral("call")).toString() == call;
    return n;
}
} // namespace

class TestConsentRun : public QObject {
    Q_OBJECT
private slots:
    void requiredConsentComesFirstAndStaysChangeableInSettings()
    {
        ZENVORO_HOST_CASE(host);
        const QString shots = host.filePath(QStringLiteral("shots"));
        const HostRun run = host.run({QStringLiteral("--set"), QStringLiteral("consent=required"), QStringLiteral("--set"), QStringLiteral("consent_answer=purposes:11111101111"),
             QStringLiteral("--set"), QStringLiteral("tap_delay=150"), QStringLiteral("--set"), QStringLiteral("calibration_choice=later"),
             QStringLiteral("--set"), QStringLiteral("ads_interstitial=nofill"), QStringLiteral("--set"), QStringLiteral("page=3"),
             QStringLiteral("--set"), QStringLiteral("shots=") + shots, QStringLiteral("--set"),
             // The row is tapped once the settings page has shown and checked
             // the consent; the run ends a second after the row's form is answered.
             QStringLiteral("tap=settingsRow_privacy@screen_view_settings+1500"), QStringLiteral("--exit-on"),
             QStringLiteral("type=consent,call=privacy_options_answered"), QStringLiteral("--exit-linger"), QStringLiteral("1000"),
             QStringLiteral("--exit-after"), QStringLiteral("60000")},
            90000, attributionKeys());
        QVERIFY2(run.ok(), run.failure().constData());

        // The form was on screen and answered before the ads service and
        // attribution started; attribution names the consent answer as its trigger.
        const int answered = indexOf(run, QStringLiteral("consent"), QStringLiteral("form_answered"));
        QVERIFY2(answered > indexOf(run, QStringLiteral("consent"), QStringLiteral("show_form")), run.output.constData());
        QVERIFY(indexOf(run, QStringLiteral("ads"), QStringLiteral("initialize")) > answered);
        const int start = indexOf(run, QStringLiteral("attribution"), QStringLiteral("start"));
        QVERIFY(start > answered);
        QCOMPARE(run.events[start].value(QStringLiteral("source")).toString(), QStringLiteral("ump-callback"));
        const QJsonObject consent = run.state.value(QStringLiteral("consent")).toObject();
        QCOMPARE(consent.value(QStringLiteral("attributionSource")).toString(), QStringLiteral("ump-callback"));
        QVERIFY(consent.value(QStringLiteral("consentSelected")).toBool());
        QVERIFY(!QImage(shots + QStringLiteral("/consent-form.png")).isNull());

        // Settings lists the row; its form's answer reaches analytics.
        const int privacy = indexOf(run, QStringLiteral("consent"), QStringLiteral("privacy_options_answered"));
        QVERIFY2(privacy > answered, run.output.constData());
        QVERIFY(indexOf(run, QStringLiteral("consent"), QStringLiteral("analytics_consent"), privacy) > privacy);
        // The flow's update, the row's check and the check after the form.
        QVERIFY(count(run, QStringLiteral("consent"), QStringLiteral("request_update")) >= 3);
        // Purpose 7 refused: ad user data is off and so are the identifiers.
        const QJsonObject signals_ = run.events[indexOf(run, QStringLiteral("consent"), QStringLiteral("analytics_consent"))];
        QCOMPARE(signals_.value(QStringLiteral("ad_user_data")).toBool(), false);
        QVERIFY(indexOf(run, QStringLiteral("attribution"), QStringLiteral("stop_ad_identifiers")) >= 0);
        // No consent string or key reaches the output.
        QVERIFY(!run.output.contains("CQ11111101111"));
        QVERIFY(!run.output.contains("test-dev-key-0815"));
    }

    // The conversion tag the host captures reaches the attribution SDK as soon
    // as it comes; on the next start the host's last tag is restored before
    // the SDK starts.
    void conversionTagReachesAttributionAndIsRestored()
    {
        ZENVORO_HOST_CASE(host);
        const QStringList common = sets({QStringLiteral("consent=not_required"), QStringLiteral("tap_delay=150"),
                                         QStringLiteral("calibration_choice=later")});
        const HostRun first = host.run(common + sets({QStringLiteral("conversion_tag=aak-tag-0815")}) +
                                           QStringList{QStringLiteral("--exit-on"), QStringLiteral("type=attribution,call=additional_data"),
                                                       QStringLiteral("--exit-after"), QStringLiteral("60000")},
                                       90000, attributionKeys());
        QVERIFY2(first.ok(), first.failure().constData());
        const int captured = indexOf(first, QStringLiteral("attribution"), QStringLiteral("conversion_tag_captured"));
        const int passed = indexOf(first, QStringLiteral("attribution"), QStringLiteral("additional_data"));
        QVERIFY2(captured >= 0 && passed > captured, first.output.constData());
        QCOMPARE(first.events[passed].value(QStringLiteral("af_conversion_tag")).toString(), QStringLiteral("aak-tag-0815"));

        const HostRun next = host.run(common + QStringList{QStringLiteral("--exit-on"), QStringLiteral("type=attribution,call=start"),
                                                           QStringLiteral("--exit-after"), QStringLiteral("60000")},
                                      90000, attributionKeys());
        QVERIFY2(next.ok(), next.failure().constData());
        const int restored = indexOf(next, QStringLiteral("attribution"), QStringLiteral("additional_data"));
        QVERIFY2(restored >= 0 && restored < indexOf(next, QStringLiteral("attribution"), QStringLiteral("start")), next.output.constData());
        QCOMPARE(next.events[restored].value(QStringLiteral("af_conversion_tag")).toString(), QStringLiteral("aak-tag-0815"));
        QCOMPARE(indexOf(next, QStringLiteral("attribution"), QStringLiteral("conversion_tag_captured")), -1);
    }

    // An attribution deep link that arrives during a first run opens the AR
    // page once the main screen is up; an unknown value opens nothing.
    void deepLinkOpensTheArPageAfterTheFirstRunPages_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("opensAr");
        QTest::addColumn<int>("clicks");
        QTest::newRow("qibla-day") << QStringLiteral("Qibla-Day") << true << 1;
        QTest::newRow("not allowed") << QStringLiteral("settings") << false << 0;
    }
    void deepLinkOpensTheArPageAfterTheFirstRunPages()
    {
        QFETCH(QString, value);
        QFETCH(bool, opensAr);
        QFETCH(int, clicks);
        ZENVORO_HOST_CASE(host);
        const HostRun run = host.run({QStringLiteral("--set"), QStringLiteral("consent=not_required"), QStringLiteral("--set"),
                                      QStringLiteral("deep_link=") + value, QStringLiteral("--set"), QStringLiteral("tap_delay=150"),
                                      QStringLiteral("--set"), QStringLiteral("calibration_choice=later"),
                                      // the link is acted on once the main screen is up
                                      QStringLiteral("--exit-on"), QStringLiteral("screen_name=/home"), QStringLiteral("--exit-linger"),
                                      QStringLiteral("2500"), QStringLiteral("--exit-after"), QStringLiteral("60000")},
                                     90000, attributionKeys());
        QVERIFY2(run.ok(), run.failure().constData());
        QVERIFY(indexOf(run, QStringLiteral("attribution"), QStringLiteral("deep_link")) >= 0);
        const QJsonObject shell = run.state.value(QStringLiteral("shell")).toObject();
        QVERIFY(shell.value(QStringLiteral("isHomeMounted")).toBool());
        QCOMPARE(shell.value(QStringLiteral("currentIndex")).toInt() == 4, opensAr);
        QCOMPARE(run.ofType(QStringLiteral("event"), QStringLiteral("istiwa_onelink_click")).size(), clicks);
    }
};

QTEST_GUILESS_MAIN(TestConsentRun)
#include "tst_consent_run.moc"
