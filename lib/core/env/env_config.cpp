/*
 * Looks a key up in the process environment first and then in a KEY=VALUE file. The file is parsed
 * at the first lookup that gets that far, and the result is held until the path is set again or a
 * reset is made. One mutex guards the path and the parsed values.
 */
#include "lib/core/env/env_config.h"
#include "runtime/log.h"

#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <optional>

namespace zenvoro {

namespace {
QMutex g_mutex;
QString g_configFile;
// No value means "not read yet"; an empty map means "read, nothing found".
std::optional<QMap<QString, QString>> g_fileValues;

// Needs g_mutex held by the caller, as does fileValues().
QString resolvedPath()
{
    if (!g_configFile.isEmpty())
        return g_configFile;
    return qEnvironmentVariable("ZENVORO_ENV_FILE");
}

// Reads the file once. Only the path and counts are logged, never a value.
const QMap<QString, QString>& fileValues()
{
    if (g_fileValues)
        return *g_fileValues;
    // Set before the file is touched, so a missing or unreadable file is remembered as empty and
    // not tried again at each lookup.
    g_fileValues.emplace();
    const QString path = resolvedPath();
    if (path.isEmpty())
        return *g_fileValues;
    QFile f(path);
    if (!f.exists()) {
        log::d(QStringLiteral("[Env] no configuration file at %1; unset values stay empty").arg(path));
        return *g_fileValues;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        log::console(QStringLiteral("[Env] cannot read configuration file %1").arg(path));
        return *g_fileValues;
    }
    int bad = 0;
    *g_fileValues = EnvConfig::parse(f.readAll(), &bad);
    log::d(QStringLiteral("[Env] read %1 configuration entries from %2").arg(g_fileValues->size()).arg(path));
    if (bad > 0)
        log::console(QStringLiteral("[Env] %1 malformed line(s) skipped in %2").arg(bad).arg(path));
    return *g_fileValues;
}
} // namespace

// Drops the parsed values so the next lookup reads the new file; values Env has already kept don't
// change.
void EnvConfig::setConfigFile(const QString& path)
{
    QMutexLocker lock(&g_mutex);
    g_configFile = path;
    g_fileValues.reset();
}

QString EnvConfig::configFile()
{
    QMutexLocker lock(&g_mutex);
    return resolvedPath();
}

QString EnvConfig::value(const QString& key)
{
    // The environment wins over the file, so a deployment can override a
    // single value without editing the file.
    const QByteArray fromEnv = qgetenv(key.toLatin1().constData());
    // A variable that is set but empty counts as unset and falls through to the file.
    if (!fromEnv.isEmpty())
        return QString::fromUtf8(fromEnv).trimmed();
    QMutexLocker lock(&g_mutex);
    return fileValues().value(key);
}

QMap<QString, QString> EnvConfig::parse(const QByteArray& text, int* badLines)
{
    static const QRegularExpression keyPattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*")));
    QMap<QString, QString> out;
    int bad = 0;
    // Splitting at '\n' leaves the '\r' of Windows line ends, which trimmed() removes.
    for (const QByteArray& raw : text.split('\n')) {
        QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1String("export ")))
            line = line.mid(7).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Without '=' the key stays empty, so the line is counted as malformed below.
        const QString key = eq < 0 ? QString() : line.left(eq).trimmed();
        if (key.isEmpty() || !keyPattern.match(key).hasMatch()) {
            ++bad;
            continue;
        }
        QString value = line.mid(eq + 1).trimmed();
        // The length check keeps a lone quote from matching itself. For export A="x=y" the first
        // '=' splits off A, and the value becomes x=y.
        if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        // A key that appears twice keeps its last value.
        out.insert(key, value);
    }
    if (badLines)
        *badLines = bad;
    return out;
}

void EnvConfig::resetForTests()
{
    QMutexLocker lock(&g_mutex);
    g_configFile.clear();
    g_fileValues.reset();
}

} // namespace zenvoro
