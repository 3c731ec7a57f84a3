#include "runtime/private_files.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace zenvoro::privatefiles {

void restrictNewFiles() { ::umask(077); }

bool ensurePrivateDir(const QString& dir)
{
    if (dir.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(QDir::cleanPath(dir));
    struct stat st{};
    if (::lstat(path.constData(), &st) != 0) {
        const QString parent = QFileInfo(QDir::cleanPath(dir)).absolutePath();
        if (parent != QDir::cleanPath(dir) && !QDir().mkpath(parent))
            return false;
        if (::mkdir(path.constData(), 0700) != 0 && ::lstat(path.constData(), &st) != 0)
            return false;
        // mkdir obeys the umask, which can only narrow 0700; say it anyway in
        // case the directory appeared between the two calls.
        if (::lstat(path.constData(), &st) != 0)
            return false;
    }
    if (S_ISLNK(st.st_mode)) {
        // A link to a directory is used as given; what it points at decides.
        if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
        return true;
    }
    if (!S_ISDIR(st.st_mode))
        return false;
    if (st.st_uid == ::geteuid() && !(st.st_mode & S_ISVTX) && (st.st_mode & 0777) != 0700)
        ::chmod(path.constData(), 0700);
    return true;
}

bool restrictFile(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    struct stat st{};
    if (::lstat(p.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return true;
    if ((st.st_mode & 0777) == 0600)
        return true;
    return ::chmod(p.constData(), 0600) == 0;
}

int modeOf(const QString& path)
{
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

} // namespace zenvoro::privatefiles
