#include "lib/utils/cache_helper.h"
#include "runtime/fake_clock.h"
#include "runtime/private_files.h"
#include "runtime/testing/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <limits>
#include <sys/stat.h>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QCborValue>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlError>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace zenvoro;

namespace {
// A fresh store in its own directory, on a fake clock.
struct StoreFixture {
    QTemporaryDir dir;
    FakeClockScope clock;
    StoreFixture(QDateTime now = QDateTime(QDate(2025, 3, 5), QTime(10, 0), QTimeZone(3 * 3600)))
    {
        clock.clock.setNow(now);
        open();
    }
    ~StoreFixture() { CacheHelper::resetForTests(); }
    CacheHelper& open()
    {
        CacheHelper::resetForTests();
        CacheHelper::setDataDirectory(dir.path());
        auto t = CacheHelper::instance().initializeHive();
        Q_ASSERT(t.isDone());
        return CacheHelper::instance();
    }
    CacheHelper& store() { return CacheHelper::instance(); }
};

// Damage a store file can take on disk (a failed copy, a full disk, a bad
// sector), and a header that leaves the file readable but not writable.
enum class Damage {
    CutBy1,
    CutBy100,
    CutByAPage,
    CutToTheHeader,
    TableKeyFlipped,
    IndexKeyFlipped,
    MagicFlipped,
    PageSizeBroken,
    WriteVersionPastKnown
};

const QByteArray kProbeKey = QByteArrayLiteral("damageProbe");

// The last byte of the probe key on a b-tree page of the given type
// (0x0D a table leaf, 0x0A an index leaf); -1 when there is none.
qsizetype probeOnPage(const QByteArray& file, char pageType)
{
    const int raw = (quint8(file[16]) << 8) | quint8(file[17]);
    const qsizetype pageSize = raw == 1 ? 65536 : raw;
    for (qsizetype at = file.indexOf(kProbeKey); at >= 0; at = file.indexOf(kProbeKey, at + 1)) {
        const qsizetype page = at / pageSize;
        if (file[page * pageSize + (page == 0 ? 100 : 0)] == pageType)
            return at + kProbeKey.size() - 1;
    }
    return -1;
}

bool damage(const QString& path, Damage kind)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = f.readAll();
    auto flip = [&](qsizetype at) {
        if (at < 0)
            return false;
        bytes[at] = char(bytes[at] ^ 0x01);
        return true;
    };
    bool done = true;
    switch (kind) {
    case Damage::CutBy1:
        bytes.chop(1);
        break;
    case Damage::CutBy100:
        bytes.chop(100);
        break;
    case Damage::CutByAPage:
        bytes.chop(4096);
        break;
    case Damage::CutToTheHeader:
        bytes.truncate(100);
        break;
    case Damage::TableKeyFlipped:
        done = flip(probeOnPage(bytes, 0x0D));
        break;
    case Damage::IndexKeyFlipped:
        done = flip(probeOnPage(bytes, 0x0A));
        break;
    case Damage::MagicFlipped:
        done = flip(0);
        break;
    case Damage::PageSizeBroken:
        bytes[16] = char(0x03); // 768: not a power of two
        bytes[17] = char(0x00);
        break;
    case Damage::WriteVersionPastKnown:
        bytes[18] = char(0x03); // the file-format write version: 1 and 2 are known
        break;
    }
    return done && f.resize(0) && f.write(bytes) == bytes.size();
}

// What a check (or a statement) says of a store's files, run on a copy (a connection to the
// file itself would fold its journal into it).
QString checkSays(const QString& dir, const QString& pragma)
{
    QTemporaryDir copy;
    for (const QString& suffix : {QString(), QStringLiteral("-wal")})
        if (QFile::exists(dir + QStringLiteral("/store.sqlite") + suffix))
            QFile::copy(dir + QStringLiteral("/store.sqlite") + suffix, copy.filePath(QStringLiteral("store.sqlite") + suffix));
    QString said;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(copy.filePath(QStringLiteral("store.sqlite")));
        if (db.open()) {
            QSqlQuery q(db);
            said = !q.exec(pragma) ? QStringLiteral("fails") : q.next() ? q.value(0).toString() : QString();
        } else {
            said = QStringLiteral("fails");
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return said;
}
// A store as a person leaves it after a few runs: a language picked, a dial
// chosen, the first-run pages done and the app opened twice.
void makeLivedInStore(const QString& dir)
{
    CacheHelper::resetForTests();
    CacheHelper::setDataDirectory(dir);
    auto& s = CacheHelper::instance();
    (void)s.initializeHive();
    (void)s.getAppOpenCount();
    s.incrementAppOpenCount();
    s.setLanguageOverride(QStringLiteral("de"));
    s.setSelectedCompass(4);
    s.setCalibrationCompleted();
    s.markOnboardingCompassPathStarted();
    CacheHelper::resetForTests();
}

// What of that store the open store answers: "de/4/calibrated/2" when all of it.
QString livedInState(CacheHelper& s)
{
    return QStringLiteral("%1/%2/%3/%4")
        .arg(s.languageOverride().value_or(QStringLiteral("-")))
        .arg(s.getSelectedCompass())
        .arg(s.hasCompletedOnboardingCalibration() && s.isOnboardingCompassPathStarted() ? "calibrated" : "new")
        .arg(s.getAppOpenCount());
}

QStringList setAside(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("store.sqlite.*-*[0-9]")}, QDir::Files, QDir::Name);
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two starts on a store: what the first one answers and logs, and what the
// second answers of the first one's writes.
QJsonObject twoStarts(const QString& dir)
{
    QJsonObject out;
    for (int start = 1; start <= 2; ++start) {
        testing::LogCapture logs;
        CacheHelper::resetForTests();
        CacheHelper::setDataDirectory(dir);
        (void)CacheHelper::instance().initializeHive();
        auto& s = CacheHelper::instance();
        const QString state = livedInState(s);
        s.setSelectedCompass(6);
        s.setMapDisplayMode(QStringLiteral("satellite"));
        s.changeVibration(false);
        const QString prefix = QStringLiteral("start%1.").arg(start);
        out[prefix + QStringLiteral("state")] = state;
        out[prefix + QStringLiteral("compassAfterWrite")] = s.getSelectedCompass();
        out[prefix + QStringLiteral("isOpen")] = s.isOpen();
        out[prefix + QStringLiteral("movedAside")] = int(logs.lines.filter(QStringLiteral("moved aside")).size());
        out[prefix + QStringLiteral("inMemory")] = int(logs.lines.filter(QStringLiteral("kept in memory")).size());
        out[prefix + QStringLiteral("writeFailed")] = int(logs.lines.filter(QStringLiteral("write failed")).size());
        out[prefix + QStringLiteral("lines")] = int(logs.errors.size());
        CacheHelper::resetForTests();
    }
    return out;
}

// Runs fn in a child process as the unprivileged user "nobody" (the test
// runs as root, whom no directory mode stops); answers what it printed.
template <typename Fn> QByteArray asNobody(Fn fn)
{
    int out[2];
    if (::pipe(out) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(90);
        const QByteArray said = fn();
        const bool written = ::write(out[1], said.constData(), size_t(said.size())) == said.size();
        ::_exit(written ? 0 : 91);
    }
    ::close(out[1]);
    QByteArray said;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        said.append(buf, n);
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? said : QByteArray();
}

bool chattr(const QString& flag, const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("chattr"), {flag, path});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// What a read-only connection says of a store with whatever lies beside it,
// run on a copy.
QString readOnlyCheckSays(const QString& dir)
{
    QTemporaryDir copy;
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-journal")})
        if (QFile::exists(dir + QStringLiteral("/store.sqlite") + suffix))
            QFile::copy(dir + QStringLiteral("/store.sqlite") + suffix, copy.filePath(QStringLiteral("store.sqlite") + suffix));
    QString said;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rocheck"));
        db.setDatabaseName(copy.filePath(QStringLiteral("store.sqlite")));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            said = q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next() ? q.value(0).toString() : q.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rocheck"));
    return said;
}
} // namespace

class TestCacheHelper : public QObject {
    Q_OBJECT
private slots:
    void freshInstallCountsAsFirstOpenUntilIncrement()
    {
        StoreFixture f;
        auto& s = f.store();
        QCOMPARE(s.getAppOpenCount(), 1);
        QVERIFY(s.isFirstOpen());
        QVERIFY(CacheHelper::isFirstSession());
        s.incrementAppOpenCount();
        QCOMPARE(s.getAppOpenCount(), 2);
        QVERIFY(!s.isFirstOpen());
        QVERIFY(CacheHelper::isFirstSession()); // kept for the whole run
        // a later run is not a first session
        auto& again = f.open();
        QCOMPARE(again.getAppOpenCount(), 2);
        QVERIFY(!CacheHelper::isFirstSession());
    }

    void negativeOneCountReadsAsOne()
    {
        StoreFixture f;
        f.store().write(QStringLiteral("x"), 1); // general box untouched by the count
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("poke"));
        {
            db.setDatabaseName(f.dir.path() + QStringLiteral("/store.sqlite"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT OR REPLACE INTO entries VALUES ('appOpenCountKey','appOpenCountKey',?)"));
            q.addBindValue(QCborValue(-1).toCbor());
            QVERIFY(q.exec());
            db.close();
        }
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("poke"));
        auto& s = f.open();
        s.incrementAppOpenCount();
        QCOMPARE(s.getAppOpenCount(), 1);
    }

    void nthDismiss_data()
    {
        QTest::addColumn<int>("dismissals");
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("expected");
        QTest::newRow("0 of 3") << 0 << 3 << true;
        QTest::newRow("1 of 3") << 1 << 3 << false;
        QTest::newRow("2 of 3") << 2 << 3 << false;
        QTest::newRow("3 of 3") << 3 << 3 << true;
        QTest::newRow("negative n is its magnitude") << 6 << -3 << true;
        QTest::newRow("n zero never") << 0 << 0 << false;
        QTest::newRow("n negative zero-count") << 0 << -2 << true;
    }
    void nthDismiss()
    {
        QFETCH(int, dismissals);
        QFETCH(int, n);
        QFETCH(bool, expected);
        StoreFixture f;
        for (int i = 0; i < dismissals; ++i)
            f.store().incrementInterstitialDismissCount();
        QCOMPARE(f.store().isNthDismissAd(n), expected);
    }

    void openRecency_data()
    {
        QTest::addColumn<qint64>("hoursAgo");
        QTest::addColumn<QString>("bucket");
        QTest::newRow("36 h") << qint64(36) << "0_1d";
        QTest::newRow("48 h") << qint64(48) << "2_7d";
        QTest::newRow("30 d") << qint64(30 * 24) << "8_30d";
        QTest::newRow("90 d") << qint64(90 * 24) << "31_90d";
        QTest::newRow("91 d") << qint64(91 * 24) << "90_plus";
        QTest::newRow("future") << qint64(-5) << "unknown";
    }
    void openRecency()
    {
        QFETCH(qint64, hoursAgo);
        QFETCH(QString, bucket);
        StoreFixture f;
        QCOMPARE(f.store().openRecency().value(), QString("unknown")); // nothing stored on a fresh install
        const QDateTime now = Clock::instance().now();
        f.store().write(QStringLiteral("lastAppOpenAt"),
                        now.addSecs(-hoursAgo * 3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        auto& s = f.open();
        QCOMPARE(s.openRecency().value(), bucket);
        // the new open was stored as local time without a zone suffix
        QCOMPARE(s.read(QStringLiteral("lastAppOpenAt")).toString(), now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    }

    void malformedDatesReadAsAbsent()
    {
        StoreFixture f;
        f.store().write(QStringLiteral("lastRatingPromptDate"), QStringLiteral("yesterday-ish"));
        QVERIFY(!f.store().getLastRatingPromptDate());
        f.store().write(QStringLiteral("lastAppOpenAt"), QStringLiteral("not a date"));
        QCOMPARE(f.open().openRecency().value(), QString("unknown"));
        f.store().write(QStringLiteral("lastAdDismissedAt"), 42);
        QVERIFY(!f.store().getLastAdDismissedAt());
    }

    void dailyOpenCount()
    {
        StoreFixture f;
        auto& s = f.store();
        for (int i = 1; i <= 4; ++i)
            QCOMPARE(s.bumpAndGetDailyOpenCount(), i);
        QCOMPARE(s.read(QStringLiteral("dailyOpenDate")).toString(), QString("2025-3-5"));
        f.clock.clock.advance(24LL * 3600 * 1000);
        QCOMPARE(s.bumpAndGetDailyOpenCount(), 1);
    }

    void defaultsAndNewFeatureIndex()
    {
        StoreFixture f;
        auto& s = f.store();
        QCOMPARE(s.getSelectedCompass(), 1);
        QCOMPARE(s.getSelectedAvatar(), 0);
        QVERIFY(s.vibrationStatus());
        QVERIFY(!s.isConsentSelected());
        QVERIFY(!s.getCachedLocation());
        QCOMPARE(s.getNewFeatureIndex(), 2);
        s.setNewFeatureIndex(4);
        QCOMPARE(s.getNewFeatureIndex(), 4);
        const auto dv = s.getFirestoreCachedDeviceValues();
        QCOMPARE(dv.value("platform"), QString("ios"));
        QCOMPARE(dv.value("language"), QString("default"));
    }

    void clearStaleIaeKeys()
    {
        StoreFixture f;
        auto& s = f.store();
        const QStringList keys{"iae_ramadan_v1_intro_imp", "iae_ramadan_v2_intro_imp", "iae_ramadan_v20_intro_imp",
                               "iae_other_v2_intro_last", "theme_like_key"};
        for (const QString& k : keys)
            s.write(k, 1);
        s.clearStaleIaeKeys(QStringLiteral("iae_ramadan_v2"));
        QVERIFY(!s.read("iae_ramadan_v1_intro_imp").isValid());
        QVERIFY(s.read("iae_ramadan_v2_intro_imp").isValid());
        QVERIFY(!s.read("iae_ramadan_v20_intro_imp").isValid());
        QVERIFY(!s.read("iae_other_v2_intro_last").isValid());
        QVERIFY(s.read("theme_like_key").isValid());
    }

    void locationRecordsAppendInOrder()
    {
        StoreFixture f;
        auto& s = f.store();
        s.saveAwsUserModel(QJsonObject{{"userId", "u1"}, {"lat", 1.5}});
        s.saveAwsUserModel(QJsonObject{{"userId", "u1"}, {"lat", 2.5}});
        s.saveAwsUserModel(QJsonObject{{"lat", 3.5}});
        auto all = f.open().getAwsUserModel();
        QCOMPARE(all.value("u1").size(), 2);
        QCOMPARE(all.value("u1")[1].value("lat").toDouble(), 2.5);
        QCOMPARE(all.value("default").size(), 1);
        f.store().clearAwsUserModel();
        QVERIFY(f.store().getAwsUserModel().isEmpty());
    }

    void valuesKeepTheirTypesAcrossRestart()
    {
        StoreFixture f;
        auto& s = f.store();
        s.saveLocation(21.4225, 39.8262);
        s.setFirestoreRemoteMap({{"app_open", true}, {"interstitial_frequency_cap", 30}, {"link", "https://x"}});
        s.write(QStringLiteral("theme"), true);
        auto& r = f.open();
        QCOMPARE(r.getCachedLocation()->latitude, 21.4225);
        const QVariantMap m = r.getFirestoreRemoteMap();
        QCOMPARE(m.value("app_open").typeId(), int(QMetaType::Bool));
        QVERIFY(m.value("interstitial_frequency_cap").typeId() == QMetaType::LongLong ||
                m.value("interstitial_frequency_cap").typeId() == QMetaType::Int);
        QCOMPARE(r.read("theme").toBool(), true);
    }

    void keysFromRemoteTextAreBoundNotInterpolated()
    {
        StoreFixture f;
        const QString evil = QStringLiteral("iae_x'); DROP TABLE entries; --");
        f.store().write(evil, 5);
        QCOMPARE(f.open().read(evil).toInt(), 5);
        QCOMPARE(f.store().getSelectedCompass(), 1); // the table is still there
    }

    void corruptFileIsMovedAsideAndStartUpGoesOn()
    {
        QTemporaryDir dir;
        FakeClockScope clock;
        testing::LogCapture logs;
        QFile bad(dir.path() + QStringLiteral("/store.sqlite"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(QByteArray(4096, 'x'));
        bad.close();
        CacheHelper::resetForTests();
        CacheHelper::setDataDirectory(dir.path());
        auto t = CacheHelper::instance().initializeHive();
        QVERIFY(t.isDone() && !t.hasError());
        QVERIFY(CacheHelper::instance().isOpen());
        CacheHelper::instance().setSelectedCompass(4);
        QCOMPARE(CacheHelper::instance().getSelectedCompass(), 4);
        QVERIFY(!logs.errors.isEmpty());
        QStringList aside = QDir(dir.path()).entryList({QStringLiteral("store.sqlite.corrupt-*")});
        QCOMPARE(aside.size(), 1);
        CacheHelper::resetForTests();
    }

    // Each kind of damage is found at open, however little of the file it
    // touches: the files go aside, the journal with them, and a fresh store
    // is used. A store cut by one byte or with one key byte changed passes
    // the quick check; left in use, every write of a key its index no longer
    // finds would add a second row for that key.
    void damagedStoreIsMovedAside_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("withJournal");
        QTest::addColumn<bool>("passesQuickCheck");
        QTest::addColumn<bool>("passesFullCheck");
        QTest::newRow("cut by one byte") << int(Damage::CutBy1) << false << true << false;
        QTest::newRow("cut by 100 bytes") << int(Damage::CutBy100) << false << false << false;
        QTest::newRow("cut by a page") << int(Damage::CutByAPage) << false << false << false;
        QTest::newRow("cut to the header") << int(Damage::CutToTheHeader) << false << false << false;
        QTest::newRow("key byte flipped in a table page") << int(Damage::TableKeyFlipped) << false << true << false;
        QTest::newRow("key byte flipped in an index page") << int(Damage::IndexKeyFlipped) << false << true << false;
        QTest::newRow("header: magic flipped") << int(Damage::MagicFlipped) << false << false << false;
        QTest::newRow("header: page size broken") << int(Damage::PageSizeBroken) << false << false << false;
        QTest::newRow("index page flipped, with a journal") << int(Damage::IndexKeyFlipped) << true << true << false;
        QTest::newRow("magic flipped, with a journal") << int(Damage::MagicFlipped) << true << false << false;
    }
    void damagedStoreIsMovedAside()
    {
        QFETCH(int, kind);
        QFETCH(bool, withJournal);
        QFETCH(bool, passesQuickCheck);
        QFETCH(bool, passesFullCheck);
        QTemporaryDir dir;
        {
            StoreFixture made;
            made.store().write(QString::fromLatin1(kProbeKey), QStringLiteral("probe"));
            made.store().setSelectedCompass(4);
            // With a journal: many more keys, folded into the file, then one
            // more write that stays in the journal, as a killed run leaves it.
            for (int i = 0; withJournal && i < 300; ++i)
                made.store().write(QStringLiteral("k%1").arg(i, 3, 10, QLatin1Char('0')), qint64(i));
            made.open().write(QStringLiteral("zzz"), 1);
            for (const QString& suffix : {QString(), QStringLiteral("-wal")})
                if (withJournal || suffix.isEmpty())
                    QVERIFY(QFile::copy(made.dir.filePath(QStringLiteral("store.sqlite") + suffix),
                                        dir.filePath(QStringLiteral("store.sqlite") + suffix)));
        }
        QCOMPARE(QFile::exists(dir.filePath(QStringLiteral("store.sqlite-wal"))), withJournal);
        QVERIFY(damage(dir.filePath(QStringLiteral("store.sqlite")), Damage(kind)));
        // The damage is real (the journal does not cover it), and of the kind
        // the checks miss where the row says so.
        QCOMPARE(checkSays(dir.path(), QStringLiteral("PRAGMA integrity_check(1)")) == QLatin1String("ok"), passesFullCheck);
        QCOMPARE(checkSays(dir.path(), QStringLiteral("PRAGMA quick_check")) == QLatin1String("ok"), passesQuickCheck);
        auto bytes = [&](const QString& name) {
            QFile f(dir.filePath(name));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray found = bytes(QStringLiteral("store.sqlite"));
        const QByteArray foundJournal = bytes(QStringLiteral("store.sqlite-wal"));

        FakeClockScope clock;
        testing::LogCapture logs;
        CacheHelper::resetForTests();
        CacheHelper::setDataDirectory(dir.path());
        auto t = CacheHelper::instance().initializeHive();
        QVERIFY(t.isDone() && !t.hasError());
        QVERIFY(CacheHelper::instance().isOpen());
        QVERIFY(logs.errors.join(QLatin1Char('\n')).contains(QStringLiteral("moved aside")));
        // What was found is kept as it was, its journal beside it.
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("store.sqlite.corrupt-*[0-9]")});
        QCOMPARE(aside.size(), 1);
        QVERIFY(bytes(aside.first()) == found);
        if (withJournal)
            QVERIFY(bytes(aside.first() + QStringLiteral("-wal")) == foundJournal);
        // A fresh store: nothing of the old one, not even from its journal.
        QVERIFY(!CacheHelper::instance().read(QString::fromLatin1(kProbeKey)).isValid());
        QVERIFY(!CacheHelper::instance().read(QStringLiteral("zzz")).isValid());
        QCOMPARE(CacheHelper::instance().getSelectedCompass(), 1);
        CacheHelper::instance().setSelectedCompass(6);
        // It is sound: it opens again with what was written, and stays.
        CacheHelper::resetForTests();
        (void)CacheHelper::instance().initializeHive();
        QCOMPARE(CacheHelper::instance().getSelectedCompass(), 6);
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("store.sqlite.corrupt-*[0-9]")}).size(), 1);
        CacheHelper::resetForTests();
        QCOMPARE(checkSays(dir.path(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    }

    // Before the store has opened nothing is known of what is on disk: a read
    // or a write then is the caller's error, reported; the store answers
    // what it holds once it is open.
    void useBeforeOpeningIsReported()
    {
        QTemporaryDir dir;
        FakeClockScope clock;
        testing::LogCapture logs;
        CacheHelper::resetForTests();
        CacheHelper::setDataDirectory(dir.path());
        QCOMPARE(CacheHelper::instance().vibrationStatus(), true);
        CacheHelper::instance().setSelectedCompass(4);
        QCOMPARE(logs.errors.size(), 2);
        QVERIFY(logs.errors.join(QLatin1Char('\n')).contains(QStringLiteral("used before the store was opened")));
        auto t = CacheHelper::instance().initializeHive();
        QVERIFY(t.isDone() && !t.hasError());
        CacheHelper::instance().changeVibration(false);
        QCOMPARE(CacheHelper::instance().vibrationStatus(), false);
        QCOMPARE(logs.errors.size(), 2);
        CacheHelper::resetForTests();
    }

    // An empty file is no fresh install: it is treated like any other store
    // that cannot be read (logged, moved aside, started empty).
    void emptyStoreFileIsMovedAsideAndLogged()
    {
        QTemporaryDir dir;
        FakeClockScope clock;
        testing::LogCapture logs;
        QFile empty(dir.path() + QStringLiteral("/store.sqlite"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        CacheHelper::resetForTests();
        CacheHelper::setDataDirectory(dir.path());
        auto t = CacheHelper::instance().initializeHive();
        QVERIFY(t.isDone() && !t.hasError());
        QVERIFY(CacheHelper::instance().isOpen());
        QVERIFY(logs.errors.join(QLatin1Char('\n')).contains(QStringLiteral("empty")));
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("store.sqlite.corrupt-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(QFileInfo(dir.filePath(aside.first())).size(), 0);
        CacheHelper::resetForTests();
    }

    // The store holds the user's position: its directory and files are the
    // user's alone, also when an older build left them readable by others.
    void storeIsPrivate()
    {
        QTemporaryDir parent;
        const QString dir = parent.filePath(QStringLiteral("data"));
        {
            StoreFixture f; // makes a store to copy as an older, wider one
            f.store().saveLocation(41.0, 29.0);
            CacheHelper::resetForTests();
            QVERIFY(QDir().mkpath(dir));
            QVERIFY(QFile::copy(f.dir.filePath(QStringLiteral("store.sqlite")), dir + QStringLiteral("/store.sqlite")));
        }
        ::chmod(QFile::encodeName(dir + QStringLiteral("/store.sqlite")).constData(), 0644);
        ::chmod(QFile::encodeName(dir).constData(), 0755);
        FakeClockScope clock;
        CacheHelper::resetForTests();
        CacheHelper::setDataDirectory(dir);
        auto t = CacheHelper::instance().initializeHive();
        QVERIFY(t.isDone());
        CacheHelper::instance().setSelectedCompass(5); // the journal files exist now
        QCOMPARE(CacheHelper::instance().getCachedLocation()->latitude, 41.0);
        QCOMPARE(privatefiles::modeOf(dir), 0700);
        for (const QString& name : QDir(dir).entryList(QDir::Files))
            QVERIFY2(privatefiles::modeOf(dir + QLatin1Char('/') + name) == 0600, qPrintable(name));
        // A new store in a new directory is private from the start.
        const QString fresh = parent.filePath(QStringLiteral("fresh/data"));
        CacheHelper::resetForTests();
        CacheHelper::setDataDirectory(fresh);
        auto t2 = CacheHelper::instance().initializeHive();
        QVERIFY(t2.isDone());
        QCOMPARE(privatefiles::modeOf(fresh), 0700);
        QCOMPARE(privatefiles::modeOf(fresh + QStringLiteral("/store.sqlite")), 0600);
        CacheHelper::resetForTests();
    }

    // A position that is not a pair of finite numbers never reaches the store.
    void nonFinitePositionIsNotStored()
    {
        StoreFixture f;
        f.store().saveLocation(41.0, 29.0);
        f.store().saveLocation(std::nan(""), std::nan(""));
        f.store().saveLocation(10.0, std::numeric_limits<double>::infinity());
        QCOMPARE(f.store().getCachedLocation()->latitude, 41.0);
        auto& reopened = f.open();
        QCOMPARE(reopened.getCachedLocation()->longitude, 29.0);
    }

    void unopenedStoreNeverThrows()
    {
        CacheHelper::resetForTests();
        auto& s = CacheHelper::instance(); // initializeHive never ran
        s.setSelectedCompass(3);
        QCOMPARE(s.getSelectedCompass(), 1);
        QVERIFY(!s.getCachedLocation());
        s.saveAwsUserModel(QJsonObject{{"userId", "u"}});
        QVERIFY(s.getAwsUserModel().isEmpty());
        CacheHelper::resetForTests();
    }

    void writeThatReturnedSurvivesAKill()
    {
        QTemporaryDir dir;
        const pid_t pid = fork();
        if (pid == 0) {
            CacheHelper::setDataDirectory(dir.path());
            CacheHelper::instance().initializeHive();
            CacheHelper::instance().setSelectedCompass(7);
            CacheHelper::instance().saveLocation(41.0, 29.0);
            raise(SIGKILL); // no clean shutdown
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        QVERIFY(WIFSIGNALED(status));
        CacheHelper::resetForTests();
        CacheHelper::setDataDirectory(dir.path());
        CacheHelper::instance().initializeHive();
        QCOMPARE(CacheHelper::instance().getSelectedCompass(), 7);
        QCOMPARE(CacheHelper::instance().getCachedLocation()->longitude, 29.0);
        CacheHelper::resetForTests();
    }

    // A rollback journal beside a sound store (a killed writer of another
    // build, a copy taken mid-write) makes a read-only connection refuse to
    // read it at all. The store is judged as SQLite makes it on a connection
    // that may write: a hot journal is rolled back, one without a valid
    // header ignored. Nothing of the person's is reset or moved aside.
    void journalBesideASoundStoreIsRolledBack_data()
    {
        QTest::addColumn<bool>("validHeader");
        QTest::newRow("journal of an unfinished transaction") << true;
        QTest::newRow("journal without a valid header") << false;
    }
    void journalBesideASoundStoreIsRolledBack()
    {
        QFETCH(bool, validHeader);
        QTemporaryDir dir;
        FakeClockScope clock;
        makeLivedInStore(dir.path());
        const QString path = dir.filePath(QStringLiteral("store.sqlite"));
        const QString journal = path + QStringLiteral("-journal");
        if (validHeader) {
            // The store and its journal as they lie while a transaction in
            // rollback-journal mode is open, copied there.
            QTemporaryDir work;
            const QString live = work.filePath(QStringLiteral("store.sqlite"));
            QVERIFY(QFile::copy(path, live));
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
                db.setDatabaseName(live);
                QVERIFY(db.open());
                QSqlQuery q(db);
                QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")));
                // Unsynced, as a writer that does not sync leaves it: a
                // synced journal's header is only written whole at commit.
                QVERIFY(q.exec(QStringLiteral("PRAGMA synchronous=OFF")));
                QVERIFY(q.exec(QStringLiteral("BEGIN IMMEDIATE")));
                QVERIFY(q.exec(QStringLiteral("DELETE FROM entries")));
                QVERIFY(QFile::remove(path));
                QVERIFY(QFile::copy(live, path));
                QVERIFY(QFile::copy(live + QStringLiteral("-journal"), journal));
                QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
                q.finish();
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("writer"));
            QCOMPARE(fileBytes(journal).left(8).toHex(), QByteArray("d9d505f920a163d7")); // the journal's magic
        } else {
            QFile f(journal);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(2048, 'j'));
        }
        QVERIFY2(readOnlyCheckSays(dir.path()).startsWith(QStringLiteral("attempt to write a readonly database")),
                 qPrintable(readOnlyCheckSays(dir.path())));

        testing::LogCapture logs;
        CacheHelper::resetForTests();
        CacheHelper::setDataDirectory(dir.path());
        auto t = CacheHelper::instance().initializeHive();
        QVERIFY(t.isDone() && !t.hasError());
        QVERIFY(CacheHelper::instance().isOpen());
        QCOMPARE(livedInState(CacheHelper::instance()), QStringLiteral("de/4/calibrated/2"));
        QVERIFY2(setAside(dir.path()).isEmpty(), qPrintable(setAside(dir.path()).join(QLatin1Char(' '))));
        QVERIFY(!logs.contains(QStringLiteral("moved aside")));
        QVERIFY(!QFile::exists(journal));
        CacheHelper::instance().setSelectedCompass(6);
        CacheHelper::resetForTests();
        QCOMPARE(checkSays(dir.path(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        CacheHelper::setDataDirectory(dir.path());
        (void)CacheHelper::instance().initializeHive();
        QCOMPARE(CacheHelper::instance().getSelectedCompass(), 6);
        CacheHelper::resetForTests();
    }

    // A store that reads but cannot be written loses nothing: where it can
    // be moved aside, what it holds is carried into a new store, its journal
    // going with it; where it cannot (a file that may not be changed, a data
    // directory that may not be written), what it holds is kept in memory for
    // the run, said in one line, and no write is tried on it.
    void unwritableStoreKeepsWhatItHolds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("movable");
        QTest::newRow("header: write version past known") << QStringLiteral("header") << true;
        QTest::newRow("write version past known, with a journal") << QStringLiteral("header+wal") << true;
        QTest::newRow("immutable file") << QStringLiteral("immutable") << false;
        QTest::newRow("read-only data directory") << QStringLiteral("readonly-dir") << false;
    }
    void unwritableStoreKeepsWhatItHolds()
    {
        QFETCH(QString, kind);
        QFETCH(bool, movable);
        QTemporaryDir parent;
        const QString dir = parent.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(dir));
        FakeClockScope clock;
        makeLivedInStore(dir);
        const QString path = dir + QStringLiteral("/store.sqlite");
        if (kind == QLatin1String("header+wal")) {
            // One more write left in the journal, as a killed run leaves it.
            QTemporaryDir snap;
            CacheHelper::setDataDirectory(dir);
            (void)CacheHelper::instance().initializeHive();
            CacheHelper::instance().write(QStringLiteral("zzz"), 1);
            for (const QString& suffix : {QString(), QStringLiteral("-wal")})
                QVERIFY(QFile::copy(path + suffix, snap.filePath(QStringLiteral("store.sqlite") + suffix)));
            CacheHelper::resetForTests();
            for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
                QFile::remove(path + suffix);
                QVERIFY(QFile::copy(snap.filePath(QStringLiteral("store.sqlite") + suffix), path + suffix));
            }
        }
        if (kind.startsWith(QLatin1String("header"))) {
            QVERIFY(damage(path, Damage::WriteVersionPastKnown));
            QCOMPARE(checkSays(dir, QStringLiteral("PRAGMA integrity_check(1)")), QStringLiteral("ok"));
            QCOMPARE(checkSays(dir, QStringLiteral("INSERT INTO entries VALUES ('b', 'k', x'00')")), QStringLiteral("fails"));
        }
        const QByteArray found = fileBytes(path);
        const QByteArray foundWal = fileBytes(path + QStringLiteral("-wal"));
        QJsonObject said;
        if (kind == QLatin1String("immutable")) {
            if (!chattr(QStringLiteral("+i"), path))
                QSKIP("chattr +i is refused here: it needs root and a file system that keeps the flag");
            struct Mutable {
                QString path;
                ~Mutable() { chattr(QStringLiteral("-i"), path); }
            } mutableAgain{path};
            said = twoStarts(dir);
        } else if (kind == QLatin1String("readonly-dir")) {
            if (::geteuid() != 0)
                QSKIP("needs root, to run the store as a second user for whom the data directory is read-only");
            // The store is nobody's, in a directory of root's that nobody may read but not write.
            for (const QString& name : QDir(dir).entryList(QDir::Files))
                QVERIFY(::chown(QFile::encodeName(dir + QLatin1Char('/') + name).constData(), 65534, 65534) == 0);
            QVERIFY(::chmod(QFile::encodeName(parent.path()).constData(), 0755) == 0);
            QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0755) == 0);
            const QByteArray out = asNobody([&] {
                if (::access(QFile::encodeName(dir).constData(), X_OK) != 0)
                    return QByteArray("unreachable");
                return QJsonDocument(twoStarts(dir)).toJson(QJsonDocument::Compact);
            });
            if (out == "unreachable")
                QSKIP("a second user cannot reach the temporary directory here");
            said = QJsonDocument::fromJson(out).object();
            QVERIFY2(!said.isEmpty(), "the second user's run said nothing");
        } else {
            said = twoStarts(dir);
        }
        // The first start answers what the store held.
        QCOMPARE(said[QStringLiteral("start1.state")].toString(), QStringLiteral("de/4/calibrated/2"));
        QCOMPARE(said[QStringLiteral("start1.compassAfterWrite")].toInt(), 6);
        QVERIFY(said[QStringLiteral("start1.isOpen")].toBool());
        QCOMPARE(said[QStringLiteral("start1.writeFailed")].toInt(), 0);
        QCOMPARE(said[QStringLiteral("start1.lines")].toInt(), 1);
        QCOMPARE(said[QStringLiteral("start1.movedAside")].toInt(), movable ? 1 : 0);
        QCOMPARE(said[QStringLiteral("start1.inMemory")].toInt(), movable ? 0 : 1);
        const QStringList aside = setAside(dir);
        if (movable) {
            // Moved aside as found, with its journal; the new store has it
            // all and what the first start wrote, and stays.
            QCOMPARE(aside.size(), 1);
            QVERIFY(aside.first().startsWith(QStringLiteral("store.sqlite.unwritable-")));
            QVERIFY(fileBytes(dir + QLatin1Char('/') + aside.first()) == found);
            QVERIFY(fileBytes(dir + QLatin1Char('/') + aside.first() + QStringLiteral("-wal")) == foundWal);
            QCOMPARE(said[QStringLiteral("start2.state")].toString(), QStringLiteral("de/6/calibrated/2"));
            QCOMPARE(said[QStringLiteral("start2.lines")].toInt(), 0);
        } else {
            // Left as it was, read again the next time.
            QVERIFY(aside.isEmpty());
            QVERIFY(fileBytes(path) == found);
            QCOMPARE(said[QStringLiteral("start2.state")].toString(), QStringLiteral("de/4/calibrated/2"));
            QCOMPARE(said[QStringLiteral("start2.inMemory")].toInt(), 1);
            QCOMPARE(said[QStringLiteral("start2.writeFailed")].toInt(), 0);
        }
    }

    // Stores set aside in the same second get names of their own, each with
    // its own journal beside it.
    void setAsideNamesNeverCollide()
    {
        QTemporaryDir dir;
        FakeClockScope clock;
        testing::LogCapture logs;
        const QString path = dir.filePath(QStringLiteral("store.sqlite"));
        for (char fill : {'x', 'y'}) {
            CacheHelper::resetForTests();
            QFile bad(path), wal(path + QStringLiteral("-wal"));
            QVERIFY(bad.open(QIODevice::WriteOnly) && wal.open(QIODevice::WriteOnly));
            bad.write(QByteArray(4096, fill));
            wal.write(QByteArray(100, fill));
            bad.close();
            wal.close();
            CacheHelper::setDataDirectory(dir.path());
            (void)CacheHelper::instance().initializeHive();
            QVERIFY(CacheHelper::instance().isOpen());
        }
        CacheHelper::resetForTests();
        const QStringList aside = setAside(dir.path());
        QCOMPARE(aside.size(), 2);
        QCOMPARE(logs.lines.filter(QStringLiteral("moved aside")).size(), 2);
        QCOMPARE(fileBytes(dir.filePath(aside[0])), QByteArray(4096, 'x'));
        QCOMPARE(fileBytes(dir.filePath(aside[0] + QStringLiteral("-wal"))), QByteArray(100, 'x'));
        QCOMPARE(fileBytes(dir.filePath(aside[1])), QByteArray(4096, 'y'));
        QCOMPARE(fileBytes(dir.filePath(aside[1] + QStringLiteral("-wal"))), QByteArray(100, 'y'));
    }

    // Another process holding the store is no damage, and nobody waits for
    // it: the store is kept, opening and every write return at once, reads
    // answer what was written, and what waits is written once the other
    // process lets go (or at the latest when the app ends).
    void storeHeldByAnotherProcessIsKept_data()
    {
        QTest::addColumn<bool>("exclusive");
        QTest::addColumn<bool>("letsGoBeforeExit");
        QTest::newRow("a writer in a transaction, lets go during the run") << false << true;
        QTest::newRow("a writer in a transaction, lets go at exit") << false << false;
        QTest::newRow("an exclusive lock, let go during the run") << true << true;
        QTest::newRow("an exclusive lock, let go at exit") << true << false;
    }
    void storeHeldByAnotherProcessIsKept()
    {
        QFETCH(bool, exclusive);
        QFETCH(bool, letsGoBeforeExit);
        QTemporaryDir dir;
        FakeClockScope clock;
        makeLivedInStore(dir.path());
        // The other holder: a connection of its own, which SQLite's locks
        // keep apart from the store's as if it were another process.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(dir.filePath(QStringLiteral("store.sqlite")));
        QVERIFY(other.open());
        QSqlQuery hold(other);
        if (exclusive) {
            QVERIFY(hold.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")));
            QVERIFY(hold.exec(QStringLiteral("BEGIN EXCLUSIVE")));
            QVERIFY(hold.exec(QStringLiteral("UPDATE entries SET key = key WHERE 0")));
        } else {
            QVERIFY(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
        }
        auto letGo = [&] {
            QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
            hold = QSqlQuery();
            other.close();
            other = QSqlDatabase();
        };

        testing::LogCapture logs;
        CacheHelper::resetForTests();
        CacheHelper::setDataDirectory(dir.path());
        QElapsedTimer took;
        took.start();
        auto t = CacheHelper::instance().initializeHive();
        QVERIFY(t.isDone() && !t.hasError());
        auto& s = CacheHelper::instance();
        QVERIFY2(took.elapsed() < 2000, "the open waited for the other process's lock");
        QVERIFY(setAside(dir.path()).isEmpty());
        QVERIFY(!logs.contains(QStringLiteral("moved aside")));
        // A writer lets the WAL store be read; an exclusive lock does not,
        // and defaults answer until it is let go.
        QCOMPARE(s.isOpen(), !exclusive);
        if (!exclusive)
            QCOMPARE(livedInState(s), QStringLiteral("de/4/calibrated/2"));
        took.restart();
        for (int i = 0; i < 5; ++i)
            s.setSelectedCompass(6 + i % 2);
        s.setMapDisplayMode(QStringLiteral("satellite"));
        QVERIFY2(took.elapsed() < 1000, "a write waited for the other process's lock");
        QCOMPARE(s.getSelectedCompass(), 6);
        QCOMPARE(s.getMapDisplayMode().value_or(QString()), QStringLiteral("satellite"));
        QVERIFY(s.pendingWrites() > 0);
        clock.clock.advance(5000);
        QVERIFY(s.pendingWrites() > 0); // still held: still waiting, nothing dropped
        QCOMPARE(logs.lines.filter(QStringLiteral("held by another process")).size(), 1);
        letGo();
        if (letsGoBeforeExit) {
            clock.clock.advance(1000);
            QCOMPARE(s.pendingWrites(), 0);
            QVERIFY(s.isOpen());
            // Read once let go; what this run wrote stays as written.
            QCOMPARE(s.languageOverride().value_or(QString()), QStringLiteral("de"));
            QCOMPARE(s.getSelectedCompass(), 6);
        }
        CacheHelper::resetForTests(); // the app ends
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        CacheHelper::setDataDirectory(dir.path());
        (void)CacheHelper::instance().initializeHive();
        QCOMPARE(livedInState(CacheHelper::instance()), QStringLiteral("de/6/calibrated/2"));
        QCOMPARE(CacheHelper::instance().getMapDisplayMode().value_or(QString()), QStringLiteral("satellite"));
        QVERIFY(setAside(dir.path()).isEmpty());
        CacheHelper::resetForTests();
    }
};

QTEST_GUILESS_MAIN(TestCacheHelper)
#include "tst_cache_helper.moc"
