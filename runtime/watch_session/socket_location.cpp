/*
 * Builds the socket's path: the name is checked first, then a directory is found for it, the
 * runtime directory from the environment or else a fallback under the temp directory. A failure
 * comes back as an empty string, with the reason in `error` if the caller passed one. Asking for a
 * path can create the fallback directory or change its mode.
 */
#include "runtime/watch_session/socket_location.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace zenvoro::watchsession {

namespace {
// A directory only this user can enter. A wider one of ours is narrowed.
bool isPrivateDir(const QByteArray& path, bool narrow, QString* why)
{
    struct stat st{};
    // lstat() looks at the entry itself, so a link is refused even when it leads to a private
    // directory.
    if (::lstat(path.constData(), &st) != 0) {
        *why = QStringLiteral("missing");
        return false;
    }
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) {
        *why = QStringLiteral("not a directory");
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        *why = QStringLiteral("belongs to another user");
        return false;
    }
    // Any bit for group or others counts: 0755 & 077 leaves 055, so the directory is narrowed or
    // refused, while 0700 leaves 0.
    if ((st.st_mode & 077) != 0) {
        if (!narrow || ::chmod(path.constData(), 0700) != 0) {
            *why = QStringLiteral("open to other users");
            return false;
        }
    }
    return true;
}
} // namespace

QString privateRuntimeDir(QString* error)
{
    QString why;
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    // This directory is checked but not changed; when it does not pass, the fallback is tried.
    if (!xdg.isEmpty() && xdg.startsWith('/') && isPrivateDir(xdg, false, &why))
        return QFile::decodeName(xdg);

    const QString fallback = QDir::tempPath() + QStringLiteral("/zenvoro-") + QString::number(::geteuid());
    const QByteArray path = QFile::encodeName(fallback);
    // EEXIST is fine, as an earlier call may have made the directory; isPrivateDir() below decides
    // whether it can be used.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(fallback);
        return {};
    }
    if (!isPrivateDir(path, true, &why)) {
        if (error)
            *error = QStringLiteral("%1 is not a private directory (%2)").arg(fallback, why);
        return {};
    }
    return fallback;
}

bool isSocketName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1String("..")) && !name.contains(QChar(0));
}

QString socketNameRule() { return QStringLiteral("a plain name: not empty, without \"/\" or \"..\""); }

QString socketPath(const QString& name, QString* error)
{
    // Only a whole ".." component is refused here: "/tmp/a..b" is returned as given, while
    // "/tmp/../b" goes on to isSocketName() and fails there on its "/".
    if (name.startsWith(QLatin1Char('/')) && !name.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return name;
    if (!isSocketName(name)) {
        if (error)
            *error = QStringLiteral("%1 is not a socket name (%2)").arg(name, socketNameRule());
        return {};
    }
    const QString dir = privateRuntimeDir(error);
    // privateRuntimeDir() has already filled in `error`.
    if (dir.isEmpty())
        return {};
    return dir + QLatin1Char('/') + name;
}

} // namespace zenvoro::watchsession
