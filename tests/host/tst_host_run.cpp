// Runs the built desktop host as a person or a tour would and checks what it
// wrote to its events file.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The host binary sits at the top of the build tree, above the test binaries.
QString hostBinary()
{
    QDir d(QCoreApplication::applicationDirPath());
    for (int i = 0; i < 4; ++i) {
        const QString candidate = d.filePath(QStringLiteral("zenvoro"));
        if (QFileInfo(candidate).isExecutable() && QFileInfo(candidate).isFile())
            return candidate;
        if (!d.cdUp())
            break;
    }
    return {};
}

QList<QJsonObject> readEvents(const QString& path)
{
    QList<QJsonObject> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            out << QJsonDocument::fromJson(line).object();
    return out;
}

const QJsonObject* findTrace(const QList<QJsonObject>& events, const QString& name)
{
    for (const QJsonObject& e : events)
        if (e.value(QStringLiteral("type")).toString() == QLatin1String("trace") &&
            e.value(QStringLiteral("name")).toString() == name)
            return &e;
    return nullptr;
}
} // namespace

class TestHostRun : public QObject {
    Q_OBJECT
private slots:
    void startUpTracesReachTheEventsFile()
    {
        const QString bin = hostBinary();
        if (bin.isEmpty())
            QSKIP("host binary not built");
        QTemporaryDir dir;
        const QString events = dir.filePath(QStringLiteral("events.jsonl"));
        const QString data = dir.filePath(QStringLiteral("data"));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        p.setProcessEnvironment(env);
        p.start(bin, {QStringLiteral("--offscreen"), QStringLiteral("--data-dir"), data, QStringLiteral("--events"), events,
                      QStringLiteral("--exit-after"), QStringLiteral("1500")});
        QVERIFY2(p.waitForFinished(60000), "host did not exit");
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);

        const auto lines = readEvents(events);
        const QJsonObject* hive = findTrace(lines, QStringLiteral("init_hive_dotenv"));
        QVERIFY2(hive, "no init_hive_dotenv trace");
        QVERIFY(hive->value(QStringLiteral("duration_ms")).isDouble());
        QCOMPARE(hive->value(QStringLiteral("attributes")).toObject().value(QStringLiteral("clarity_on")).toString(),
                 QStringLiteral("false"));
        QVERIFY(findTrace(lines, QStringLiteral("services_init_total")));
        QVERIFY(findTrace(lines, QStringLiteral("cold_start")));
        // The store lives in the data dir given to the host.
        QVERIFY(QFile::exists(QDir(data).filePath(QStringLiteral("store.sqlite"))));
    }
};

QTEST_GUILESS_MAIN(TestHostRun)
#include "tst_host_run.moc"
