// The simulated analytics service's queue on the device: positions that run
// on across restarts and rewrites, and a line cut short by a kill that never
// counts.
#include "host/analytics_queue.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zenvoro::host;

// Each test writes through one queue object, then opens another on the same path, so what it
// checks must have come from the file. Positions count from zero, and end() is the position the
// next append takes.
class TstAnalyticsQueue : public QObject {
    Q_OBJECT
private slots:
    void positionsHoldAcrossRestartsAndRewrites()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(AnalyticsQueue::kFileName);
        const qint64 total = 2 * AnalyticsQueue::kKeep + 1; // one rewrite
        {
            // The scope destroys the writer before the file is reopened.
            AnalyticsQueue q(path);
            for (qint64 i = 0; i < total; ++i)
                q.append(QStringLiteral("e%1").arg(i));
            QCOMPARE(q.end(), total);
        }
        const AnalyticsQueue q(path);
        QCOMPARE(q.end(), total);
        QCOMPARE(q.namesFrom(total - 2), (QStringList{QStringLiteral("e%1").arg(total - 2), QStringLiteral("e%1").arg(total - 1)}));
        // Were kKeep 100, total would be 201: position 101 yields e101 to e200, while 100 yields
        // no value.
        QCOMPARE(q.namesFrom(total - AnalyticsQueue::kKeep)->size(), AnalyticsQueue::kKeep);
        QVERIFY(!q.namesFrom(total - AnalyticsQueue::kKeep - 1)); // no longer kept: cannot tell
        // Asking from the end gives an empty list, distinct from no value.
        QVERIFY(q.namesFrom(total)->isEmpty());
    }

    void aLineCutShortNeverCounts()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(AnalyticsQueue::kFileName);
        {
            AnalyticsQueue q(path);
            q.append(QStringLiteral("first"));
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::Append));
        // Without closing quote, brace or newline, this stays an unfinished record.
        f.write("{\"name\":\"cut");
        f.close();
        AnalyticsQueue q(path);
        QCOMPARE(q.end(), 1);
        q.append(QStringLiteral("second"));
        QCOMPARE(q.end(), 2);
        // A fresh reader proves "second" did not merge with the fragment on disk.
        QCOMPARE(AnalyticsQueue(path).namesFrom(0), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    }
};

QTEST_GUILESS_MAIN(TstAnalyticsQueue)
#include "tst_analytics_queue.moc"
