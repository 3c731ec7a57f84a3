// The host's command line and config file: what people, tours and checks rely on.
#include "host/host_options.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using zenvoro::host::HostOptions;

class TestHostOptions : public QObject {
    Q_OBJECT
private slots:
    void badValuesAreRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("latitude out of range") << QStringList{"--location", "91,10"};
        QTest::newRow("longitude out of range") << QStringList{"--location", "10,181"};
        QTest::newRow("one number") << QStringList{"--location", "10"};
        QTest::newRow("heading text") << QStringList{"--heading", "north"};
        QTest::newRow("missing value") << QStringList{"--events"};
        QTest::newRow("set without =") << QStringList{"--set", "page"};
        QTest::newRow("unknown") << QStringList{"--bogus"};
    }
    void badValuesAreRefused()
    {
        QFETCH(QStringList, args);
        args.prepend("zenvoro");
        QVERIFY(!HostOptions::parse(args).error.isEmpty());
    }

    void configFileFillsSettingsThatTheCommandLineDidNotGive()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("host.json");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"consent": "error", "backend": "delay:2000", "page": 1, "dark": true})");
        f.close();
        const HostOptions o = HostOptions::parse({"zenvoro", "--set", "consent=obtained", "--config", path});
        QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
        QCOMPARE(o.value("consent"), QString("obtained"));
        QCOMPARE(o.value("backend"), QString("delay:2000"));
        QCOMPARE(o.value("page"), QString("1"));
        QVERIFY(o.flag("dark"));
    }

    void unreadableOrMalformedConfigIsAnError()
    {
        QTemporaryDir dir;
        QVERIFY(!HostOptions::parse({"zenvoro", "--config", dir.filePath("missing.json")}).error.isEmpty());
        const QString path = dir.filePath("bad.json");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[1, 2]");
        f.close();
        QVERIFY(!HostOptions::parse({"zenvoro", "--config", path}).error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHostOptions)
#include "tst_host_options.moc"
