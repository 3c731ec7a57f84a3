#pragma once
// The simulated analytics service's queue on the device: the names of the
// events it has logged, in order, as an analytics SDK keeps its events on the
// phone until it uploads them. An event is counted once its line is written,
// in one write, so a host killed at any moment has counted it whole or not
// at all. Positions run on across restarts: whoever notes the position before
// handing a name to the app can tell after a crash whether the app counted
// it. The file keeps the newest kKeep events (rewritten when it holds twice
// as many).
#include <QFile>
#include <QString>
#include <QStringList>
#include <optional>

namespace zenvoro::host {

class AnalyticsQueue {
public:
    static constexpr qint64 kKeep = 5000;
    static inline const QString kFileName = QStringLiteral("analytics_queue.jsonl");

    explicit AnalyticsQueue(QString path);

    void append(const QString& name);
    // The position the next event will take.
    qint64 end() const { return _end; }
    // The names counted at `position` and after, in order; none when the
    // queue no longer reaches back that far.
    std::optional<QStringList> namesFrom(qint64 position) const;

private:
    struct Contents {
        qint64 base = 0;
        QStringList names;
        bool endsInNewline = true;
    };
    Contents read() const;
    void compact();

    QString _path;
    QFile _file;
    qint64 _base = 0;
    qint64 _end = 0;
    bool _needsNewline = false; // a line cut short by a kill is closed first
};

} // namespace zenvoro::host
