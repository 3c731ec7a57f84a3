// The check that fails host runs and view tests on a warning cannot pass
// without looking: it sees warnings with and without a file path, in the
// events file of a running host and in a view test, and lets through only
// the named allowances.
#include "host/host_runner.h"
#include "runtime/testing/qml_harness.h"
#include "runtime/testing/qt_warnings.h"
#include "tests/support/host_process.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {
// A view with a binding loop: Qt prints it with the view's path.
const QByteArray kLoopingView = "import QtQuick\nItem { width: height + 1; height: width + 1 }\n";
} // namespace

class TestWarningCheck : public QObject {
    Q_OBJECT
private slots:
    void onlyNamedAllowancesPass_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("binding loop with a path")
            << QStringLiteral("qrc:/ui/pages/PlaceholderPage.qml:12:5: QML Item: Binding loop detected for property \"width\"") << false;
        QTest::newRow("refused request without a path")
            << QStringLiteral("Using GET on a local file is disabled by default") << false;
        QTest::newRow("failed image load")
            << QStringLiteral("qrc:/ui/organisms/BannerCard.qml:30:9: QML Image: Connection refused") << false;
        QTest::newRow("web engine type registration")
            << QStringLiteral("QWebEngineNavigationRequest is neither a QObject, nor default- and copy-constructible, nor uncreatable. You should not use it as a QML type.") << true;
        QTest::newRow("web engine without a gpu") << QStringLiteral("No suitable graphics backend found") << true;
        QTest::newRow("a QWebEngine line of another kind") << QStringLiteral("QWebEngineView: the page failed") << false;
    }
    void onlyNamedAllowancesPass()
    {
        QFETCH(QString, message);
        QFETCH(bool, allowed);
        QCOMPARE(!warningAllowance(message).isEmpty(), allowed);
        const QList<QJsonObject> events{{{"type", "qt_warning"}, {"message", message}}, {{"type", "log"}, {"line", message}}};
        QCOMPARE(unexpectedWarnings(events), allowed ? QStringList{} : QStringList{message});
    }

    // A view test sees a binding loop and a warning without a path, and
    // fails on them.
    void viewTestsSeeEveryWarning()
    {
        {
            WarningWatch watch(false);
            QQmlEngine engine;
            QQmlComponent component(&engine);
            component.setData(kLoopingView, QUrl(QStringLiteral("qrc:/ui/Looping.qml")));
            std::unique_ptr<QObject> view(component.create());
            QVERIFY2(view, qPrintable(component.errorString()));
            qWarning("a warning without a path");
            const QStringList seen = watch.unexpected();
            QVERIFY2(seen.size() == 2, qPrintable(describeWarnings(seen)));
            QVERIFY(seen[0].contains(QLatin1String("Looping.qml")) && seen[0].contains(QLatin1String("Binding loop")));
            QCOMPARE(seen[1], QStringLiteral("a warning without a path"));
        }
        QEXPECT_FAIL("", "a warning fails the view test that is running", Continue);
        QmlHarness h;
        qWarning("a warning in a view test");
        QCOMPARE(h.warnings(), QStringList{QStringLiteral("a warning in a view test")});
    }

    // The running host writes every warning to its events file, with a path
    // or without, where a host run's check reads it.
    void hostWritesEveryWarningToItsEventsFile()
    {
        QTemporaryDir dir;
        const QString events = dir.filePath(QStringLiteral("events.jsonl"));
        host::HostOptions options = host::HostOptions::parse({QStringLiteral("zenvoro"), QStringLiteral("--offscreen"), QStringLiteral("--data-dir"),
                                                              dir.filePath(QStringLiteral("data")), QStringLiteral("--events"), events});
        QVERIFY2(options.error.isEmpty(), qPrintable(options.error));
        WarningWatch watch(false); // the host's own warnings are the point here
        {
            host::HostRunner runner(options);
            QVERIFY(runner.start());
            QQmlComponent component(runner.host().ensureEngine());
            component.setData(kLoopingView, QUrl(QStringLiteral("qrc:/ui/Looping.qml")));
            std::unique_ptr<QObject> view(component.create());
            QVERIFY2(view, qPrintable(component.errorString()));
            qWarning("a warning without a path");
            runner.finish();
        }
        const QStringList seen = unexpectedWarnings(readEventsFile(events));
        QVERIFY2(seen.size() >= 2, qPrintable(describeWarnings(seen)));
        QVERIFY2(seen.filter(QStringLiteral("Looping.qml")).size() == 1, qPrintable(describeWarnings(seen)));
        QVERIFY2(seen.contains(QStringLiteral("a warning without a path")), qPrintable(describeWarnings(seen)));
    }
};

QTEST_MAIN(TestWarningCheck)
#include "tst_warning_check.moc"
