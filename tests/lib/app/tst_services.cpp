#include "lib/app/services.h"
#include "runtime/testing/test_support.h"
#include "tests/support/startup_fixture.h"

#include <QFile>
#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

class TestServices : public QObject {
    Q_OBJECT
private slots:
    void storeOpensInTheHostDataDirAndItsTimingGoesOutAfterwards()
    {
        StartupFixture f;
        CacheHelper::setDataDirectory(QString()); // only the host says where
        auto t = Services::init();
        QVERIFY(t.isDone() && !t.hasError());
        QVERIFY(QFile::exists(f.dir.filePath(QStringLiteral("store.sqlite"))));
        QVERIFY(CacheHelper::instance().isOpen());
        QCOMPARE(f.perf.names(), QStringList{QStringLiteral("init_hive_dotenv")});
        const auto* trace = f.perf.find(QStringLiteral("init_hive_dotenv"));
        QCOMPARE(trace->attributes, (QMap<QString, QString>{{QStringLiteral("clarity_on"), QStringLiteral("false")}}));
        QVERIFY(Services::_seqTimings.isEmpty());
    }

    void heldTimingsGoOutInOrderWithTheAttributesOfTheMoment()
    {
        StartupFixture f;
        Services::_seqTimings = {{QStringLiteral("init_hive_dotenv"), 12},
                                 {QStringLiteral("init_firebase"), 340},
                                 {QStringLiteral("init_gdpr_ads"), 5001}};
        Services::_perfAttrs = {{QStringLiteral("clarity_on"), QStringLiteral("true")}};
        Services::_flushSeqTimings();
        QCOMPARE(f.perf.names(), (QStringList{"init_hive_dotenv", "init_firebase", "init_gdpr_ads"}));
        QCOMPARE(f.perf.traces[1].durationMs, 340);
        for (const auto& t : f.perf.traces)
            QCOMPARE(t.attributes.value(QStringLiteral("clarity_on")), QStringLiteral("true"));
        Services::_flushSeqTimings(); // emptied: nothing goes out twice
        QCOMPARE(f.perf.traces.size(), size_t(3));
    }

    void unwritableDataDirDoesNotStopStartUp()
    {
        StartupFixture f;
        LogCapture logs;
        QFile blocker(f.dir.filePath(QStringLiteral("not-a-dir")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        f.host.dataDir = blocker.fileName() + QStringLiteral("/sub");
        auto t = Services::init();
        QVERIFY(t.isDone() && !t.hasError());
        QVERIFY(f.perf.find(QStringLiteral("init_hive_dotenv")));
    }
};

QTEST_GUILESS_MAIN(TestServices)
#include "tst_services.moc"
