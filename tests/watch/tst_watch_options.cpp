// The watch program's command line: numbers are finite and in range, or the
// program refuses to start with a message that names the option.
#include "watch/platform/watch_options.h"

#include <QTest>

using zenvoro::watch::WatchOptions;

class TestWatchOptions : public QObject {
    Q_OBJECT
private slots:
    void nonFiniteNumbersAreRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("location nan") << QStringList{"--location", "nan,nan"};
        QTest::newRow("longitude inf") << QStringList{"--location", "41,inf"};
        QTest::newRow("latitude out of range") << QStringList{"--location", "91,10"};
        QTest::newRow("heading nan") << QStringList{"--heading", "nan"};
        QTest::newRow("heading inf") << QStringList{"--heading", "inf"};
        QTest::newRow("heading -inf") << QStringList{"--heading", "-inf"};
        QTest::newRow("heading text") << QStringList{"--heading", "east"};
    }
    void nonFiniteNumbersAreRefused()
    {
        QFETCH(QStringList, args);
        const QString option = args.first();
        args.prepend("zenvoro-watch");
        const WatchOptions o = WatchOptions::parse(args);
        QVERIFY2(o.error.contains(option) && o.error.contains(QStringLiteral("finite")), qPrintable(o.error));
        QVERIFY(!o.heading && !o.latitude && !o.longitude);
    }

    void goodValuesAreTaken()
    {
        const WatchOptions o = WatchOptions::parse({"zenvoro-watch", "--location", "21.4225,39.8262", "--heading", "359.5"});
        QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
        QCOMPARE(*o.latitude, 21.4225);
        QCOMPARE(*o.heading, 359.5);
    }

    void socketNameIsANameNotAPath()
    {
        QVERIFY(!WatchOptions::parse({"zenvoro-watch", "--socket", "../elsewhere"}).error.isEmpty());
        QVERIFY(WatchOptions::parse({"zenvoro-watch", "--socket", "zw-1"}).error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestWatchOptions)
#include "tst_watch_options.moc"
