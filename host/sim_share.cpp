// Simulated share sheet and photo library. A shared or saved file is written
// to <data dir>/shared/ (so a person can open it) and reported as a line of the
// events file: {"type":"share","result":...,"files":[...],"text":...} or
// {"type":"save_image","file":...}.
//
// Options: --set share=completed|dismissed|unavailable   what the user does
//          --set save_image=ok|fail
#include "host/events_log.h"
#include "host/simulated_platform.h"
#include "lib/platform/share_platform.h"
#include "runtime/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace zenvoro::host {

namespace {

// Both calls store their files through _write(), which returns the path, or an empty string on
// failure.
class SimShare : public SharePlatform {
public:
    SimShare(const HostOptions& options, const QString& dataDir)
        : _answer(options.value(QStringLiteral("share"))),
          _saveFails(options.value(QStringLiteral("save_image")) == QLatin1String("fail")),
          _dir(QDir(dataDir.isEmpty() ? QDir::tempPath() : dataDir).filePath(QStringLiteral("shared")))
    {
    }

    Task<ShareResult> share(const QList<SharedFile>& files, const QString& text) override
    {
        // Returns before anything is written or logged, so an unavailable sheet leaves no trace in
        // the events file.
        if (_answer == QLatin1String("unavailable"))
            return Task<ShareResult>::fromValue(ShareResult::Unavailable);
        QJsonArray written;
        // Files are written for a dismissed sheet too. One that fails adds an empty string, so the
        // list keeps the order and length of the files given.
        for (const SharedFile& f : files)
            written.append(_write(f));
        // Only "dismissed" dismisses; an unset or unknown option counts as completed.
        const bool completed = _answer != QLatin1String("dismissed");
        EventsLog::instance().write(QStringLiteral("share"), {{QStringLiteral("result"), completed ? "completed" : "dismissed"},
                                                              {QStringLiteral("files"), written},
                                                              {QStringLiteral("text"), text}});
        log::console(QStringLiteral("[Host] share sheet %1").arg(completed ? "completed" : "dismissed"));
        return Task<ShareResult>::fromValue(completed ? ShareResult::Completed : ShareResult::Dismissed);
    }

    Task<bool> saveImage(const SharedFile& image) override
    {
        if (_saveFails)
            return Task<bool>::fromValue(false);
        const QString path = _write(image);
        // When the write itself fails, the line is still logged with an empty file and the result
        // is false. With save_image=fail there is no line at all.
        EventsLog::instance().write(QStringLiteral("save_image"), {{QStringLiteral("file"), path}});
        return Task<bool>::fromValue(!path.isEmpty());
    }

private:
    QString _write(const SharedFile& f)
    {
        QDir().mkpath(_dir);
        // Set on every write, so a folder that already existed is also narrowed to its owner.
        QFile::setPermissions(_dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Only the file name is taken from the app, never a path.
        QString name = QFileInfo(f.fileName).fileName();
        // Catches an empty name, hidden files and "..", which fileName() lets through.
        // "../../x/photo.png" has already become "photo.png" here.
        if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
            name = QStringLiteral("shared.bin");
        // The counter keeps equal names apart: two photo.png become 1-photo.png and 2-photo.png.
        // It restarts with each object, so a later run in the same folder overwrites them. The
        // name is filled in last, so a "%1" in it stays as it is.
        const QString path = QDir(_dir).filePath(QStringLiteral("%1-%2").arg(++_count).arg(name));
        QFile out(path);
        // A short write counts as a failure too, not only a file that will not open.
        if (!out.open(QIODevice::WriteOnly) || out.write(f.bytes) != f.bytes.size())
            return {};
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    }

    QString _answer;
    bool _saveFails;
    QString _dir;
    int _count = 0;
};

const bool registered = SimulatedPlatform::registerInstaller("share", [](SimulatedPlatform& p, Host& host) {
    host.provide<SharePlatform>(p.keep(std::make_unique<SimShare>(p.options(), host.dataDir)));
});

} // namespace

} // namespace zenvoro::host
