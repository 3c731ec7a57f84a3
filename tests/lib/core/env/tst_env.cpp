#include "lib/core/env/env.h"
#include "lib/core/env/env_config.h"
#include "lib/core/env/firebase_options.h"
#include "runtime/testing/test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zenvoro;

namespace {
const QStringList kAllKeys = {
    QStringLiteral("ZENVORO_LOCATION_API_AUTH_TOKEN"),      QStringLiteral("ZENVORO_FIREBASE_PROJECT_ID"),
    QStringLiteral("ZENVORO_FIREBASE_API_KEY"),             QStringLiteral("ZENVORO_APPSFLYER_APP_ID"),
    QStringLiteral("ZENVORO_APPSFLYER_DEV_KEY"),            QStringLiteral("ZENVORO_SEARCH_ADS_ORG_ID"),
    QStringLiteral("ZENVORO_SEARCH_ADS_KEY_ID"),            QStringLiteral("ZENVORO_SEARCH_ADS_CLIENT_ID"),
    QStringLiteral("ZENVORO_SEARCH_ADS_PRIVATE_KEY_BODY_1"), QStringLiteral("ZENVORO_SEARCH_ADS_PRIVATE_KEY_BODY_2"),
    QStringLiteral("ZENVORO_SEARCH_ADS_PRIVATE_KEY_BODY_3"), QStringLiteral("ZENVORO_BACKEND_API_KEY"),
    QStringLiteral("ZENVORO_BACKEND_APP_ID"),               QStringLiteral("ZENVORO_BACKEND_PROJECT_ID"),
    QStringLiteral("ZENVORO_ENV_FILE"),
};

// A configuration file in its own directory; every kept value forgotten.
struct EnvFixture {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("local.env"));
    EnvFixture()
    {
        for (const QString& k : kAllKeys)
            qunsetenv(k.toLatin1().constData());
        reset();
    }
    ~EnvFixture()
    {
        for (const QString& k : kAllKeys)
            qunsetenv(k.toLatin1().constData());
        reset();
    }
    void reset()
    {
        EnvConfig::resetForTests();
        Env::resetForTests();
        DefaultFirebaseOptions::resetForTests();
    }
    void write(const QByteArray& text)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        EnvConfig::setConfigFile(path);
    }
    QStringList allValues() const
    {
        return {Env::locationApiAuthToken(), Env::firebaseProjectId(), Env::firebaseApiKey(), Env::appsFlyerAppId(),
                Env::appsFlyerDevKey(),      Env::orgId(),             Env::keyId(),          Env::clientId(),
                Env::privateKeyBody1(),      Env::privateKeyBody2(),   Env::privateKeyBody3()};
    }
};
} // namespace

class TestEnv : public QObject {
    Q_OBJECT
private slots:
    void parsesConfigurationLines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("bad");
        QTest::newRow("plain") << QByteArray("A=1\n") << "A" << "1" << 0;
        QTest::newRow("spaces trimmed") << QByteArray("  A =  x y  \n") << "A" << "x y" << 0;
        QTest::newRow("comment and blank") << QByteArray("# A=no\n\nA=yes\n") << "A" << "yes" << 0;
        QTest::newRow("export prefix") << QByteArray("export A=1\n") << "A" << "1" << 0;
        QTest::newRow("double quotes") << QByteArray("A=\"a b\"\n") << "A" << "a b" << 0;
        QTest::newRow("single quotes") << QByteArray("A='a'\n") << "A" << "a" << 0;
        QTest::newRow("unmatched quote kept") << QByteArray("A=\"a\n") << "A" << "\"a" << 0;
        QTest::newRow("base64 padding kept") << QByteArray("A=MHcCAQEEI==\n") << "A" << "MHcCAQEEI==" << 0;
        QTest::newRow("crlf") << QByteArray("A=1\r\nB=2\r\n") << "A" << "1" << 0;
        QTest::newRow("empty value") << QByteArray("A=\n") << "A" << "" << 0;
        QTest::newRow("line without =") << QByteArray("garbage\nA=1\n") << "A" << "1" << 1;
        QTest::newRow("bad key") << QByteArray("1A=2\n=3\nA=1\n") << "A" << "1" << 2;
        QTest::newRow("last wins") << QByteArray("A=1\nA=2\n") << "A" << "2" << 0;
    }
    void parsesConfigurationLines()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QFETCH(int, bad);
        int badLines = -1;
        const auto values = EnvConfig::parse(text, &badLines);
        QVERIFY(values.contains(key));
        QCOMPARE(values.value(key), expected);
        QCOMPARE(badLines, bad);
    }

    void valuesComeFromTheFileAndDefaultToEmpty()
    {
        EnvFixture f;
        f.write("ZENVORO_FIREBASE_API_KEY=file-key\n"
                "ZENVORO_SEARCH_ADS_PRIVATE_KEY_BODY_2=body2==\n"
                "ZENVORO_BACKEND_API_KEY=backend-key\n"
                "ZENVORO_BACKEND_PROJECT_ID=proj\n");
        QCOMPARE(Env::firebaseApiKey(), QStringLiteral("file-key"));
        QCOMPARE(Env::privateKeyBody2(), QStringLiteral("body2=="));
        // Not configured anywhere: empty, so the features that need it stay off.
        QCOMPARE(Env::appsFlyerAppId(), QString());
        QCOMPARE(Env::orgId(), QString());
        const FirebaseOptions& o = DefaultFirebaseOptions::currentPlatform();
        QCOMPARE(o.apiKey, QStringLiteral("backend-key"));
        QCOMPARE(o.projectId, QStringLiteral("proj"));
        QCOMPARE(o.appId, QString());
        QVERIFY(!o.isConfigured());
    }

    void withoutAnyConfigurationEverythingIsEmpty()
    {
        EnvFixture f;
        EnvConfig::setConfigFile(f.dir.filePath(QStringLiteral("missing.env")));
        for (const QString& v : f.allValues())
            QVERIFY(v.isEmpty());
        QVERIFY(!DefaultFirebaseOptions::currentPlatform().isConfigured());

        f.reset(); // no file named at all
        for (const QString& v : f.allValues())
            QVERIFY(v.isEmpty());
    }

    void environmentWinsOverTheFile()
    {
        EnvFixture f;
        f.write("ZENVORO_FIREBASE_PROJECT_ID=from-file\nZENVORO_SEARCH_ADS_KEY_ID=file-key-id\n");
        qputenv("ZENVORO_FIREBASE_PROJECT_ID", "from-env");
        QCOMPARE(Env::firebaseProjectId(), QStringLiteral("from-env"));
        QCOMPARE(Env::keyId(), QStringLiteral("file-key-id"));
    }

    void fileNamedByTheEnvironmentIsRead()
    {
        EnvFixture f;
        f.write("ZENVORO_SEARCH_ADS_ORG_ID=1234567\n");
        EnvConfig::resetForTests(); // no path set by the host
        qputenv("ZENVORO_ENV_FILE", f.path.toLocal8Bit());
        QCOMPARE(Env::orgId(), QStringLiteral("1234567"));
    }

    void eachValueIsBuiltOnceAndKept()
    {
        EnvFixture f;
        f.write("ZENVORO_LOCATION_API_AUTH_TOKEN=first\n");
        QCOMPARE(Env::locationApiAuthToken(), QStringLiteral("first"));
        QCOMPARE(Env::builtCountForTests(), 1);
        // A later change of the configuration does not change a kept value.
        qputenv("ZENVORO_LOCATION_API_AUTH_TOKEN", "second");
        QCOMPARE(Env::locationApiAuthToken(), QStringLiteral("first"));
        QCOMPARE(Env::builtCountForTests(), 1);
        // Another value is built on its own first read.
        (void)Env::clientId();
        QCOMPARE(Env::builtCountForTests(), 2);
    }

    void valuesNeverAppearInTheLog()
    {
        EnvFixture f;
        testing::LogCapture logs;
        const QStringList secrets = {QStringLiteral("s3cr3t-token"), QStringLiteral("AIzaSECRETKEY"),
                                     QStringLiteral("dev-key-XYZ"), QStringLiteral("PRIVATEBODY"),
                                     QStringLiteral("backend-secret")};
        f.write("ZENVORO_LOCATION_API_AUTH_TOKEN=s3cr3t-token\n"
                "ZENVORO_FIREBASE_API_KEY=AIzaSECRETKEY\n"
                "ZENVORO_APPSFLYER_DEV_KEY=dev-key-XYZ\n"
                "ZENVORO_SEARCH_ADS_PRIVATE_KEY_BODY_1=PRIVATEBODY\n"
                "ZENVORO_BACKEND_API_KEY=backend-secret\n"
                "this line is broken PRIVATEBODY\n");
        (void)f.allValues();
        (void)DefaultFirebaseOptions::currentPlatform();
        QVERIFY(!logs.lines.isEmpty()); // the broken line is reported ...
        for (const QString& line : logs.lines)
            for (const QString& s : secrets)
                QVERIFY2(!line.contains(s), qPrintable(QStringLiteral("logged a value: ") + line)); // ... without its text
    }
};

QTEST_GUILESS_MAIN(TestEnv)
#include "tst_env.moc"
