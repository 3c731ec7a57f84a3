// The tour in the languages that strain the pages most: Arabic, right to
// left, and the language whose texts are the longest. At each step every
// text a person sees lies in the window and in its box, and none of the
// app's own words is cut (host/text_fit.h). The tour walks in parts side by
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
        const QString longest = longestLanguage();
        const QString map = QStringLiteral("..compass-design");
        const QString live = QStringLiteral("live,live-landscape..live-retry");
        const QString settings = QStringLiteral("settings-banner-card..ar");
        const QString arCamera = QStringLiteral("ar..ar-facing-qibla");
        const QString arScene = QStringLiteral("ar,ar-mat-crimson-grounded..ar-scene-low-light");
        const QString dark = QStringLiteral("map..dark-map");
        const QString darkPages = QStringLiteral("dark-compass,dark-settings-update-available..dark-ar-scene-low-light");
        QTest::newRow("ar-map") << "ar" << map;
        QTest::newRow("ar-live") << "ar" << live;
        QTest::newRow("ar-settings") << "ar" << settings;
        QTest::newRow("ar-ar-camera") << "ar" << arCamera;
        QTest::newRow("ar-ar-scene") << "ar" << arScene;
        QTest::newRow("ar-dark") << "ar" << dark;
        QTest::newRow("ar-dark-pages") << "ar" << darkPages;
        QTest::newRow("longest-map") << longest << map;
        QTest::newRow("longest-live") << longest << live;
        QTest::newRow("longest-settings") << longest << settings;
        QTest::newRow("longest-ar-camera") << longest << arCamera;
        QTest::newRow("longest-ar-scene") << longest << arScene;
        QTest::newRow("longest-dark") << longest << dark;
        QTest::newRow("longest-dark-pages") << longest << darkPages;
    }
    void textsFitTheirBoxes()
    {
        QFETCH(QString, language);
        QFETCH(QString, steps);
        ZENVORO_HOST_CASE(host);
        const HostRun run = host.run(
            QStringList{QStringLiteral("--tour"), host.filePath(QStringLiteral("tour"))} +
                sets({QStringLiteral("tour_steps=") + steps, QStringLiteral("languages=") + language, QStringLiteral("mosques=demo"),
                      QStringLiteral("engage_fixture=demo"),
                      QStringLiteral("watch_socket=zenvoro-test-texts-%1-%2")
                          .arg(QString::fromLatin1(QTest::currentDataTag()))
                          .arg(QCoreApplication::applicationPid())}),
            180000);
        QVERIFY2(!run.crashed && run.exitCode == 0, run.output.constData());
        const QList<QJsonObject> audits = run.ofType(QStringLiteral("text_fit"));
        const int reachability = int(run.ofType(QStringLiteral("reachability")).size());
        QVERIFY2(reachability > 1 && audits.size() == reachability, run.output.constData());
        QStringList faults;
        for (const QJsonObject& audit : audits)
            for (const QJsonValue& f : audit.value(QStringLiteral("faults")).toArray())
                faults << QStringLiteral("%1: %2 (\"%3\") is %4")
                              .arg(audit.value(QStringLiteral("step")).toString(), f[QStringLiteral("item")].toString(),
                                   f[QStringLiteral("text")].toString(), f[QStringLiteral("problem")].toString());
        QVERIFY2(faults.isEmpty(), qPrintable(language + QStringLiteral(":\n") + faults.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestTourTextsRun)
#include "tst_tour_texts_run.moc"
