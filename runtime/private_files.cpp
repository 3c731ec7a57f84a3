#include "runtime/private_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace zenvoro::privatefiles {

void restrictNewFiles() { ::umask(077); }

namespace {
// A directory of this user that others share with it (sticky, like /tmp) is
// not the app's to narrow; one of someone else is not either.
bool isOursToNarrow(const struct stat& st) { return st.st_uid == ::geteuid() && !(st.st_mode & S_ISVTX); }

// The directory that `dir` names once links are resolved, made when missing.
// Empty when it cannot be made or is not a directory.
QByteArray existingDir(const QString& dir)
{
    if (dir.isEmpty())
        return {};
    const QString clean = QDir::cleanPath(dir);
    QByteArray path = QFile::encodeName(clean);
    struct stat st{};
    if (::lstat(path.constData(), &st) != 0) {
        const QString parent = QFileInfo(clean).absolutePath();
        if (parent != clean && !QDir().mkpath(parent))
            return {};
        // mkdir obeys the umask, which can only narrow 0700.
        if (::mkdir(path.constData(), 0700) != 0 && ::lstat(path.constData(), &st) != 0)
            return {};
    }
    // A link (or a path through one) is checked where it leads: narrowing the
    // link itself would leave the files behind it open to everybody.
    char resolved[PATH_MAX];
    if (!::realpath(path.constData(), resolved))
        return {};
    path = QByteArray(resolved);
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return path;
}

bool narrowDir(const QByteArray& path)
{
    struct stat st{};
    if (::stat(path.constData(), &st) != 0)
        return false;
    if (isOursToNarrow(st) && (st.st_mode & 0777) != 0700)
        ::chmod(path.constData(), 0700);
    return isOursToNarrow(st);
}
} // namespace

bool ensurePrivateDir(const QString& dir)
{
    const QByteArray path = existingDir(dir);
    if (path.isEmpty())
        return false;
    narrowDir(path);
    return true;
}

bool ensurePrivateDataDir(const QString& dir)
{
    const QByteArray path = existingDir(dir);
    if (path.isEmpty())
        return false;
    if (!narrowDir(path))
        return true; // a shared directory: what else is in it is not ours to change
    // Files another build, a library (settings, save files) or an older
    // version made keep their mode when rewritten: narrow them all here.
    QDirIterator it(QFile::decodeName(path), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QByteArray entry = QFile::encodeName(it.next());
        struct stat st{};
        if (::lstat(entry.constData(), &st) != 0 || st.st_uid != ::geteuid())
            continue;
        if (S_ISDIR(st.st_mode) && (st.st_mode & 0777) != 0700)
            ::chmod(entry.constData(), 0700);
        else if (S_ISREG(st.st_mode))
            restrictFile(QFile::decodeName(entry));
    }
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
