// The tour in the languages that strain the pages most: Arabic, right to
// left, and the language whose texts are the longest. At each step, once
// it shows the state the step names, every
// text a person sees lies in the window and in its box, none of the app's
// own words is cut and nothing drawn above hides it (host/text_fit.h); so on
// the first-run pages each part passes on its way to the main screen (the
// location rationale instead of the notification page in the parts whose
// person refuses the location prompt, and then gives access in the
// settings). The tour walks in parts side by
// side, each from a fresh install; together they reach every step up to the
// dark look's last (the right-to-left steps after it switch to Arabic, which
// the Arabic rows already walk), but the live video's wait for its heartbeat.
#include "lib/generated/translations.h"
#include "tests/support/host_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {

// The language whose texts, all keys together, have the most characters.
QString longestLanguage()
{
    QString longest;
    qsizetype most = -1;
    const auto& table = CodegenLoader::table();
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        qsizetype length = 0;
        for (const QString& text : it.value())
            length += text.size();
        if (length > most) {
            most = length;
            longest = it.key();
        }
    }
    return longest;
}

} // namespace

class TestTourTextsRun : public QObject {
    Q_OBJECT
private slots:
    void textsFitTheirBoxes_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("steps"); // --set tour_steps=
        QTest::addColumn<QStringList>("more"); // further --set NAME=VALUE
        const QString longest = longestLanguage();
        const QString map = QStringLiteral("..compass-design");
        const QString live = QStringLiteral("live,live-landscape..live-retry");
        const QString settings = QStringLiteral("settings-banner-card..ar");
        const QString arCamera = QStringLiteral("ar..ar-facing-qibla");
        const QString arScene = QStringLiteral("ar,ar-mat-crimson-grounded..ar-scene-low-light,ar-scene-facing-qibla");
        // The camera view's magnetic notice, then facing the qibla with the
        // found pill above it, in the light look and in the dark: each waits
        // some 12 s for the app to learn the quiet field.
        const QString arMagnet = QStringLiteral("ar,ar-magnetic-warning,ar-magnetic-warning-facing-qibla");
        const QString darkArMagnet = QStringLiteral("dark-compass,dark-ar-magnetic-warning,dark-ar-magnetic-warning-facing-qibla");
        const QString dark = QStringLiteral("map..dark-map");
        const QString darkPages = QStringLiteral("dark-compass,dark-settings-update-available..dark-ar-scene-low-light,"
                                                 "dark-ar-scene-facing-qibla,dark-ar-camera-refused");
        QTest::newRow("ar-map") << "ar" << map << QStringList{};
        QTest::newRow("ar-live") << "ar" << live << QStringList{};
        QTest::newRow("ar-settings") << "ar" << settings << QStringList{};
        QTest::newRow("ar-ar-camera") << "ar" << arCamera << QStringList{};
        QTest::newRow("ar-ar-scene") << "ar" << arScene << QStringList{};
        QTest::newRow("ar-ar-magnet") << "ar" << arMagnet << QStringList{};
        QTest::newRow("ar-dark-ar-magnet") << "ar" << darkArMagnet << QStringList{};
        QTest::newRow("ar-dark") << "ar" << dark << QStringList{};
        QTest::newRow("ar-dark-pages") << "ar" << darkPages << QStringList{};
        const QStringList refused{QStringLiteral("location_permission=ask"), QStringLiteral("location_prompt=deny"),
                                  QStringLiteral("after_settings=location:granted")};
        QTest::newRow("ar-first-run-refused") << "ar" << QStringLiteral("compass") << refused;
        QTest::newRow("longest-first-run-refused") << longest << QStringLiteral("compass") << refused;
        QTest::newRow("longest-map") << longest << map << QStringList{};
        QTest::newRow("longest-live") << longest << live << QStringList{};
        QTest::newRow("longest-settings") << longest << settings << QStringList{};
        QTest::newRow("longest-ar-camera") << longest << arCamera << QStringList{};
        QTest::newRow("longest-ar-scene") << longest << arScene << QStringList{};
        QTest::newRow("longest-ar-magnet") << longest << arMagnet << QStringList{};
        QTest::newRow("longest-dark-ar-magnet") << longest << darkArMagnet << QStringList{};
        QTest::newRow("longest-dark") << longest << dark << QStringList{};
        QTest::newRow("longest-dark-pages") << longest << darkPages << QStringList{};
    }
    void textsFitTheirBoxes()
    {
        QFETCH(QString, language);
        QFETCH(QString, steps);
        QFETCH(QStringList, more);
        ZENVORO_HOST_CASE(host);
        const QStringList settings = QStringList{QStringLiteral("tour_steps=") + steps, QStringLiteral("languages=") + language,
                                                 QStringLiteral("mosques=demo"), QStringLiteral("engage_fixture=demo"),
                                                 QStringLiteral("watch_socket=zenvoro-test-texts-%1-%2")
                                                     .arg(QString::fromLatin1(QTest::currentDataTag()))
                                                     .arg(QCoreApplication::applicationPid())} +
                                     more;
        const HostRun run = host.run(QStringList{QStringLiteral("--tour"), host.filePath(QStringLiteral("tour"))} + sets(settings), 180000);
        QVERIFY2(run.ok(), run.failure().constData());
        const QList<QJsonObject> audits = run.ofType(QStringLiteral("text_fit"));
        const int reachability = int(run.ofType(QStringLiteral("reachability")).size());
        QVERIFY2(reachability > 1 && audits.size() == reachability, run.output.constData());
        // The first-run pages were checked on the way.
        QStringList checked;
        for (const QJsonObject& audit : audits)
            checked << audit.value(QStringLiteral("step")).toString();
        // A person who refuses location goes to its rationale instead of
        // the notification page.
        const QStringList firstRun{QStringLiteral("first-splash"), QStringLiteral("first-locateme"),
                                   more.isEmpty() ? QStringLiteral("first-notification_permission") : QStringLiteral("first-location_rationale"),
                                   QStringLiteral("first-calibrate")};
        for (const QString& page : std::as_const(firstRun))
            QVERIFY2(checked.contains(page), qPrintable(page + QStringLiteral(" was not checked; checked: ") + checked.join(QLatin1Char(' '))));
        QStringList faults;
        for (const QJsonObject& audit : audits)
            for (const QJsonValue& f : audit.value(QStringLiteral("faults")).toArray())
                faults << QStringLiteral("%1: %2 (\"%3\") is %4")
                              .arg(audit.value(QStringLiteral("step")).toString(), f[QStringLiteral("item")].toString(),
                                   f[QStringLiteral("text")].toString(), f[QStringLiteral("problem")].toString());
        QVERIFY2(faults.isEmpty(), qPrintable(language + QStringLiteral(":\n") + faults.join(QLatin1Char('\n'))));
        // And each picture shows the state its step names.
        QStringList missed;
        for (const QJsonObject& state : run.ofType(QStringLiteral("tour_state")))
            if (!state.value(QStringLiteral("reached")).toBool())
                missed << state.value(QStringLiteral("step")).toString() + QStringLiteral(": ") + state.value(QStringLiteral("state")).toString();
        QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestTourTextsRun)
#include "tst_tour_texts_run.moc"
