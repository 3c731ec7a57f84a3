/*
 * Keeps event names in a file of JSON lines and numbers them by position, counting from a base
 * that a leading line may carry. The constructor reads the file once to set _base and _end;
 * append() then writes at the end and advances _end only after a successful flush. namesFrom()
 * reads the file afresh, and compact() raises the base by the number of names it drops, so that
 * the remaining names keep their positions.
 */
#include "host/analytics_queue.h"
#include "runtime/log.h"
#include "runtime/private_files.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace zenvoro::host {

namespace {
const QString kTag = QStringLiteral("[Analytics] ");
const QString kName = QStringLiteral("name");
const QString kBase = QStringLiteral("base");

QByteArray eventLine(const QString& name)
{
    return QJsonDocument(QJsonObject{{kName, name}}).toJson(QJsonDocument::Compact) + '\n';
}
} // namespace

AnalyticsQueue::AnalyticsQueue(QString path) : _path(std::move(path))
{
    const Contents c = read();
    _base = c.base;
    _end = c.base + c.names.size();
    _needsNewline = !c.endsInNewline;
}

AnalyticsQueue::Contents AnalyticsQueue::read() const
{
    Contents c;
    QFile f(_path);
    if (!f.open(QIODevice::ReadOnly))
        return c;
    const QByteArray bytes = f.readAll();
    // A last line that lacks only its newline still parses and counts; append() closes it before
    // it writes the next one.
    c.endsInNewline = bytes.isEmpty() || bytes.endsWith('\n');
    // A line that does not read whole (cut by a kill) was never counted.
    for (const QByteArray& line : bytes.split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        // A base is accepted only before the first name, since it numbers the names that follow
        // it.
        if (o.value(kName).isString())
            c.names << o.value(kName).toString();
        else if (c.names.isEmpty() && o.value(kBase).isDouble())
            c.base = qint64(o.value(kBase).toDouble());
    }
    return c;
}

void AnalyticsQueue::append(const QString& name)
{
    if (!_file.isOpen()) {
        privatefiles::ensurePrivateDir(QFileInfo(_path).absolutePath());
        _file.setFileName(_path);
        if (!_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            log::console(kTag + QStringLiteral("cannot write the event queue"));
            return;
        }
        privatefiles::restrictFile(_path);
    }
    // The closing newline goes out in the same write as the event; without it the new name would
    // be glued to the cut line and both would be unreadable.
    const QByteArray line = (_needsNewline ? QByteArray("\n") : QByteArray()) + eventLine(name);
    if (_file.write(line) != line.size() || !_file.flush()) {
        log::console(kTag + QStringLiteral("cannot write the event queue"));
        return;
    }
    _needsNewline = false;
    ++_end;
    // With kKeep at 5000 and base 0, the 10001st event triggers this: 5001 names are dropped, the
    // base becomes 5001 and _end stays 10001.
    if (_end - _base > 2 * kKeep)
        compact();
}

std::optional<QStringList> AnalyticsQueue::namesFrom(qint64 position) const
{
    const Contents c = read();
    if (position < c.base)
        return std::nullopt;
    // A position at or past the end gives an empty list, which differs from the nullopt for names
    // already dropped.
    return c.names.mid(qsizetype(std::min<qint64>(position - c.base, c.names.size())));
}

void AnalyticsQueue::compact()
{
    const Contents c = read();
    const qsizetype drop = std::max<qsizetype>(0, c.names.size() - qsizetype(kKeep));
    QByteArray out = QJsonDocument(QJsonObject{{kBase, double(c.base + drop)}}).toJson(QJsonDocument::Compact) + '\n';
    for (qsizetype i = drop; i < c.names.size(); ++i)
        out += eventLine(c.names[i]);
    QSaveFile f(_path);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit()) {
        log::console(kTag + QStringLiteral("cannot rewrite the event queue"));
        return;
    }
    privatefiles::restrictFile(_path);
    // The next append() reopens by path; a handle left open would go on writing to the replaced
    // file.
    _file.close(); // the old file was replaced
    _base = c.base + drop;
    _end = _base + (c.names.size() - drop);
}

} // namespace zenvoro::host
