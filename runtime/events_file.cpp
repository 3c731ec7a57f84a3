/*
 * Writes events as compact JSON, one object per line, to a file that open() truncates; until
 * open() succeeds, write() does nothing.
 */
#include "runtime/events_file.h"
#include "runtime/clock.h"
#include "runtime/private_files.h"

#include <QJsonDocument>

namespace zenvoro {

bool EventsFile::open(const QString& path)
{
    // Closed first because a QFile's name must not change while it is open.
    _file.close();
    _file.setFileName(path);
    if (!_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    // What the app did is the user's business: an older, wider file is narrowed.
    privatefiles::restrictFile(path);
    return true;
}

void EventsFile::write(const QString& type, QJsonObject fields)
{
    if (!_file.isOpen())
        return;
    QJsonObject line;
    line.insert(QStringLiteral("t"), Clock::instance().monotonicMs());
    line.insert(QStringLiteral("type"), type);
    // Inserted last, so a field named t or type replaces the value set above.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        line.insert(it.key(), it.value());
    _file.write(QJsonDocument(line).toJson(QJsonDocument::Compact));
    _file.write("\n");
    _file.flush();
}

} // namespace zenvoro
