// Another user on the machine must not read what the app keeps: the host's
// and the watch's data directories end 0700 and every file in them, the
// events file and the state dump 0600, also when an older build left them
// readable by everybody, and also when the data dir is a link.
#include "runtime/private_files.h"
#include "tests/support/host_process.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace zenvoro;

namespace {
void writeWide(const QString& path, const QByteArray& content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    ::chmod(QFile::encodeName(path).constData(), 0644);
}

// Every file below dir, with a mode other than 0600.
QStringList widerThanOwner(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (privatefiles::modeOf(f) != 0600)
            out << QStringLiteral("%1 %2").arg(f).arg(privatefiles::modeOf(f), 0, 8);
    }
    return out;
}
} // namespace

class TestPrivateFiles : public QObject {
    Q_OBJECT
private slots:
    void hostKeepsItsFilesPrivate()
    {
        const QString binary = testing::builtBinary();
        QVERIFY(!binary.isEmpty());
        QTemporaryDir work;
        // The data dir is given as a link: the directory behind it is the one
        // that must end private.
        const QString data = work.filePath(QStringLiteral("real-data"));
        QVERIFY(QDir().mkpath(data));
        ::chmod(QFile::encodeName(data).constData(), 0755);
        QVERIFY(QFile::link(data, work.filePath(QStringLiteral("data"))));
        writeWide(data + QStringLiteral("/device_vendor_id"), "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
        writeWide(data + QStringLiteral("/watch_relay.json"), R"({"designIndex": 2, "deliveredEvents": []})");
        // Files the simulations keep, written by an older build.
        writeWide(data + QStringLiteral("/sim_push_token"), "sim-token-0123456789abcdef");
        writeWide(data + QStringLiteral("/sim_push_authorization"), "authorized");
        writeWide(data + QStringLiteral("/consent_preferences.ini"),
                  "[General]\nIABTCF_gdprApplies=1\nIABTCF_TCString=CPzHq4APzHq4AAHABBENC1CgAP_AAH_AAAAAAAAAAAAA\n");
        writeWide(work.filePath(QStringLiteral("events.jsonl")), "");
        writeWide(work.filePath(QStringLiteral("state.json")), "{}");
        const auto run = testing::runHost(binary, work.path(),
                                          {QStringLiteral("--exit-after"), QStringLiteral("2500"), QStringLiteral("--set"),
                                           QStringLiteral("watch_socket=zw-private-") + QString::number(QCoreApplication::applicationPid())});
        QVERIFY2(run.ok(), run.failure().constData());
        QVERIFY(QFile::exists(data + QStringLiteral("/store.sqlite")));
        QCOMPARE(privatefiles::modeOf(data), 0700);
        const QStringList wide = widerThanOwner(data);
        QVERIFY2(wide.isEmpty(), qPrintable(wide.join(QLatin1Char('\n'))));
        QCOMPARE(privatefiles::modeOf(work.filePath(QStringLiteral("events.jsonl"))), 0600);
        QCOMPARE(privatefiles::modeOf(work.filePath(QStringLiteral("state.json"))), 0600);
    }

    void watchKeepsItsFilesPrivate()
    {
        QTemporaryDir work;
        const QString data = work.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(data));
        ::chmod(QFile::encodeName(data).constData(), 0755);
        writeWide(data + QStringLiteral("/group.vezorOzira.json"), R"({"WatchEvents": ["watch_app_opened"]})");
        const QString events = work.filePath(QStringLiteral("events.jsonl"));
        writeWide(events, "");
        QProcess watch;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        watch.setProcessEnvironment(env);
        watch.setProcessChannelMode(QProcess::MergedChannels);
        watch.start(QStringLiteral(ZENVORO_WATCH_BINARY),
                    {QStringLiteral("--offscreen"), QStringLiteral("--data-dir"), data, QStringLiteral("--events"), events,
                     QStringLiteral("--no-session"), QStringLiteral("--permission"), QStringLiteral("granted"),
                     QStringLiteral("--exit-after"), QStringLiteral("4500")});
        QVERIFY(watch.waitForFinished(60000));
        QVERIFY2(watch.exitStatus() == QProcess::NormalExit && watch.exitCode() == 0, watch.readAll().constData());
        QCOMPARE(privatefiles::modeOf(data), 0700);
        const QStringList wide = widerThanOwner(data);
        QVERIFY2(wide.isEmpty(), qPrintable(wide.join(QLatin1Char('\n'))));
        QCOMPARE(privatefiles::modeOf(events), 0600);
    }

    // A shared directory given as the data dir is not the app's to narrow.
    void sharedDirectoryIsLeftAlone()
    {
        QTemporaryDir work;
        const QString shared = work.filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkpath(shared));
        ::chmod(QFile::encodeName(shared).constData(), 01777);
        QVERIFY(privatefiles::ensurePrivateDir(shared));
        QCOMPARE(privatefiles::modeOf(shared), 01777);
        const QString inside = shared + QStringLiteral("/app/data");
        QVERIFY(privatefiles::ensurePrivateDir(inside));
        QCOMPARE(privatefiles::modeOf(inside), 0700);
    }

    // What is already in a data dir is narrowed at any depth; a link in it is
    // not followed out of the directory.
    void dataDirContentsAreNarrowed()
    {
        QTemporaryDir work;
        const QString data = work.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(data + QStringLiteral("/cache/pages")));
        ::chmod(QFile::encodeName(data + QStringLiteral("/cache")).constData(), 0755);
        writeWide(data + QStringLiteral("/cache/pages/page.bin"), "x");
        writeWide(work.filePath(QStringLiteral("outside")), "not the app's");
        QVERIFY(QFile::link(work.filePath(QStringLiteral("outside")), data + QStringLiteral("/outside-link")));
        QVERIFY(privatefiles::ensurePrivateDataDir(data));
        QCOMPARE(privatefiles::modeOf(data + QStringLiteral("/cache")), 0700);
        QCOMPARE(privatefiles::modeOf(data + QStringLiteral("/cache/pages/page.bin")), 0600);
        QCOMPARE(privatefiles::modeOf(work.filePath(QStringLiteral("outside"))), 0644);
    }
};

QTEST_GUILESS_MAIN(TestPrivateFiles)
#include "tst_private_files.moc"
