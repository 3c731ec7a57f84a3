/*
 * Passes log lines to an optional sink and to stderr, and cuts URLs down for logging.
 */
#include "runtime/log.h"
#include <QUrl>
#include <cstdio>

namespace zenvoro::log {

namespace {
Sink& sink()
{
    // A function-local static, so logging from another file's static initialiser finds a
    // constructed sink.
    static Sink s;
    return s;
}

void write(Level level, const QString& line)
{
    if (sink())
        sink()(level, line);
    const QByteArray bytes = line.toUtf8();
    // The line is an argument and not the format, so a % in it prints as it is.
    std::fprintf(stderr, "%s\n", bytes.constData());
}
} // namespace

bool developerLogEnabled()
{
#ifdef ZENVORO_RELEASE
    return false;
#else
    return true;
#endif
}

void d(const QString& line)
{
    if (developerLogEnabled())
        write(Level::Developer, line);
    else if (sink())
        sink()(Level::Developer, QString()); // keeps counts honest in tests, nothing printed
}

void console(const QString& line) { write(Level::Console, line); }

void e(const QString& line) { write(Level::Error, QStringLiteral("LOG E: ") + line); }

void setSink(Sink s) { sink() = std::move(s); }

QString redactUrl(const QString& url)
{
    QUrl u(url);
    if (!u.isValid())
        return QStringLiteral("<invalid url>");
    return u.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

QString hostOnly(const QString& url)
{
    const QUrl u(url);
    // Text such as a/b parses as a valid relative URL, so the host is tested as well. An explicit
    // port, say 8443, stays in the result.
    if (!u.isValid() || u.host().isEmpty())
        return QStringLiteral("<invalid url>");
    return u.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

} // namespace zenvoro::log
