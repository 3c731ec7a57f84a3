/*
 * Stores named suites of settings as JSON files, behind a cache keyed by file path that all
 * UserDefaults objects share. Reads go through data(), which loads a suite on first use; each
 * setter changes the cached object and then writes the whole suite with save(). File failures are
 * logged rather than returned, and synchronize answers how the last write went.
 */
#include "watch/platform/user_defaults.h"
#include "runtime/log.h"
#include "runtime/private_files.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <cmath>

namespace zenvoro::watch {

namespace {
struct Store {
    QString dir;
    QHash<QString, QJsonObject> suites; // by file path
    QHash<QString, bool> lastWriteOk;
};
Store& store()
{
    static Store s;
    return s;
}

// The suite name becomes a file name. Refusing slashes and a leading dot keeps out names such as
// "a/b" and "..", which would point outside the storage directory.
bool validSuiteName(const QString& s)
{
    if (s.isEmpty() || s.size() > 100 || s.startsWith(QLatin1Char('.')))
        return false;
    for (QChar c : s)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-')))
            return false;
    return true;
}
} // namespace

UserDefaults::UserDefaults(QString suiteName) : _suite(std::move(suiteName))
{
    if (!validSuiteName(_suite)) {
        log::console(QStringLiteral("Watch: invalid defaults suite name; using the app group"));
        _suite = kAppGroupSuite;
    }
}

void UserDefaults::setStorageDirectory(const QString& dir)
{
    store().dir = dir;
    // Drops what was loaded, so the next access reads from disk.
    store().suites.clear();
}

QString UserDefaults::storageDirectory() { return store().dir.isEmpty() ? QDir::currentPath() : store().dir; }

void UserDefaults::resetCache() { store().suites.clear(); }

QString UserDefaults::filePath() const { return storageDirectory() + QLatin1Char('/') + _suite + QStringLiteral(".json"); }

// Use the returned reference at once: loading another suite inserts into the hash and may move its
// entries.
QJsonObject& UserDefaults::data() const
{
    const QString path = filePath();
    auto it = store().suites.find(path);
    if (it != store().suites.end())
        return *it;
    QJsonObject obj;
    privatefiles::restrictFile(path); // a suite an older build left readable by others
    QFile f(path);
    if (f.exists()) {
        if (f.open(QIODevice::ReadOnly)) {
            QJsonParseError err;
            const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
            if (err.error == QJsonParseError::NoError && doc.isObject())
                obj = doc.object();
            else
                log::console(QStringLiteral("Watch: defaults file is unreadable; starting empty"));
        } else {
            log::console(QStringLiteral("Watch: cannot open defaults file"));
        }
    }
    // An empty object is cached too, so a missing or unreadable file is not tried again until the
    // cache is cleared.
    return *store().suites.insert(path, obj);
}

void UserDefaults::save()
{
    const QString path = filePath();
    privatefiles::ensurePrivateDir(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the old one on commit, so a failed save
    // leaves the earlier settings in place. commit also fails after a write error, which is why
    // write's result is not tested.
    QSaveFile f(path);
    bool ok = f.open(QIODevice::WriteOnly);
    if (ok) {
        f.write(QJsonDocument(data()).toJson(QJsonDocument::Indented));
        ok = f.commit();
    }
    // The saved file keeps the mode of the one it replaced: narrow it.
    if (ok)
        privatefiles::restrictFile(path);
    if (!ok)
        log::console(QStringLiteral("Watch: cannot write defaults file"));
    store().lastWriteOk.insert(path, ok);
}

bool UserDefaults::contains(const QString& key) const { return data().contains(key); }

qint64 UserDefaults::integer(const QString& key) const
{
    const QJsonValue v = data().value(key);
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    // JSON numbers are doubles, and up to 2^53 each whole number is exact. 2.5 or 1e300 gives 0,
    // as a missing key does; contains tells a missing key from a stored 0.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9007199254740992.0)
        return 0;
    return qint64(d);
}

bool UserDefaults::boolean(const QString& key) const
{
    const QJsonValue v = data().value(key);
    // Nothing is converted: a stored 1 or "true" reads as false.
    return v.isBool() && v.toBool();
}

QStringList UserDefaults::stringArray(const QString& key) const
{
    QStringList out;
    const QJsonValue v = data().value(key);
    if (!v.isArray())
        return out;
    // Elements that are not strings are dropped: ["a", 1, "b"] gives a and b.
    for (const QJsonValue& e : v.toArray())
        if (e.isString())
            out << e.toString();
    return out;
}

void UserDefaults::setInteger(const QString& key, qint64 value)
{
    data().insert(key, value);
    save();
}

void UserDefaults::setBoolean(const QString& key, bool value)
{
    data().insert(key, value);
    save();
}

void UserDefaults::setStringArray(const QString& key, const QStringList& value)
{
    data().insert(key, QJsonArray::fromStringList(value));
    save();
}

void UserDefaults::remove(const QString& key)
{
    data().remove(key);
    save();
}

// Writes nothing, since each setter has already saved; a suite not yet written counts as true.
bool UserDefaults::synchronize() const { return store().lastWriteOk.value(filePath(), true); }

} // namespace zenvoro::watch
