#include "lib/utils/cache_helper.h"

#include "runtime/clock.h"
#include "runtime/log.h"
#include "runtime/private_files.h"

#include <QCborMap>
#include <QCborValue>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <mutex>

namespace zenvoro {

namespace {

std::mutex g_driverMutex;
std::future<void> g_driverLoaded;

// The driver's plugin stays loaded once a connection has made one; this
// connection is dropped again at once, on the thread that made it.
void loadDriver()
{
    const QString name = QStringLiteral("zenvoro-store-driver");
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    QSqlDatabase::removeDatabase(name);
}

void waitForDriver()
{
    std::lock_guard lock(g_driverMutex);
    if (g_driverLoaded.valid())
        g_driverLoaded.wait();
}

const char* const kBoxes[] = {"generalBox",       "appOpenCountKey", "lastUserLocation", "dismissCount",
                              "reviewLater",      "selectedAvatar",  "selectedCompass",  "tutorial",
                              "vibration",        "isConsentSelected", "newFeatureIndex", "firestoreData",
                              "awsUserInformation"};

enum class BoxType { Any, Int, DoubleList, Bool };

BoxType boxType(const QString& box)
{
    if (box == QLatin1String("appOpenCountKey") || box == QLatin1String("dismissCount") ||
        box == QLatin1String("selectedAvatar") || box == QLatin1String("selectedCompass") ||
        box == QLatin1String("newFeatureIndex"))
        return BoxType::Int;
    if (box == QLatin1String("lastUserLocation"))
        return BoxType::DoubleList;
    if (box == QLatin1String("reviewLater") || box == QLatin1String("tutorial") || box == QLatin1String("vibration") ||
        box == QLatin1String("isConsentSelected"))
        return BoxType::Bool;
    return BoxType::Any;
}

bool fitsBox(BoxType t, const QVariant& v)
{
    switch (t) {
    case BoxType::Any:
        return true;
    case BoxType::Int:
        return v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong;
    case BoxType::Bool:
        return v.typeId() == QMetaType::Bool;
    case BoxType::DoubleList: {
        if (v.typeId() != QMetaType::QVariantList)
            return false;
        for (const QVariant& e : v.toList())
            if (e.typeId() != QMetaType::Double && e.typeId() != QMetaType::Int && e.typeId() != QMetaType::LongLong)
                return false;
        return true;
    }
    }
    return false;
}

QString g_dataDir;
CacheHelper* g_instance = nullptr;
bool g_isFirstSession = false;

// Local time as ISO-8601 text without a zone suffix.
QString isoLocal(const QDateTime& dt)
{
    const QDateTime local = dt.toTimeZone(Clock::instance().timeZone());
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// Local time as ISO-8601 text with its UTC offset ("2026-07-16T12:27:00.000+03:00"):
// the instant stays exact across daylight-saving and time-zone changes, so
// cool-downs and caps measured from it are measured in UTC.
QString isoLocalWithOffset(const QDateTime& dt)
{
    const QDateTime local = dt.toTimeZone(Clock::instance().timeZone());
    const int offset = local.offsetFromUtc();
    const QString sign = offset < 0 ? QStringLiteral("-") : QStringLiteral("+");
    const int a = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + sign
        + QStringLiteral("%1:%2").arg(a / 60, 2, 10, QLatin1Char('0')).arg(a % 60, 2, 10, QLatin1Char('0'));
}

// Lenient: ISO-8601 with or without milliseconds or a zone; text without a
// zone is local time. Anything else reads as absent.
std::optional<QDateTime> parseLenient(const QVariant& v)
{
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = v.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODate);
    if (!dt.isValid()) {
        // microsecond precision: cut to milliseconds
        static const QRegularExpression micro(QStringLiteral("^(.*\\.\\d{3})\\d+(.*)$"));
        const auto m = micro.match(text);
        if (m.hasMatch())
            dt = QDateTime::fromString(m.captured(1) + m.captured(2), Qt::ISODateWithMs);
    }
    if (!dt.isValid())
        return std::nullopt;
    if (dt.timeSpec() == Qt::LocalTime)
        dt = QDateTime(dt.date(), dt.time(), Clock::instance().timeZone());
    return dt;
}

// What the store's files turned out to be at open.
enum class Found {
    Sound,      // opened; writes may still find it busy
    Busy,       // another process holds it: kept, read once it lets go
    Damaged,    // fails the check: moved aside, a fresh store is made
    Unwritable, // sound, readable, but refuses every write: what it holds is carried over
    Stuck,      // cannot be used here and is no store of ours to replace: kept as it is
};

// SQLite's primary result codes (the extended ones carry them in the low byte).
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteReadOnly = 8;

int primaryCode(const QSqlError& e) { return e.nativeErrorCode().toInt() & 0xFF; }
bool isBusy(const QSqlError& e)
{
    const int code = primaryCode(e);
    return code == kSqliteBusy || code == kSqliteLocked;
}

// A row of the entries table as it is stored.
struct Row {
    QString box;
    QString key;
    QByteArray value;
};

// One change to the store file. A box is never emptied wholesale: its keys
// are removed one by one, so a change made while the store could not be read
// never touches keys this process has not seen.
struct Op {
    bool erase = false;
    QString box;
    QString key;
    QByteArray value;
};

// How long a write that found the store held by another process waits in
// memory before it is tried again; and how long the last try at exit may wait.
constexpr qint64 kRetryMs = 500;
constexpr int kLastTryWaitMs = 1000;

// Moves the store and its side files aside, together, under a name that no
// store set aside before has taken (two in one second get two names).
// Answers the store's new path, or nothing (with the reason in `why`) when
// the store itself could not be moved; then nothing moved.
std::optional<QString> moveAside(const QString& path, const QString& tag, QString* why)
{
    static const char* const kSides[] = {"-wal", "-shm", "-journal"};
    const QString stem = path + QLatin1Char('.') + tag + QLatin1Char('-') +
                         QString::number(Clock::instance().nowUtc().toSecsSinceEpoch());
    for (int n = 0; n < 1000; ++n) {
        const QString aside = n == 0 ? stem : stem + QLatin1Char('-') + QString::number(n);
        bool taken = QFileInfo::exists(aside);
        for (const char* side : kSides)
            taken = taken || QFileInfo::exists(aside + QLatin1String(side));
        if (taken)
            continue;
        const QByteArray from = QFile::encodeName(path), to = QFile::encodeName(aside);
        // Never over another file, whoever made it in the meantime.
        int rc = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS))
            rc = ::rename(from.constData(), to.constData()); // a file system without it; the name was free just now
        if (rc != 0) {
            if (errno == EEXIST)
                continue;
            *why = QString::fromLocal8Bit(std::strerror(errno));
            return std::nullopt;
        }
        for (const char* side : kSides) {
            const QString file = path + QLatin1String(side);
            if (QFileInfo::exists(file) &&
                ::rename(QFile::encodeName(file).constData(), QFile::encodeName(aside + QLatin1String(side)).constData()) != 0)
                log::e(QStringLiteral("[CacheHelper] %1 stayed behind: %2")
                           .arg(QFileInfo(file).fileName(), QString::fromLocal8Bit(std::strerror(errno))));
        }
        return aside;
    }
    *why = QStringLiteral("no free name");
    return std::nullopt;
}

QHash<QString, QHash<QString, QVariant>> decodeRows(const QList<Row>& rows)
{
    QHash<QString, QHash<QString, QVariant>> out;
    for (const Row& r : rows) {
        QCborParserError err;
        const QCborValue c = QCborValue::fromCbor(r.value, &err);
        if (err.error != QCborError::NoError)
            continue; // an unreadable value reads as absent
        const QVariant v = c.toVariant();
        if (fitsBox(boxType(r.box), v))
            out[r.box].insert(r.key, v);
    }
    return out;
}

} // namespace

struct CacheHelper::Impl {
    QString connection;
    bool dbOpen = false;       // writes go to the store file
    bool unread = false;       // held by another process at open: read once it lets go
    bool keptInMemory = false; // what an unwritable store held, kept for this run only
    QHash<QString, QHash<QString, QVariant>> boxes; // in-memory view of every opened box
    QSet<QString> opened;
    mutable QSet<QString> reportedEarly;
    std::optional<QString> openRecency;
    // Writes that found the store held by another process, in order; tried
    // again in the background and with every later write.
    QList<Op> pending;
    Timer retry;
    bool heldReported = false;

    QSqlDatabase db() const { return QSqlDatabase::database(connection, false); }

    // The full check, not the quick one: only it compares the key index with
    // the table. A store cut short by a byte or with a damaged index passes
    // the quick check, and every later write of a key the index no longer
    // finds adds a second row for it. On a full store (40 KiB) it takes a
    // quarter of a millisecond with its connection, hardly more than the
    // quick one (bench_store_open).
    //
    // It runs on a read-only connection of its own: one that may write would,
    // as it closes, fold the journal into a damaged file and delete it, and
    // what is moved aside would no longer be what was found. Held open, it
    // also keeps that from a connection that may write and is closed before
    // it: only the last connection to close folds the journal.
    //
    // Neither it nor any other connection of the store waits for a lock:
    // another process holding the store makes it answer "busy" at once.
    class Check {
    public:
        explicit Check(const QString& path)
            : _name(QStringLiteral("zenvoro-store-check-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
        {
            QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _name);
            d.setDatabaseName(path);
            d.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=0"));
            if (!d.open()) {
                _code = primaryCode(d.lastError());
                return;
            }
            QSqlQuery q(d);
            if (!q.exec(QStringLiteral("PRAGMA integrity_check(1)"))) {
                _code = primaryCode(q.lastError());
                return;
            }
            _sound = q.next() && q.value(0).toString() == QLatin1String("ok");
        }
        ~Check()
        {
            {
                QSqlDatabase d = QSqlDatabase::database(_name, false);
                d.close();
            }
            QSqlDatabase::removeDatabase(_name);
        }
        Check(const Check&) = delete;
        Check& operator=(const Check&) = delete;
        bool sound() const { return _sound; }
        bool busy() const { return _code == kSqliteBusy || _code == kSqliteLocked; }
        // Only a connection that may write can read it: a rollback journal
        // beside it is to be rolled back (or, without a valid header, set
        // aside) first, and a read-only connection may do neither.
        bool needsWriter() const { return _code == kSqliteReadOnly; }

    private:
        QString _name;
        bool _sound = false;
        int _code = 0;
    };

    bool openConnection(const QString& path)
    {
        connection = QStringLiteral("zenvoro-store-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        d.setDatabaseName(path);
        d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        if (!d.open())
            return false;
        // SQLite gives its journal files the database file's mode.
        privatefiles::restrictFile(path);
        return true;
    }

    std::optional<QList<Row>> readRows(QSqlError* error) const
    {
        QSqlQuery q(db());
        if (!q.exec(QStringLiteral("SELECT box, key, value FROM entries"))) {
            *error = q.lastError();
            return std::nullopt;
        }
        QList<Row> rows;
        while (q.next())
            rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toByteArray()});
        return rows;
    }

    // A store in a directory this process may not write, with nothing in a
    // journal beside it, is read from its file alone (SQLite cannot make the
    // lock file it otherwise reads with there).
    static std::optional<QList<Row>> readUnchangeable(const QString& path)
    {
        for (const char* side : {"-wal", "-journal"})
            if (QFileInfo(path + QLatin1String(side)).size() > 0)
                return std::nullopt;
        const QString name = QStringLiteral("zenvoro-store-read-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        std::optional<QList<Row>> rows;
        {
            QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            QUrl url = QUrl::fromLocalFile(path);
            url.setQuery(QStringLiteral("immutable=1"));
            d.setDatabaseName(url.toString(QUrl::FullyEncoded));
            d.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=0"));
            if (d.open()) {
                QSqlQuery q(d);
                if (q.exec(QStringLiteral("PRAGMA integrity_check(1)")) && q.next() && q.value(0).toString() == QLatin1String("ok") &&
                    q.exec(QStringLiteral("SELECT box, key, value FROM entries"))) {
                    rows.emplace();
                    while (q.next())
                        rows->append({q.value(0).toString(), q.value(1).toString(), q.value(2).toByteArray()});
                }
            }
            d.close();
        }
        QSqlDatabase::removeDatabase(name);
        return rows;
    }

    // Opens the store at `path` (made when missing) and says what it is.
    // An unwritable store's rows are put in `rows`.
    Found openDatabase(const QString& path, QList<Row>* rows)
    {
        waitForDriver();
        const bool existed = QFileInfo::exists(path);
        std::optional<Check> check;
        if (existed) {
            check.emplace(path);
            if (check->needsWriter()) {
                // The verdict is on what SQLite makes of the store on a
                // connection that may write: it rolls a hot journal back, or
                // ignores one without a valid header.
                check.reset();
                if (!openConnection(path))
                    return Found::Stuck;
                QSqlError error;
                if (!readRows(&error)) {
                    closeDatabase();
                    if (isBusy(error))
                        return openConnection(path) ? Found::Busy : Found::Stuck;
                    if (primaryCode(error) != kSqliteReadOnly)
                        return Found::Damaged;
                    // Not even that can read it here (the journal cannot be
                    // rolled back, or the directory takes no lock file).
                    if (auto unchanged = readUnchangeable(path)) {
                        *rows = *unchanged;
                        return Found::Unwritable;
                    }
                    return Found::Stuck;
                }
                check.emplace(path);
                if (check->needsWriter()) {
                    closeDatabase(); // while the check's connection is still open
                    return Found::Stuck;
                }
            }
            if (check->busy()) {
                check.reset();
                if (connection.isEmpty() && !openConnection(path))
                    return Found::Stuck;
                return Found::Busy;
            }
            if (!check->sound()) {
                closeDatabase(); // while the check's connection is still open
                return Found::Damaged;
            }
        }
        if (connection.isEmpty() && !openConnection(path))
            return Found::Stuck;
        // A store can be sound and still refuse every write: a header whose
        // write version is newer than SQLite knows marks the file read-only,
        // yet it opens, reads and passes the integrity check; so does a file
        // that cannot be opened for writing. Taking the write lock (and
        // letting it go at once) finds it without changing a byte. A store
        // another process is busy with is not refusing: it is kept.
        bool busy = false;
        bool refused = false;
        {
            QSqlQuery q(db());
            const qint64 version = q.exec(QStringLiteral("PRAGMA user_version")) && q.next() ? q.value(0).toLongLong() : 0;
            q.finish();
            // A file SQLite could only open for reading still gives it the
            // write lock of the WAL: only a page changed (and the change
            // rolled back) shows the refusal.
            if (q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
                if (!q.exec(QStringLiteral("PRAGMA user_version = %1").arg(version)) &&
                    primaryCode(q.lastError()) == kSqliteReadOnly) {
                    refused = true;
                }
                q.exec(QStringLiteral("ROLLBACK"));
            } else if (primaryCode(q.lastError()) == kSqliteReadOnly) {
                refused = true;
            } else {
                busy = isBusy(q.lastError());
            }
        }
        if (refused) {
            QSqlError error;
            if (auto read = readRows(&error))
                *rows = *read;
            closeDatabase(); // while the check's connection is still open
            return existed ? Found::Unwritable : Found::Stuck;
        }
        check.reset();
        bool made = true;
        {
            QSqlQuery q(db());
            q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
            if (busy)
                return Found::Sound; // a store in use is set up already
            q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            made = q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS entries (box TEXT NOT NULL, key TEXT NOT NULL, "
                                         "value BLOB NOT NULL, PRIMARY KEY (box, key))"));
        }
        if (!made) {
            closeDatabase();
            return existed ? Found::Damaged : Found::Stuck;
        }
        for (const char* suffix : {"-wal", "-shm"})
            privatefiles::restrictFile(path + QLatin1String(suffix));
        return Found::Sound;
    }

    // Opens a new store where the old one was moved from.
    bool openFresh(const QString& path)
    {
        QList<Row> none;
        if (openDatabase(path, &none) == Found::Sound) {
            dbOpen = true;
            return true;
        }
        closeDatabase();
        return false;
    }

    void closeDatabase()
    {
        if (connection.isEmpty())
            return;
        {
            QSqlDatabase d = db();
            if (d.isOpen())
                d.close();
        }
        QSqlDatabase::removeDatabase(connection);
        connection.clear();
        dbOpen = false;
    }

    // Writes the changes, in one transaction when there are several (or when
    // asked), so a kill never leaves half of them on disk.
    bool writeOps(const QList<Op>& ops, bool transaction, QSqlError* error)
    {
        QSqlQuery q(db());
        transaction = transaction || ops.size() > 1;
        if (transaction && !q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            *error = q.lastError();
            return false;
        }
        for (const Op& op : ops) {
            if (op.erase) {
                q.prepare(QStringLiteral("DELETE FROM entries WHERE box = ? AND key = ?"));
                q.addBindValue(op.box);
                q.addBindValue(op.key);
            } else {
                q.prepare(QStringLiteral("INSERT OR REPLACE INTO entries (box, key, value) VALUES (?, ?, ?)"));
                q.addBindValue(op.box);
                q.addBindValue(op.key);
                q.addBindValue(op.value);
            }
            if (!q.exec()) {
                *error = q.lastError();
                if (transaction)
                    QSqlQuery(db()).exec(QStringLiteral("ROLLBACK"));
                return false;
            }
        }
        if (transaction && !q.exec(QStringLiteral("COMMIT"))) {
            *error = q.lastError();
            QSqlQuery(db()).exec(QStringLiteral("ROLLBACK"));
            return false;
        }
        return true;
    }

    // Sends changes to the store file. While another process holds it they
    // wait in memory, in order, and the call returns at once: reads answer
    // them from memory meanwhile.
    bool persist(const QList<Op>& ops)
    {
        if (!dbOpen || ops.isEmpty())
            return true;
        if (unread || !pending.isEmpty()) {
            pending += ops;
            retryNow();
            return true;
        }
        QSqlError error;
        if (writeOps(ops, false, &error))
            return true;
        if (isBusy(error)) {
            pending += ops;
            if (!heldReported) {
                heldReported = true;
                log::console(QStringLiteral("[CacheHelper] store is held by another process: writes are kept in memory "
                                            "and written once it lets go"));
            }
            armRetry();
            return true;
        }
        log::console(QStringLiteral("[CacheHelper] write failed: ") + error.text());
        return false;
    }

    void armRetry()
    {
        if (!retry.isActive())
            retry.start(kRetryMs, [this] { retryNow(); });
    }

    // Reads a store that was held at open (what this run has written since
    // stays as written), then writes what waits; tried again later while the
    // other process still holds it.
    void retryNow()
    {
        if (!dbOpen)
            return;
        if (unread) {
            QSqlError error;
            const auto rows = readRows(&error);
            if (!rows) {
                if (isBusy(error))
                    return armRetry();
                log::e(QStringLiteral("[CacheHelper] store could not be read: ") + error.text());
                unread = false;
            } else {
                QSet<QString> touched;
                for (const Op& op : pending)
                    touched.insert(op.box + QLatin1Char('\n') + op.key);
                const auto found = decodeRows(*rows);
                for (auto box = found.cbegin(); box != found.cend(); ++box)
                    for (auto it = box->cbegin(); it != box->cend(); ++it)
                        if (!touched.contains(box.key() + QLatin1Char('\n') + it.key()))
                            boxes[box.key()].insert(it.key(), it.value());
                unread = false;
                log::console(QStringLiteral("[CacheHelper] store let go by the other process: read"));
            }
        }
        if (pending.isEmpty())
            return;
        QSqlError error;
        if (writeOps(pending, true, &error)) {
            log::console(QStringLiteral("[CacheHelper] store let go by the other process: %1 kept writes written").arg(pending.size()));
            pending.clear();
            heldReported = false;
            retry.cancel();
            return;
        }
        if (isBusy(error))
            return armRetry();
        log::e(QStringLiteral("[CacheHelper] %1 kept writes could not be written: %2").arg(pending.size()).arg(error.text()));
        pending.clear();
    }

    // At exit what still waits gets a last try, which may wait a moment for
    // the other process.
    void lastTry()
    {
        retry.cancel();
        if (!dbOpen || pending.isEmpty())
            return;
        QSqlQuery(db()).exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(kLastTryWaitMs));
        QSqlError error;
        if (writeOps(pending, true, &error))
            log::console(QStringLiteral("[CacheHelper] %1 kept writes written at exit").arg(pending.size()));
        else
            log::e(QStringLiteral("[CacheHelper] store still held at exit: %1 kept writes not written (%2)")
                       .arg(pending.size())
                       .arg(error.text()));
        pending.clear();
    }

    // Before the store has opened, what is on disk is not known yet: a read
    // would answer a default and a write would be lost, both in silence. Each
    // is an error of the caller's timing, reported once per key.
    bool usedBeforeOpen(const QString& box, const QString& key) const
    {
        if (!opened.isEmpty())
            return false;
        if (!reportedEarly.contains(box + QLatin1Char('/') + key)) {
            reportedEarly.insert(box + QLatin1Char('/') + key);
            log::e(QStringLiteral("[CacheHelper] %1/%2 used before the store was opened").arg(box, key));
        }
        return true;
    }

    QVariant get(const QString& box, const QString& key) const
    {
        if (usedBeforeOpen(box, key))
            return {};
        auto it = boxes.constFind(box);
        if (it == boxes.constEnd())
            return {};
        return it->value(key);
    }

    static Op putOp(const QString& box, const QString& key, const QVariant& value)
    {
        return {false, box, key, QCborValue::fromVariant(value).toCbor()};
    }

    bool put(const QString& box, const QString& key, const QVariant& value)
    {
        if (usedBeforeOpen(box, key))
            return false;
        if (!opened.contains(box))
            return false;
        if (!fitsBox(boxType(box), value)) {
            log::d(QStringLiteral("[CacheHelper] value of the wrong type for box ") + box);
            return false;
        }
        boxes[box].insert(key, value);
        return persist({putOp(box, key, value)});
    }

    void erase(const QString& box, const QString& key)
    {
        if (!opened.contains(box))
            return;
        boxes[box].remove(key);
        persist({Op{true, box, key, {}}});
    }

    void clearBox(const QString& box)
    {
        if (!opened.contains(box))
            return;
        QList<Op> ops;
        for (const QString& key : boxes.value(box).keys())
            ops.append(Op{true, box, key, {}});
        boxes[box].clear();
        persist(ops);
    }

    // Writes each group back (an empty group is removed) in one transaction,
    // so a kill never leaves half of the change on disk.
    void writeGroups(const QString& box, const QMap<QString, QVariantList>& groups)
    {
        if (!opened.contains(box))
            return;
        QList<Op> ops;
        for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
            if (it.value().isEmpty()) {
                boxes[box].remove(it.key());
                ops.append(Op{true, box, it.key(), {}});
            } else {
                boxes[box].insert(it.key(), it.value());
                ops.append(putOp(box, it.key(), it.value()));
            }
        }
        persist(ops);
    }
    std::optional<QString> text(const QString& key) const
    {
        const QVariant v = get(QStringLiteral("generalBox"), key);
        if (v.typeId() != QMetaType::QString)
            return std::nullopt;
        return v.toString();
    }
    bool mark(const QString& key) const
    {
        const QVariant v = get(QStringLiteral("generalBox"), key);
        return v.typeId() == QMetaType::Bool && v.toBool();
    }
    int integer(const QString& box, const QString& key, int absent) const
    {
        const QVariant v = get(box, key);
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
            return int(v.toLongLong());
        return absent;
    }
    std::optional<QDateTime> date(const QString& key) const { return parseLenient(get(QStringLiteral("generalBox"), key)); }
};

CacheHelper::CacheHelper() : d(new Impl) {}

CacheHelper::~CacheHelper()
{
    d->lastTry();
    d->closeDatabase();
    delete d;
}

CacheHelper& CacheHelper::instance()
{
    if (!g_instance)
        g_instance = new CacheHelper;
    return *g_instance;
}

void CacheHelper::resetForTests()
{
    delete g_instance;
    g_instance = nullptr;
    g_isFirstSession = false;
}

void CacheHelper::setDataDirectory(const QString& dir) { g_dataDir = dir; }

void CacheHelper::prepareDriver()
{
    std::lock_guard lock(g_driverMutex);
    if (g_driverLoaded.valid())
        return;
    g_driverLoaded = std::async(std::launch::async, loadDriver);
    // A run that ends before the store opens waits for the thread before
    // Qt's SQL module is torn down.
    if (QCoreApplication::instance())
        qAddPostRoutine(waitForDriver);
}

bool CacheHelper::isOpen() const
{
    return ((d->dbOpen && !d->unread) || d->keptInMemory) && d->opened.size() == int(std::size(kBoxes));
}

int CacheHelper::pendingWrites() const { return int(d->pending.size()); }

Task<void> CacheHelper::initializeHive()
{
    if (!d->opened.isEmpty())
        co_return;
    const QString dir = g_dataDir.isEmpty() ? QDir::tempPath() + QStringLiteral("/zenvoro") : g_dataDir;
    // The store holds the user's position and settings: the user's alone.
    privatefiles::ensurePrivateDir(dir);
    const QString path = dir + QStringLiteral("/store.sqlite");
    const QStringList storeFiles{path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")};
    for (const QString& f : storeFiles)
        privatefiles::restrictFile(f);
    // Writes still waiting for another process to let the store go get a
    // last try when the app ends.
    static bool lastTryRegistered = false;
    if (!lastTryRegistered && QCoreApplication::instance()) {
        lastTryRegistered = true;
        qAddPostRoutine([] {
            if (g_instance)
                g_instance->d->lastTry();
        });
    }
    // SQLite reads a 0-byte file as a new, empty database; but an install that
    // has run once always has the header page, so an empty file means the
    // store was cut short (a full disk, a failed copy) and is treated like
    // any other store that cannot be read.
    const QFileInfo existing(path);
    const bool truncated = existing.exists() && existing.size() == 0;
    QList<Row> carried;
    Found found = Found::Damaged;
    if (truncated)
        log::e(QStringLiteral("[CacheHelper] store file is empty (0 bytes)"));
    else
        found = d->openDatabase(path, &carried);
    QString why;
    switch (found) {
    case Found::Sound:
    case Found::Busy:
        d->dbOpen = true;
        break;
    case Found::Damaged:
        // A corrupt or unreadable store must not stop start-up: keep the bad
        // file for inspection and start with an empty one.
        d->closeDatabase();
        if (const auto aside = moveAside(path, QStringLiteral("corrupt"), &why)) {
            if (d->openFresh(path))
                log::e(QStringLiteral("[CacheHelper] store could not be opened; moved aside to %1 and started empty")
                           .arg(QFileInfo(*aside).fileName()));
            else
                log::e(QStringLiteral("[CacheHelper] store could not be opened; moved aside to %1, and no new one can be "
                                      "made: settings kept in memory for this run")
                           .arg(QFileInfo(*aside).fileName()));
        } else {
            log::e(QStringLiteral("[CacheHelper] store could not be opened, and stays where it is (%1): started empty, "
                                  "settings kept in memory for this run")
                       .arg(why));
        }
        break;
    case Found::Unwritable:
        // Sound but refusing writes: what it holds goes on, in a new store
        // when one can be made beside it, else in memory for this run (then
        // nothing is written to the old one, which refuses it anyway).
        if (const auto aside = moveAside(path, QStringLiteral("unwritable"), &why)) {
            QSqlError error;
            QList<Op> ops;
            for (const Row& r : carried)
                ops.append(Op{false, r.box, r.key, r.value});
            if (d->openFresh(path) && (ops.isEmpty() || d->writeOps(ops, true, &error))) {
                log::e(QStringLiteral("[CacheHelper] store cannot be written; moved aside to %1, and what it holds is "
                                      "carried into a new store")
                           .arg(QFileInfo(*aside).fileName()));
            } else {
                d->closeDatabase();
                d->keptInMemory = true;
                log::e(QStringLiteral("[CacheHelper] store cannot be written; moved aside to %1, and no new one can be "
                                      "made: what it holds is kept in memory for this run")
                           .arg(QFileInfo(*aside).fileName()));
            }
        } else {
            d->keptInMemory = true;
            log::e(QStringLiteral("[CacheHelper] store cannot be written, and no new one can be made in its place (%1): "
                                  "what it holds is kept in memory for this run")
                       .arg(why));
        }
        break;
    case Found::Stuck:
        d->closeDatabase();
        log::e(QStringLiteral("[CacheHelper] store cannot be used here and stays as it is; settings kept in memory for "
                              "this run"));
        break;
    }
    QHash<QString, QHash<QString, QVariant>> loaded;
    if (d->dbOpen) {
        QSqlError error;
        if (const auto rows = d->readRows(&error)) {
            loaded = decodeRows(*rows);
        } else if (isBusy(error)) {
            // Held by another process that lets no one read: it is kept,
            // defaults answer meanwhile, and it is read once it lets go.
            d->unread = true;
            d->armRetry();
            log::console(QStringLiteral("[CacheHelper] store is held by another process and cannot be read yet: kept, "
                                        "read once it lets go"));
        } else {
            log::e(QStringLiteral("[CacheHelper] store could not be read: ") + error.text());
        }
    } else if (d->keptInMemory) {
        loaded = decodeRows(carried);
    }
    for (const char* box : kBoxes) {
        d->boxes.insert(QString::fromLatin1(box), loaded.value(QString::fromLatin1(box)));
        d->opened.insert(QString::fromLatin1(box));
    }
    captureOpenRecency();
    co_return;
}

QVariant CacheHelper::read(const QString& key) const { return d->get(QStringLiteral("generalBox"), key); }
void CacheHelper::write(const QString& key, const QVariant& value) { d->put(QStringLiteral("generalBox"), key, value); }
void CacheHelper::remove(const QString& key) { d->erase(QStringLiteral("generalBox"), key); }

// --- app-open count ---------------------------------------------------------

int CacheHelper::getAppOpenCount()
{
    const QString box = QStringLiteral("appOpenCountKey");
    const int stored = d->integer(box, box, -1);
    if (stored == -1 || stored < 1) {
        d->put(box, box, 1);
        g_isFirstSession = true;
        return 1;
    }
    return stored;
}

bool CacheHelper::isFirstOpen() { return getAppOpenCount() == 1; }

void CacheHelper::incrementAppOpenCount()
{
    const QString box = QStringLiteral("appOpenCountKey");
    const int stored = d->integer(box, box, -1);
    d->put(box, box, stored < 1 ? 1 : stored + 1);
}

bool CacheHelper::isFirstSession() { return g_isFirstSession; }

// --- location -----------------------------------------------------------------

void CacheHelper::saveLocation(double latitude, double longitude)
{
    const QString box = QStringLiteral("lastUserLocation");
    // A position that is not a pair of finite numbers is no position: keep the last good one.
    if (!std::isfinite(latitude) || !std::isfinite(longitude)) {
        log::console(QStringLiteral("[CacheHelper] a position that is not finite was not stored"));
        return;
    }
    d->put(box, box, QVariantList{latitude, longitude});
}

std::optional<Position> CacheHelper::getCachedLocation() const
{
    const QString box = QStringLiteral("lastUserLocation");
    const QVariantList l = d->get(box, box).toList();
    if (l.size() != 2)
        return std::nullopt;
    const double lat = l[0].toDouble(), lon = l[1].toDouble();
    if (!std::isfinite(lat) || !std::isfinite(lon))
        return std::nullopt;
    return Position{lat, lon};
}

// --- dismiss count ------------------------------------------------------------

int CacheHelper::getInterstitialDismissCount()
{
    const QString box = QStringLiteral("dismissCount");
    const int stored = d->integer(box, box, -1);
    if (stored < 0) {
        d->put(box, box, 0);
        return 0;
    }
    return stored;
}

void CacheHelper::incrementInterstitialDismissCount()
{
    const QString box = QStringLiteral("dismissCount");
    d->put(box, box, getInterstitialDismissCount() + 1);
}

bool CacheHelper::isNthDismissAd(int n)
{
    // n == 0 would be a division by zero; no dismissal count is "every 0th".
    if (n == 0)
        return false;
    return getInterstitialDismissCount() % std::abs(n) == 0;
}

void CacheHelper::saveReviewLater() { d->put(QStringLiteral("reviewLater"), QStringLiteral("reviewLater"), true); }

int CacheHelper::getSelectedAvatar() const
{
    return d->integer(QStringLiteral("selectedAvatar"), QStringLiteral("selectedAvatar"), 0);
}
void CacheHelper::setSelectedAvatar(int style) { d->put(QStringLiteral("selectedAvatar"), QStringLiteral("selectedAvatar"), style); }

int CacheHelper::getSelectedCompass() const
{
    return d->integer(QStringLiteral("selectedCompass"), QStringLiteral("selectedCompass"), 1);
}
void CacheHelper::setSelectedCompass(int design)
{
    d->put(QStringLiteral("selectedCompass"), QStringLiteral("selectedCompass"), design);
}

bool CacheHelper::vibrationStatus() const
{
    const QVariant v = d->get(QStringLiteral("vibration"), QStringLiteral("vibration"));
    return v.typeId() == QMetaType::Bool ? v.toBool() : true;
}
void CacheHelper::changeVibration(bool on) { d->put(QStringLiteral("vibration"), QStringLiteral("vibration"), on); }

bool CacheHelper::isConsentSelected() const
{
    const QVariant v = d->get(QStringLiteral("isConsentSelected"), QStringLiteral("isConsentSelected"));
    return v.typeId() == QMetaType::Bool && v.toBool();
}
void CacheHelper::changeConsentStatus(bool selected)
{
    d->put(QStringLiteral("isConsentSelected"), QStringLiteral("isConsentSelected"), selected);
}

int CacheHelper::getNewFeatureIndex() const
{
    return d->integer(QStringLiteral("newFeatureIndex"), QStringLiteral("newFeatureIndex"), 2);
}
void CacheHelper::setNewFeatureIndex(int index)
{
    d->put(QStringLiteral("newFeatureIndex"), QStringLiteral("newFeatureIndex"), index);
}

// --- remote-value cache -------------------------------------------------------

QVariantMap CacheHelper::getFirestoreRemoteMap() const
{
    return d->get(QStringLiteral("firestoreData"), QStringLiteral("firestoreRemoteMap")).toMap();
}
void CacheHelper::setFirestoreRemoteMap(const QVariantMap& map)
{
    d->put(QStringLiteral("firestoreData"), QStringLiteral("firestoreRemoteMap"), map);
}

std::optional<QDateTime> CacheHelper::getFirestoreCachedDate(bool* malformed) const
{
    if (malformed)
        *malformed = false;
    const QVariant v = d->get(QStringLiteral("firestoreData"), QStringLiteral("firestoreCachedDate"));
    if (!v.isValid())
        return std::nullopt;
    const QString text = v.toString();
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODate);
    if (v.typeId() != QMetaType::QString || !dt.isValid()) {
        if (malformed)
            *malformed = true;
        return std::nullopt;
    }
    if (dt.timeSpec() == Qt::LocalTime)
        dt = QDateTime(dt.date(), dt.time(), Clock::instance().timeZone());
    return dt;
}

Task<void> CacheHelper::setFirestoreCachedDate(const QDateTime& date)
{
    // With its UTC offset: read after a change of time zone it is still the
    // same instant (a zone-less local time would move with the zone and the
    // next sync could skip the documents changed in between).
    d->put(QStringLiteral("firestoreData"), QStringLiteral("firestoreCachedDate"), isoLocalWithOffset(date));
    co_return;
}

QMap<QString, QString> CacheHelper::getFirestoreCachedDeviceValues() const
{
    QMap<QString, QString> out{{QStringLiteral("platform"), QStringLiteral("ios")},
                               {QStringLiteral("version"), QStringLiteral("default")},
                               {QStringLiteral("country"), QStringLiteral("default")},
                               {QStringLiteral("language"), QStringLiteral("default")}};
    const QVariant v = d->get(QStringLiteral("firestoreData"), QStringLiteral("firestoreCachedDeviceValues"));
    if (v.typeId() != QMetaType::QVariantMap)
        return out;
    const QVariantMap m = v.toMap();
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        if (it.value().typeId() == QMetaType::QString)
            out.insert(it.key(), it.value().toString());
    return out;
}

Task<void> CacheHelper::setFirestoreCachedDeviceValues(const QMap<QString, QString>& values)
{
    QVariantMap m;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        m.insert(it.key(), it.value());
    d->put(QStringLiteral("firestoreData"), QStringLiteral("firestoreCachedDeviceValues"), m);
    co_return;
}

// --- location records -----------------------------------------------------------

Task<void> CacheHelper::saveAwsUserModel(const QJsonObject& record)
{
    const QString box = QStringLiteral("awsUserInformation");
    if (!d->opened.contains(box)) {
        log::d(QStringLiteral("AWS user information box is not initialized"));
        co_return;
    }
    QString userId = record.value(QStringLiteral("userId")).toString();
    if (userId.isEmpty())
        userId = QStringLiteral("default");
    QVariantList list;
    for (const QVariant& e : d->get(box, userId).toList())
        if (e.typeId() == QMetaType::QVariantMap)
            list.append(e);
    list.append(record.toVariantMap());
    d->put(box, userId, list);
    co_return;
}

QMap<QString, QList<QJsonObject>> CacheHelper::getAwsUserModel() const
{
    QMap<QString, QList<QJsonObject>> out;
    const QString box = QStringLiteral("awsUserInformation");
    const auto all = d->boxes.value(box);
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QVariantList)
            continue;
        QList<QJsonObject> records;
        for (const QVariant& e : it.value().toList())
            if (e.typeId() == QMetaType::QVariantMap)
                records.append(QJsonObject::fromVariantMap(e.toMap()));
        out.insert(it.key(), records);
    }
    return out;
}

Task<void> CacheHelper::clearAwsUserModel()
{
    d->clearBox(QStringLiteral("awsUserInformation"));
    co_return;
}

namespace {
QDateTime recordTime(const QVariant& record)
{
    QDateTime t = QDateTime::fromString(record.toMap().value(QStringLiteral("timestampIso")).toString(), Qt::ISODateWithMs);
    return t.isValid() ? t.toUTC() : QDateTime();
}
} // namespace

Task<void> CacheHelper::removeAwsUserRecords(const QMap<QString, QList<QJsonObject>>& sent)
{
    const QString box = QStringLiteral("awsUserInformation");
    if (!d->opened.contains(box))
        co_return;
    QMap<QString, QVariantList> changed;
    for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
        QVariantList stored = d->get(box, it.key()).toList();
        for (const QJsonObject& record : it.value()) {
            for (qsizetype i = 0; i < stored.size(); ++i) {
                if (stored.at(i).typeId() == QMetaType::QVariantMap
                    && QJsonObject::fromVariantMap(stored.at(i).toMap()) == record) {
                    stored.removeAt(i);
                    break;
                }
            }
        }
        changed.insert(it.key(), stored);
    }
    d->writeGroups(box, changed);
    co_return;
}

int CacheHelper::boundAwsUserModel(int maxCount, const QDateTime& oldestUtc)
{
    const QString box = QStringLiteral("awsUserInformation");
    if (!d->opened.contains(box))
        return 0;
    struct Ref {
        QDateTime at; // invalid: unknown, counted as oldest
        QString group;
        qsizetype index;
    };
    QList<Ref> kept;
    QMap<QString, QVariantList> groups;
    int dropped = 0;
    const auto all = d->boxes.value(box);
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QVariantList)
            continue;
        const QVariantList list = it.value().toList();
        groups.insert(it.key(), list);
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QDateTime at = recordTime(list.at(i));
            if (list.at(i).typeId() != QMetaType::QVariantMap || (at.isValid() && at < oldestUtc)) {
                ++dropped;
                continue;
            }
            kept.append({at, it.key(), i});
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Ref& a, const Ref& b) {
        if (a.at.isValid() != b.at.isValid())
            return !a.at.isValid();
        return a.at < b.at;
    });
    const qsizetype excess = std::max<qsizetype>(0, kept.size() - std::max(0, maxCount));
    dropped += int(excess);
    if (dropped == 0)
        return 0;
    QMap<QString, QVariantList> out;
    QMap<QString, QList<qsizetype>> keep;
    for (qsizetype k = excess; k < kept.size(); ++k)
        keep[kept.at(k).group].append(kept.at(k).index);
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        QList<qsizetype> idx = keep.value(it.key());
        std::sort(idx.begin(), idx.end()); // stored order stays
        QVariantList list;
        for (qsizetype i : idx)
            list.append(it.value().at(i));
        out.insert(it.key(), list);
    }
    d->writeGroups(box, out);
    return dropped;
}

std::optional<QString> CacheHelper::languageOverride() const { return d->text(QStringLiteral("languageOverride")); }
void CacheHelper::setLanguageOverride(const QString& code) { write(QStringLiteral("languageOverride"), code); }

// --- open recency -------------------------------------------------------------

void CacheHelper::captureOpenRecency()
{
    if (d->openRecency)
        return;
    const QDateTime now = Clock::instance().now();
    const auto previous = d->date(QStringLiteral("lastAppOpenAt"));
    QString bucket = QStringLiteral("unknown");
    if (previous) {
        const qint64 diffMs = previous->msecsTo(now);
        if (diffMs >= 0) {
            const qint64 days = diffMs / 86400000; // whole days, truncated
            if (days <= 1)
                bucket = QStringLiteral("0_1d");
            else if (days <= 7)
                bucket = QStringLiteral("2_7d");
            else if (days <= 30)
                bucket = QStringLiteral("8_30d");
            else if (days <= 90)
                bucket = QStringLiteral("31_90d");
            else
                bucket = QStringLiteral("90_plus");
        }
    }
    d->openRecency = bucket;
    write(QStringLiteral("lastAppOpenAt"), isoLocal(now));
}

std::optional<QString> CacheHelper::openRecency() const { return d->openRecency; }

int CacheHelper::bumpAndGetDailyOpenCount()
{
    const QDate today = Clock::instance().now().date();
    const QString key = QStringLiteral("%1-%2-%3").arg(today.year()).arg(today.month()).arg(today.day());
    int count = 1;
    if (d->text(QStringLiteral("dailyOpenDate")) == key)
        count = d->integer(QStringLiteral("generalBox"), QStringLiteral("dailyOpenCount"), 0) + 1;
    write(QStringLiteral("dailyOpenDate"), key);
    write(QStringLiteral("dailyOpenCount"), count);
    return count;
}

// --- review prompts, ads, crash --------------------------------------------------

bool CacheHelper::hasRatedOrSharedReview() const { return d->mark(QStringLiteral("hasRatedOrSharedReview")); }
void CacheHelper::setRatedOrSharedReview() { write(QStringLiteral("hasRatedOrSharedReview"), true); }
std::optional<QDateTime> CacheHelper::getLastRatingPromptDate() const { return d->date(QStringLiteral("lastRatingPromptDate")); }
void CacheHelper::setLastRatingPromptDate(const QDateTime& dt) { write(QStringLiteral("lastRatingPromptDate"), isoLocalWithOffset(dt)); }
int CacheHelper::getRatingPromptCount() const { return d->integer(QStringLiteral("generalBox"), QStringLiteral("ratingPromptCount"), 0); }
void CacheHelper::incrementRatingPromptCount() { write(QStringLiteral("ratingPromptCount"), getRatingPromptCount() + 1); }
std::optional<QDateTime> CacheHelper::getLastAdDismissedAt() const { return d->date(QStringLiteral("lastAdDismissedAt")); }
void CacheHelper::setLastAdDismissedAt(const QDateTime& dt) { write(QStringLiteral("lastAdDismissedAt"), isoLocalWithOffset(dt)); }
void CacheHelper::setLastCrashAt(const QDateTime& dt) { write(QStringLiteral("lastCrashAt"), isoLocalWithOffset(dt)); }

// --- onboarding, map, device, AR ------------------------------------------------

bool CacheHelper::isOnboardingCompassPathStarted() const { return d->mark(QStringLiteral("onboardingCompassPathStarted")); }
void CacheHelper::markOnboardingCompassPathStarted() { write(QStringLiteral("onboardingCompassPathStarted"), true); }
bool CacheHelper::isOnboardingMapPathStarted() const { return d->mark(QStringLiteral("onboardingMapPathStarted")); }
void CacheHelper::markOnboardingMapPathStarted() { write(QStringLiteral("onboardingMapPathStarted"), true); }
bool CacheHelper::hasCompletedOnboardingCalibration() const { return d->mark(QStringLiteral("hasCompletedOnboardingCalibration")); }
void CacheHelper::setCalibrationCompleted() { write(QStringLiteral("hasCompletedOnboardingCalibration"), true); }

std::optional<QString> CacheHelper::getMapDisplayMode() const { return d->text(QStringLiteral("mapDisplayMode")); }
void CacheHelper::setMapDisplayMode(const QString& mode) { write(QStringLiteral("mapDisplayMode"), mode); }
std::optional<QString> CacheHelper::getDeviceTier() const { return d->text(QStringLiteral("deviceTier")); }
void CacheHelper::setDeviceTier(const QString& tier) { write(QStringLiteral("deviceTier"), tier); }
std::optional<QString> CacheHelper::getSeccadeTheme() const { return d->text(QStringLiteral("seccadeTheme")); }
void CacheHelper::setSeccadeTheme(const QString& theme) { write(QStringLiteral("seccadeTheme"), theme); }
bool CacheHelper::hasSeenArUprightIntro() const { return d->mark(QStringLiteral("arUprightIntroShown")); }
void CacheHelper::setArUprightIntroShown() { write(QStringLiteral("arUprightIntroShown"), true); }

std::optional<QVariantMap> CacheHelper::getIstiwaEventRecordPending() const
{
    const QVariant v = read(QStringLiteral("istiwaEventRecordPending"));
    if (v.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return v.toMap();
}
void CacheHelper::setIstiwaEventRecordPending(const QVariantMap& record) { write(QStringLiteral("istiwaEventRecordPending"), record); }
Task<void> CacheHelper::clearIstiwaEventRecordPending()
{
    remove(QStringLiteral("istiwaEventRecordPending"));
    co_return;
}
bool CacheHelper::hasUploadedIstiwaCapture() const { return d->mark(QStringLiteral("istiwaCaptureUploaded")); }
void CacheHelper::setIstiwaCaptureUploaded() { write(QStringLiteral("istiwaCaptureUploaded"), true); }

// --- push ---------------------------------------------------------------------

std::optional<QString> CacheHelper::pushTokenLastSent() const { return d->text(QStringLiteral("pushTokenLastSent")); }
void CacheHelper::setPushTokenLastSent(const QString& v) { write(QStringLiteral("pushTokenLastSent"), v); }
std::optional<QDateTime> CacheHelper::pushTokenLastSentAt() const { return d->date(QStringLiteral("pushTokenLastSentAt")); }
void CacheHelper::setPushTokenLastSentAt(const QDateTime& v) { write(QStringLiteral("pushTokenLastSentAt"), isoLocalWithOffset(v)); }
std::optional<QString> CacheHelper::pushTokenLastSignature() const { return d->text(QStringLiteral("pushTokenLastSignature")); }
void CacheHelper::setPushTokenLastSignature(const QString& v) { write(QStringLiteral("pushTokenLastSignature"), v); }
std::optional<QString> CacheHelper::lastPushOpenMessageId() const { return d->text(QStringLiteral("lastPushOpenMessageId")); }
void CacheHelper::setLastPushOpenMessageId(const QString& v) { write(QStringLiteral("lastPushOpenMessageId"), v); }

// --- update gate ----------------------------------------------------------------

std::optional<QString> CacheHelper::updateGateShownVersion() const { return d->text(QStringLiteral("updateGateShownVersion")); }
void CacheHelper::setUpdateGateShownVersion(const QString& v) { write(QStringLiteral("updateGateShownVersion"), v); }
std::optional<QString> CacheHelper::updateGateShownMode() const { return d->text(QStringLiteral("updateGateShownMode")); }
void CacheHelper::setUpdateGateShownMode(const QString& v) { write(QStringLiteral("updateGateShownMode"), v); }
std::optional<QString> CacheHelper::updateGateSoftShownDate() const { return d->text(QStringLiteral("updateGateSoftShownDate")); }
void CacheHelper::setUpdateGateSoftShownDate(const QString& v) { write(QStringLiteral("updateGateSoftShownDate"), v); }
std::optional<QString> CacheHelper::updateGateTestVersion() const { return d->text(QStringLiteral("updateGateTestVersion")); }
std::optional<QString> CacheHelper::updateGateTestPlayOutcome() const { return d->text(QStringLiteral("updateGateTestPlayOutcome")); }
bool CacheHelper::updateGateTestSkipPlay() const { return d->mark(QStringLiteral("updateGateTestSkipPlay")); }
std::optional<QString> CacheHelper::updateGateTestScenario() const { return d->text(QStringLiteral("updateGateTestScenario")); }

// --- in-app event state ---------------------------------------------------------

std::optional<QDateTime> CacheHelper::getIaeLastShown(const QString& ns) const { return d->date(ns + QStringLiteral("_last")); }
Task<void> CacheHelper::setIaeLastShown(const QString& ns, const QDateTime& dt)
{
    write(ns + QStringLiteral("_last"), isoLocalWithOffset(dt));
    co_return;
}
int CacheHelper::getIaeImpressionCount(const QString& ns) const
{
    return d->integer(QStringLiteral("generalBox"), ns + QStringLiteral("_imp"), 0);
}
Task<void> CacheHelper::incrementIaeImpression(const QString& ns)
{
    write(ns + QStringLiteral("_imp"), getIaeImpressionCount(ns) + 1);
    co_return;
}
bool CacheHelper::isIaeDismissed(const QString& ns) const { return d->mark(ns + QStringLiteral("_dismissed")); }
Task<void> CacheHelper::setIaeDismissed(const QString& ns)
{
    write(ns + QStringLiteral("_dismissed"), true);
    co_return;
}

void CacheHelper::clearStaleIaeKeys(const QString& eventNamespace)
{
    const QString keep = eventNamespace + QLatin1Char('_');
    const QStringList keys = d->boxes.value(QStringLiteral("generalBox")).keys();
    for (const QString& k : keys)
        if (k.startsWith(QLatin1String("iae_")) && !k.startsWith(keep))
            remove(k);
}

} // namespace zenvoro
